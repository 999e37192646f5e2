// The cheque books and the blank leaves that the issued-cheque forms offer.
import { create } from 'zustand';
import * as api from '../services/cheques';
import type { ChequeBook, ChequeBookInput, ChequeBookUpdate, ChequeIssued } from '../services/cheques';

type ChequeBookState = {
  books: ChequeBook[];
  unusedCheques: ChequeIssued[];
  loading: boolean;
  fetchBooks: () => Promise<void>;
  createBook: (input: ChequeBookInput) => Promise<number>;
  updateBook: (book: ChequeBookUpdate) => Promise<void>;
  deleteBook: (id: number) => Promise<void>;
  fetchUnused: (bankName?: string | null) => Promise<ChequeIssued[]>;
};

export const useChequeBookStore = create<ChequeBookState>()((set, get) => ({
  books: [],
  unusedCheques: [],
  loading: false,
  // The books tab shows an empty table when the list cannot be read.
  fetchBooks: async () => {
    set({ loading: true });
    try {
      const reply = await api.getChequeBooks();
      set({ books: Array.isArray(reply) ? reply : [], loading: false });
    } catch {
      set({ loading: false });
    }
  },
  createBook: async (input) => {
    const id = await api.createChequeBook(input);
    await get().fetchBooks();
    return id;
  },
  updateBook: async (book) => {
    await api.updateChequeBook(book);
    await get().fetchBooks();
  },
  deleteBook: async (id) => {
    await api.deleteChequeBook(id);
    await get().fetchBooks();
  },
  // An empty bank name asks for the blank leaves of every bank.
  fetchUnused: async (bankName) => {
    const reply = await api.getUnusedCheques(bankName ? bankName : null);
    const list = Array.isArray(reply) ? reply : [];
    set({ unusedCheques: list });
    return list;
  },
}));
