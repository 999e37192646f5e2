// Money a contact pays or is paid outside an invoice (the money wizard's
// receipts and payments), and their cancellation.
import type { ArgsOf } from '../transport/commandClient';
import { invokeCommand } from '../transport/commandClient';

export type ContactReceipt = ArgsOf<'apply_contact_receipt_command'>['payment'];
export type ContactPaymentOut = ArgsOf<'apply_contact_payment_out_command'>['payment'];

export const applyContactReceipt = (contactId: number, payment: ContactReceipt) =>
  invokeCommand('apply_contact_receipt_command', { contactId, payment });
export const applyContactPaymentOut = (contactId: number, payment: ContactPaymentOut) =>
  invokeCommand('apply_contact_payment_out_command', { contactId, payment });
export const cancelContactManualPayment = (paymentId: number, hardDelete: boolean) =>
  invokeCommand('cancel_contact_manual_payment', { paymentId, hardDelete });
