// The issued and received cheques with their statistics. Every change
// refetches its own list, and only after it succeeded, so a refusal leaves the
// list as it was.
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
import { listStore, type LoadState } from './listStore';

type ChequeState = LoadState & {
  received: ChequeReceived[];
  issued: ChequeIssued[];
  receivedStats: ChequeStats | null;
  issuedStats: ChequeStats | null;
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

export const useChequeStore = listStore<ChequeState>(({ read }) => {
  // Each side's list comes with its statistics, read together.
  const received = read(
    () => Promise.all([api.getChequesReceived(), api.getChequeReceivedStats()]),
    ([list, stats]) => ({ received: Array.isArray(list) ? list : [], receivedStats: stats ?? null }),
    {
      rights: ['get_cheques_received', 'get_cheque_received_stats'],
      whenDenied: { received: [], receivedStats: null },
    },
  );
  const issued = read(
    () => Promise.all([api.getChequesIssued(), api.getChequeIssuedStats()]),
    ([list, stats]) => ({ issued: Array.isArray(list) ? list : [], issuedStats: stats ?? null }),
    { rights: ['get_cheques_issued', 'get_cheque_issued_stats'], whenDenied: { issued: [], issuedStats: null } },
  );
  return {
    received: [],
    issued: [],
    receivedStats: null,
    issuedStats: null,
    fetchReceived: received.fetch,
    fetchIssued: issued.fetch,
    fetchAll: async () => {
      await Promise.all([received.fetch(), issued.fetch()]);
    },
    addReceived: received.write(api.addChequeReceived),
    updateReceived: received.write(api.updateChequeReceived),
    updateReceivedStatus: received.write(api.updateChequeReceivedStatus),
    deleteReceived: received.write(api.deleteChequeReceived),
    addIssued: issued.write(api.addChequeIssued),
    updateIssued: issued.write(api.updateChequeIssued),
    updateIssuedStatus: issued.write(api.updateChequeIssuedStatus),
    deleteIssued: issued.write(api.deleteChequeIssued),
  };
});
