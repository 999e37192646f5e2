// The documents every document screen shares, with the product kardex and the
// payments of one document. The list is loaded after sign-in; each change puts
// the native reply into it rather than refetching all documents.
import { create } from 'zustand';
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
import { errorText } from '../formatting/errorText';
import { latestOnly, STALE } from '../transport/latestOnly';
import { DENIED, readIfAllowed } from './readRights';

type DocumentState = {
  documents: Document[];
  kardex: KardexEntry[];
  loading: boolean;
  error: string | null;
  /** The signed-in user may not read the documents: the list stands empty. */
  denied: boolean;
  fetchDocuments: () => Promise<Document[]>;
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

const latestDocuments = latestOnly(api.getDocuments);

export const useDocumentStore = create<DocumentState>()((set, get) => {
  // Errors of changes are kept as text and passed on; success clears them.
  async function tracked<T>(work: () => Promise<T>, busy = false): Promise<T> {
    if (busy) set({ loading: true, error: null });
    try {
      const value = await work();
      set(busy ? { loading: false, error: null } : { error: null });
      return value;
    } catch (error) {
      set({ loading: false, error: errorText(error) });
      throw error;
    }
  }
  const replaceRow = (row: Document) => set({ documents: get().documents.map((d) => (d.id === row.id ? row : d)) });

  return {
    documents: [],
    kardex: [],
    loading: false,
    error: null,
    denied: false,

    fetchDocuments: () =>
      tracked(async () => {
        const reply = await readIfAllowed(['get_documents'], latestDocuments);
        if (reply === DENIED) {
          set({ documents: [], denied: true });
          return [];
        }
        if (reply === STALE) return get().documents;
        const documents = Array.isArray(reply) ? reply : [];
        set({ documents, denied: false });
        return documents;
      }, true),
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
    deleteDocument: (id) =>
      tracked(async () => {
        await api.deleteDocument(id);
        await get().fetchDocuments();
      }, true),
    getDocumentsByContact: (contactId) => get().documents.filter((d) => d.contact_id === contactId),
    async getKardex(productId) {
      try {
        const kardex = await getProductKardex(productId);
        set({ kardex, error: null });
        return kardex;
      } catch (error) {
        set({ kardex: [], error: errorText(error) });
        throw error;
      }
    },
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

registerStartupLoad('documents', () => useDocumentStore.getState().fetchDocuments());
registerSearchSource('documents', () => useDocumentStore.getState().documents);
