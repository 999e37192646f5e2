// Installment plans of documents, their payments, the overdue installments and
// what each contact still owes in installments.
import { create } from 'zustand';
import { registerStartupLoad } from '../registry/dataSources';
import { errorText } from '../formatting/errorText';
import { invokeCommand } from '../transport/commandClient';
import type {
  CreateInstallmentPlanInput,
  InstallmentPlan,
  OverdueInstallment,
  PayInstallmentInput,
} from '../transport/commands.gen';

type InstallmentState = {
  overdue: OverdueInstallment[];
  installmentDebts: Record<string, number>;
  loading: boolean;
  error: string | null;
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
    getInstallmentSaleByDocument: (documentId) =>
      kept(() => invokeCommand('get_installment_sale_by_document', { documentId }), false),
    createInstallmentPlan: (documentId, plan) =>
      kept(() => invokeCommand('create_installment_plan', { documentId, plan })),
    payInstallment: (installmentId, payment) =>
      kept(() => invokeCommand('pay_installment', { installmentId, payment })),
    cancelInstallmentPayment: (installmentId) =>
      kept(() => invokeCommand('cancel_installment_payment', { installmentId })),
    deleteInstallmentSale: async (documentId) => {
      await kept(() => invokeCommand('delete_installment_sale', { documentId }));
    },
    fetchOverdueInstallments: async () => {
      set({ loading: true });
      try {
        const reply = await invokeCommand('list_overdue_installments');
        set({ overdue: Array.isArray(reply) ? reply : [], loading: false });
      } catch (error) {
        set({ overdue: [], loading: false, error: errorText(error) });
        throw error;
      }
    },
    fetchContactInstallmentDebts: async () => {
      await kept(async () => {
        const reply = await invokeCommand('get_contact_installment_debts');
        set({ installmentDebts: reply && typeof reply === 'object' ? reply : {} });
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
