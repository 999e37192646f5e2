// The documents every document screen shares, with the product kardex and the
// payments of one document. The list is loaded after sign-in; saving a document
// or a payment puts the native reply into it rather than refetching all documents.
import * as api from '../services/documents';
import type {
  Document,
  DocumentDetail,
  DocumentInput,
  DocumentItemInput,
  DocumentPayment,
  DocumentPaymentInput,
  SavedDocument,
} from '../services/documents';
import { getProductKardex, type KardexEntry } from '../services/products';
import { registerSearchSource, registerStartupLoad } from '../registry/dataSources';
import { listStore, type LoadState } from './listStore';

type DocumentState = LoadState & {
  documents: Document[];
  kardex: KardexEntry[];
  fetchDocuments: () => Promise<Document[]>;
  /** The documents, sharing a read on the way (or one of this session's, begun since `since`) instead of asking again. */
  loadDocuments: (since?: number) => Promise<Document[]>;
  getDocumentDetail: (id: number) => Promise<DocumentDetail>;
  generateInvoiceNumber: (q: {
    documentType?: string | null;
    invoiceKind?: string | null;
    year?: string | null;
  }) => Promise<string>;
  createDocument: (document: DocumentInput, items: DocumentItemInput[]) => Promise<SavedDocument>;
  updateDocument: (id: number, document: DocumentInput, items: DocumentItemInput[]) => Promise<SavedDocument>;
  deleteDocument: (id: number) => Promise<void>;
  getDocumentsByContact: (contactId: number) => Document[];
  getKardex: (productId: number) => Promise<KardexEntry[]>;
  clearKardex: () => void;
  getDocumentPayments: (documentId: number) => Promise<DocumentPayment[]>;
  addDocumentPayment: (documentId: number, payment: DocumentPaymentInput) => Promise<Document>;
  deleteDocumentPayment: (paymentId: number) => Promise<Document>;
  refreshDocuments: (ids: readonly number[]) => Promise<void>;
};

/** The list row of a document read again through its detail; the list-only figures stay as they were. */
export function rowFromDetail(old: Document, d: DocumentDetail): Document {
  const { items: _items, payments: _payments, contact_party: _party, seller_branding: _branding, ...fields } = d;
  return { ...old, ...fields };
}

export const useDocumentStore = listStore<DocumentState>(({ set, get, tracked, list }) => {
  const documents = list('documents', api.getDocuments, { rights: ['get_documents'] });
  const replaceRow = (row: Document) => set({ documents: get().documents.map((d) => (d.id === row.id ? row : d)) });

  return {
    documents: [],
    kardex: [],
    fetchDocuments: documents.fetch,
    loadDocuments: documents.join,
    getDocumentDetail: (id) => api.getDocumentDetail(id),
    generateInvoiceNumber: ({ documentType, invoiceKind, year }) =>
      api.generateInvoiceNumber(documentType, invoiceKind, year),
    createDocument: (document, items) =>
      tracked(async () => {
        const reply = await api.createDocument(document, items);
        set({ documents: [reply.document, ...get().documents.filter((d) => d.id !== reply.id)] });
        return reply;
      }),
    updateDocument: (id, document, items) =>
      tracked(async () => {
        const reply = await api.updateDocument(id, document, items);
        set({ documents: get().documents.map((d) => (d.id === reply.id ? reply.document : d)) });
        return reply;
      }),
    deleteDocument: documents.write(api.deleteDocument),
    getDocumentsByContact: (contactId) => get().documents.filter((d) => d.contact_id === contactId),
    getKardex: (productId) =>
      tracked(async () => {
        try {
          const kardex = await getProductKardex(productId);
          set({ kardex });
          return kardex;
        } catch (error) {
          set({ kardex: [] });
          throw error;
        }
      }),
    clearKardex: () => set({ kardex: [] }),
    getDocumentPayments: (documentId) => api.getDocumentPayments(documentId),
    addDocumentPayment: (documentId, payment) =>
      tracked(async () => {
        const row = await api.addDocumentPayment(documentId, payment);
        replaceRow(row);
        return row;
      }),
    // After money moved elsewhere (a receipt or payment of a contact), only the
    // documents it touched are read again, a few at a time, rather than the
    // whole list; a document that cannot be read stays as it was.
    async refreshDocuments(ids) {
      const wanted = [...new Set(ids)].filter((id) => get().documents.some((d) => d.id === id));
      for (let i = 0; i < wanted.length; i += 8) {
        const details = await Promise.all(
          wanted.slice(i, i + 8).map((id) => api.getDocumentDetail(id).catch(() => null)),
        );
        const byId = new Map(details.filter((d): d is DocumentDetail => d !== null).map((d) => [d.id, d]));
        if (byId.size)
          set({
            documents: get().documents.map((row) => (byId.has(row.id) ? rowFromDetail(row, byId.get(row.id)!) : row)),
          });
      }
    },
    deleteDocumentPayment: (paymentId) =>
      tracked(async () => {
        const row = await api.deleteDocumentPayment(paymentId);
        replaceRow(row);
        return row;
      }),
  };
});

// The document list reads its own documents as it opens (after a reload, before
// the shell's loads start): the shell's load takes that read rather than asking
// for every document a second time.
registerStartupLoad('documents', (since) => useDocumentStore.getState().loadDocuments(since));
registerSearchSource('documents', () => useDocumentStore.getState().documents);
