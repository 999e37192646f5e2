// Documents: the list, one document's detail, saving and deleting, numbering,
// the payments recorded against a document and a contact's open invoices.
import type {
  Document,
  DocumentDetail,
  DocumentInput,
  DocumentItemInput,
  DocumentPayment,
  DocumentPaymentInput,
  DocumentSettlementInput,
  LayerBreakdownItem,
  OpenInvoice,
  SavedDocument,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';
import { takeEarlyRead } from '../transport/earlyRead';

export type {
  Document,
  DocumentDetail,
  DocumentInput,
  DocumentItemInput,
  DocumentPayment,
  DocumentPaymentInput,
  DocumentSettlementInput,
  LayerBreakdownItem,
  OpenInvoice,
  SavedDocument,
};

// The page may have asked for the list as it started (main.tsx).
export const getDocuments = () => takeEarlyRead('get_documents') ?? invokeCommand('get_documents');
export const getDocumentDetail = (id: number) => invokeCommand('get_document_detail', { id });
export const createDocument = (document: DocumentInput, items: DocumentItemInput[]) =>
  invokeCommand('create_document', { document, items });
export const updateDocument = (id: number, document: DocumentInput, items: DocumentItemInput[]) =>
  invokeCommand('update_document', { id, document, items });
export const deleteDocument = (id: number) => invokeCommand('delete_document', { id });
export const generateInvoiceNumber = (
  documentType?: string | null,
  invoiceKind?: string | null,
  year?: string | null,
) =>
  invokeCommand('generate_invoice_number', {
    documentType: documentType ?? null,
    invoiceKind: invoiceKind ?? null,
    year: year ?? null,
  });
export const getDocumentPayments = (documentId: number) => invokeCommand('get_document_payments', { documentId });
export const addDocumentPayment = (documentId: number, payment: DocumentPaymentInput) =>
  invokeCommand('add_document_payment', { documentId, payment });
export const deleteDocumentPayment = (paymentId: number) => invokeCommand('delete_document_payment', { paymentId });

/** The invoices of a contact that still have money open, of the kind a payment settles. */
export const getContactOpenInvoices = (contactId: number, kind: string) =>
  invokeCommand('get_contact_open_invoices', { contactId, kind });
