// The ledger commands of one contact, shared by the contact screens, the
// receivables page and the document form. It holds no state of its own.
import { invokeCommand } from '../transport/commandClient';
import type { ArgsOf } from '../transport/commandClient';

type Payment = ArgsOf<'apply_contact_receipt_command'>['payment'];
type PaymentOut = ArgsOf<'apply_contact_payment_out_command'>['payment'];

export const contactLedgerStore = {
  getContactLedger: (contactId: number) => invokeCommand('get_contact_ledger', { contactId }),
  getContactTransactions: async (contactId: number) =>
    (await invokeCommand('get_contact_transactions', { contactId })) ?? [],
  applyContactReceipt: (contactId: number, payment: Payment) =>
    invokeCommand('apply_contact_receipt_command', { contactId, payment }),
  applyContactPaymentOut: (contactId: number, payment: PaymentOut) =>
    invokeCommand('apply_contact_payment_out_command', { contactId, payment }),
  cancelManualPayment: (paymentId: number, hardDelete = false) =>
    invokeCommand('cancel_contact_manual_payment', { paymentId, hardDelete }),
};
