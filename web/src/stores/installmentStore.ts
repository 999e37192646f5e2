// Installment plans of documents, their payments, the overdue installments and
// what each contact still owes in installments.
import { create } from 'zustand';
import { registerStartupLoad } from '../registry/dataSources';
import { errorText } from '../formatting/errorText';
import * as api from '../services/installments';
import type {
  CreateInstallmentPlanInput,
  InstallmentPlan,
  OverdueInstallment,
  PayInstallmentInput,
} from '../services/installments';
import { DENIED, readIfAllowed } from './readRights';

type InstallmentState = {
  overdue: OverdueInstallment[];
  installmentDebts: Record<string, number>;
  loading: boolean;
  error: string | null;
  /** The signed-in user may not read the overdue installments: the list stands empty. */
  denied: boolean;
  getInstallmentSaleByDocument: (documentId: number) => Promise<InstallmentPlan | null>;
  createInstallmentPlan: (documentId: number, plan: CreateInstallmentPlanInput) => Promise<InstallmentPlan>;
  payInstallment: (installmentId: number, payment: PayInstallmentInput) => Promise<InstallmentPlan>;
  cancelInstallmentPayment: (installmentId: number) => Promise<InstallmentPlan>;
  deleteInstallmentSale: (documentId: number) => Promise<void>;
  fetchOverdueInstallments: () => Promise<void>;
  fetchContactInstallmentDebts: () => Promise<void>;
};

export const useInstallmentStore = create<InstallmentState>()((set) => {
  const kept = async <T>(work: () => Promise<T>, clearError = true): Promise<T> => {
    try {
      const value = await work();
      if (clearError) set({ error: null });
      return value;
    } catch (error) {
      set({ error: errorText(error) });
      throw error;
    }
  };
  return {
    overdue: [],
    installmentDebts: {},
    loading: false,
    error: null,
    denied: false,
    getInstallmentSaleByDocument: (documentId) => kept(() => api.getInstallmentSaleByDocument(documentId), false),
    createInstallmentPlan: (documentId, plan) => kept(() => api.createInstallmentPlan(documentId, plan)),
    payInstallment: (installmentId, payment) => kept(() => api.payInstallment(installmentId, payment)),
    cancelInstallmentPayment: (installmentId) => kept(() => api.cancelInstallmentPayment(installmentId)),
    deleteInstallmentSale: async (documentId) => {
      await kept(() => api.deleteInstallmentSale(documentId));
    },
    fetchOverdueInstallments: async () => {
      set({ loading: true });
      try {
        const reply = await readIfAllowed(['list_overdue_installments'], api.listOverdueInstallments);
        if (reply === DENIED) set({ overdue: [], loading: false, denied: true });
        else set({ overdue: Array.isArray(reply) ? reply : [], loading: false, denied: false });
      } catch (error) {
        set({ overdue: [], loading: false, error: errorText(error) });
        throw error;
      }
    },
    fetchContactInstallmentDebts: async () => {
      await kept(async () => {
        const reply = await readIfAllowed(['get_contact_installment_debts'], api.getContactInstallmentDebts);
        set({ installmentDebts: reply !== DENIED && reply && typeof reply === 'object' ? reply : {} });
      }, false);
    },
  };
});

registerStartupLoad('installments', async () => {
  await Promise.all([
    useInstallmentStore.getState().fetchOverdueInstallments(),
    useInstallmentStore.getState().fetchContactInstallmentDebts(),
  ]);
});
