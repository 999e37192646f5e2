// The ledger commands of one contact, shared by the contact screens, the
// receivables page and the document form. It holds no state of its own.
import { getContactLedger, getContactTransactions } from '../services/contacts';
import {
  applyContactPaymentOut,
  applyContactReceipt,
  cancelContactManualPayment,
  type ContactPaymentOut,
  type ContactReceipt,
} from '../services/contactMoney';

export const contactLedgerStore = {
  getContactLedger: (contactId: number) => getContactLedger(contactId),
  getContactTransactions: async (contactId: number) => (await getContactTransactions(contactId)) ?? [],
  applyContactReceipt: (contactId: number, payment: ContactReceipt) => applyContactReceipt(contactId, payment),
  applyContactPaymentOut: (contactId: number, payment: ContactPaymentOut) => applyContactPaymentOut(contactId, payment),
  cancelManualPayment: (paymentId: number, hardDelete = false) => cancelContactManualPayment(paymentId, hardDelete),
};
