// What is still open with the parties: receivables, payables, the manual debt
// documents and their totals. Every manual debt change refreshes all four.
import { create } from 'zustand';
import * as api from '../services/receivables';
import type {
  ManualDebt,
  ManualDebtInput,
  PayManualDebtInput,
  ReceivableItem,
  ReceivablesSummary,
} from '../services/receivables';
import { errorText } from '../formatting/errorText';
import { DENIED, readIfAllowed } from './readRights';

type ReceivableState = {
  receivables: ReceivableItem[];
  payables: ReceivableItem[];
  manualDebts: ManualDebt[];
  summary: ReceivablesSummary | null;
  loading: boolean;
  error: string | null;
  /** The signed-in user may not read what is owed: the lists stand empty. */
  denied: boolean;
  fetchReceivables: () => Promise<void>;
  fetchPayables: () => Promise<void>;
  fetchManualDebts: () => Promise<void>;
  fetchSummary: () => Promise<void>;
  fetchAll: () => Promise<void>;
  addManualDebt: (debt: ManualDebtInput) => Promise<number>;
  updateManualDebt: (id: number, debt: ManualDebtInput) => Promise<void>;
  deleteManualDebt: (id: number) => Promise<void>;
  payManualDebt: (id: number, payment: PayManualDebtInput) => Promise<void>;
};

const list = <T>(v: T[] | null | undefined): T[] => (Array.isArray(v) ? v : []);

export const useReceivableStore = create<ReceivableState>()((set, get) => {
  const fetching = async (work: () => Promise<Partial<ReceivableState>>) => {
    set({ loading: true, error: null });
    try {
      set({ ...(await work()), loading: false });
    } catch (error) {
      set({ loading: false, error: errorText(error) });
      throw error;
    }
  };
  const writing = async <T>(work: () => Promise<T>): Promise<T> => {
    let value: T;
    try {
      value = await work();
    } catch (error) {
      set({ error: errorText(error) });
      throw error;
    }
    await get().fetchManualDebts();
    await get().fetchAll();
    return value;
  };
  return {
    receivables: [],
    payables: [],
    manualDebts: [],
    summary: null,
    loading: false,
    error: null,
    denied: false,
    fetchReceivables: () => fetching(async () => ({ receivables: list(await api.getReceivables()) })),
    fetchPayables: () => fetching(async () => ({ payables: list(await api.getPayables()) })),
    fetchManualDebts: () => fetching(async () => ({ manualDebts: list(await api.getManualDebts()) })),
    fetchSummary: () => fetching(async () => ({ summary: (await api.getReceivablesSummary()) ?? null })),
    fetchAll: () =>
      fetching(async () => {
        const reply = await readIfAllowed(
          ['get_receivables', 'get_payables', 'get_manual_debts', 'get_receivables_summary'],
          () =>
            Promise.all([api.getReceivables(), api.getPayables(), api.getManualDebts(), api.getReceivablesSummary()]),
        );
        if (reply === DENIED) return { receivables: [], payables: [], manualDebts: [], summary: null, denied: true };
        const [receivables, payables, manualDebts, summary] = reply;
        return {
          denied: false,
          receivables: list(receivables),
          payables: list(payables),
          manualDebts: list(manualDebts),
          summary: summary ?? null,
        };
      }),
    addManualDebt: (debt) => writing(() => api.addManualDebt(debt)),
    updateManualDebt: async (id, debt) => {
      await writing(() => api.updateManualDebt(id, debt));
    },
    deleteManualDebt: async (id) => {
      await writing(() => api.deleteManualDebt(id));
    },
    payManualDebt: async (id, payment) => {
      await writing(() => api.payManualDebt(id, payment));
    },
  };
});
