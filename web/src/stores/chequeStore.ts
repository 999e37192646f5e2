// The issued and received cheques with their statistics. Every change
// refetches its own list, and only after it succeeded, so a refusal leaves the
// list as it was.
import { create } from 'zustand';
import * as api from '../services/cheques';
import type {
  CascadeResult,
  ChequeIssued,
  ChequeIssuedInput,
  ChequeReceived,
  ChequeReceivedInput,
  ChequeStats,
  UpdateChequeStatusInput,
} from '../services/cheques';
import { errorText } from '../formatting/errorText';
import { latestOnly, STALE } from '../transport/latestOnly';
import { DENIED, readIfAllowed } from './readRights';

type ChequeState = {
  received: ChequeReceived[];
  issued: ChequeIssued[];
  receivedStats: ChequeStats | null;
  issuedStats: ChequeStats | null;
  loading: boolean;
  error: string | null;
  /** The signed-in user may not read the cheques: the lists stand empty. */
  denied: boolean;
  fetchReceived: () => Promise<void>;
  fetchIssued: () => Promise<void>;
  fetchAll: () => Promise<void>;
  addReceived: (cheque: ChequeReceivedInput) => Promise<number>;
  updateReceived: (id: number, cheque: ChequeReceivedInput) => Promise<void>;
  updateReceivedStatus: (id: number, input: UpdateChequeStatusInput) => Promise<CascadeResult>;
  deleteReceived: (id: number) => Promise<CascadeResult>;
  addIssued: (cheque: ChequeIssuedInput) => Promise<number>;
  updateIssued: (id: number, cheque: ChequeIssuedInput) => Promise<void>;
  updateIssuedStatus: (id: number, input: UpdateChequeStatusInput) => Promise<CascadeResult>;
  deleteIssued: (id: number) => Promise<CascadeResult>;
};

const latestReceived = latestOnly(() => Promise.all([api.getChequesReceived(), api.getChequeReceivedStats()]));
const latestIssued = latestOnly(() => Promise.all([api.getChequesIssued(), api.getChequeIssuedStats()]));

export const useChequeStore = create<ChequeState>()((set, get) => {
  // A fetch: busy flag and cleared error first; a failure keeps its text and is rethrown.
  const fetching = async (work: () => Promise<void>) => {
    set({ loading: true, error: null });
    try {
      await work();
      set({ loading: false });
    } catch (error) {
      set({ loading: false, error: errorText(error) });
      throw error;
    }
  };
  return {
    received: [],
    issued: [],
    receivedStats: null,
    issuedStats: null,
    loading: false,
    error: null,
    denied: false,
    fetchReceived: () =>
      fetching(async () => {
        const reply = await readIfAllowed(['get_cheques_received', 'get_cheque_received_stats'], latestReceived);
        if (reply === DENIED) return set({ received: [], receivedStats: null, denied: true });
        if (reply === STALE) return;
        const [list, stats] = reply;
        set({ received: Array.isArray(list) ? list : [], receivedStats: stats ?? null, denied: false });
      }),
    fetchIssued: () =>
      fetching(async () => {
        const reply = await readIfAllowed(['get_cheques_issued', 'get_cheque_issued_stats'], latestIssued);
        if (reply === DENIED) return set({ issued: [], issuedStats: null, denied: true });
        if (reply === STALE) return;
        const [list, stats] = reply;
        set({ issued: Array.isArray(list) ? list : [], issuedStats: stats ?? null, denied: false });
      }),
    fetchAll: async () => {
      await Promise.all([get().fetchReceived(), get().fetchIssued()]);
    },
    addReceived: async (cheque) => {
      const id = await api.addChequeReceived(cheque);
      await get().fetchReceived();
      return id;
    },
    updateReceived: async (id, cheque) => {
      await api.updateChequeReceived(id, cheque);
      await get().fetchReceived();
    },
    updateReceivedStatus: async (id, input) => {
      const reply = await api.updateChequeReceivedStatus(id, input);
      await get().fetchReceived();
      return reply;
    },
    deleteReceived: async (id) => {
      const reply = await api.deleteChequeReceived(id);
      await get().fetchReceived();
      return reply;
    },
    addIssued: async (cheque) => {
      const id = await api.addChequeIssued(cheque);
      await get().fetchIssued();
      return id;
    },
    updateIssued: async (id, cheque) => {
      await api.updateChequeIssued(id, cheque);
      await get().fetchIssued();
    },
    updateIssuedStatus: async (id, input) => {
      const reply = await api.updateChequeIssuedStatus(id, input);
      await get().fetchIssued();
      return reply;
    },
    deleteIssued: async (id) => {
      const reply = await api.deleteChequeIssued(id);
      await get().fetchIssued();
      return reply;
    },
  };
});
