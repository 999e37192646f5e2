// What is still open with the parties: receivables, payables, the manual debt
// documents and their totals. Every manual debt change refreshes all four.
import * as api from '../services/receivables';
import type {
  ManualDebt,
  ManualDebtInput,
  PayManualDebtInput,
  ReceivableItem,
  ReceivablesSummary,
} from '../services/receivables';
import { listStore, type LoadState } from './listStore';

type ReceivableState = LoadState & {
  receivables: ReceivableItem[];
  payables: ReceivableItem[];
  manualDebts: ManualDebt[];
  summary: ReceivablesSummary | null;
  fetchReceivables: () => Promise<ReceivableItem[]>;
  fetchPayables: () => Promise<ReceivableItem[]>;
  fetchManualDebts: () => Promise<ManualDebt[]>;
  fetchSummary: () => Promise<void>;
  fetchAll: () => Promise<void>;
  addManualDebt: (debt: ManualDebtInput) => Promise<number>;
  updateManualDebt: (id: number, debt: ManualDebtInput) => Promise<void>;
  deleteManualDebt: (id: number) => Promise<void>;
  payManualDebt: (id: number, payment: PayManualDebtInput) => Promise<void>;
};

const listOf = <T>(v: T[] | null | undefined): T[] => (Array.isArray(v) ? v : []);

export const useReceivableStore = listStore<ReceivableState>(({ list, read }) => {
  const receivables = list('receivables', api.getReceivables, { rights: ['get_receivables'] });
  const payables = list('payables', api.getPayables, { rights: ['get_payables'] });
  const manualDebts = list('manualDebts', api.getManualDebts, { rights: ['get_manual_debts'] });
  const summary = read(api.getReceivablesSummary, (reply) => ({ summary: reply ?? null }), {
    rights: ['get_receivables_summary'],
    whenDenied: { summary: null },
  });
  const all = read(
    () => Promise.all([api.getReceivables(), api.getPayables(), api.getManualDebts(), api.getReceivablesSummary()]),
    ([receivables, payables, manualDebts, summary]) => ({
      receivables: listOf(receivables),
      payables: listOf(payables),
      manualDebts: listOf(manualDebts),
      summary: summary ?? null,
    }),
    {
      rights: ['get_receivables', 'get_payables', 'get_manual_debts', 'get_receivables_summary'],
      whenDenied: { receivables: [], payables: [], manualDebts: [], summary: null },
    },
  );
  const refreshAll = () => all.fetch();
  return {
    receivables: [],
    payables: [],
    manualDebts: [],
    summary: null,
    fetchReceivables: receivables.fetch,
    fetchPayables: payables.fetch,
    fetchManualDebts: manualDebts.fetch,
    fetchSummary: summary.fetch,
    fetchAll: all.fetch,
    addManualDebt: manualDebts.write(api.addManualDebt, refreshAll),
    updateManualDebt: manualDebts.write(api.updateManualDebt, refreshAll),
    deleteManualDebt: manualDebts.write(api.deleteManualDebt, refreshAll),
    payManualDebt: manualDebts.write(api.payManualDebt, refreshAll),
  };
});
