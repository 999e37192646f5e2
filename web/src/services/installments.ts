// Installment plans of sale documents, their payments, the overdue installments
// and what each contact still owes in installments.
import type {
  CreateInstallmentPlanInput,
  InstallmentPlan,
  OverdueInstallment,
  PayInstallmentInput,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type { CreateInstallmentPlanInput, InstallmentPlan, OverdueInstallment, PayInstallmentInput };

export const getInstallmentSaleByDocument = (documentId: number) =>
  invokeCommand('get_installment_sale_by_document', { documentId });
export const createInstallmentPlan = (documentId: number, plan: CreateInstallmentPlanInput) =>
  invokeCommand('create_installment_plan', { documentId, plan });
export const payInstallment = (installmentId: number, payment: PayInstallmentInput) =>
  invokeCommand('pay_installment', { installmentId, payment });
export const cancelInstallmentPayment = (installmentId: number) =>
  invokeCommand('cancel_installment_payment', { installmentId });
export const deleteInstallmentSale = (documentId: number) => invokeCommand('delete_installment_sale', { documentId });
export const listOverdueInstallments = () => invokeCommand('list_overdue_installments');
export const getContactInstallmentDebts = () => invokeCommand('get_contact_installment_debts');
