// The cheque books and the blank leaves that the issued-cheque forms offer.
import * as api from '../services/cheques';
import type { ChequeBook, ChequeBookInput, ChequeBookUpdate, ChequeIssued } from '../services/cheques';
import { listStore, type LoadState } from './listStore';

type ChequeBookState = LoadState & {
  books: ChequeBook[];
  unusedCheques: ChequeIssued[];
  fetchBooks: () => Promise<ChequeBook[]>;
  createBook: (input: ChequeBookInput) => Promise<number>;
  updateBook: (book: ChequeBookUpdate) => Promise<void>;
  deleteBook: (id: number) => Promise<void>;
  fetchUnused: (bankName?: string | null) => Promise<ChequeIssued[]>;
};

export const useChequeBookStore = listStore<ChequeBookState>(({ set, list }) => {
  // The books tab shows the table as it was when the list cannot be read.
  const books = list('books', api.getChequeBooks, { quiet: true });
  return {
    books: [],
    unusedCheques: [],
    fetchBooks: books.fetch,
    createBook: books.write(api.createChequeBook),
    updateBook: books.write(api.updateChequeBook),
    deleteBook: books.write(api.deleteChequeBook),
    // An empty bank name asks for the blank leaves of every bank.
    fetchUnused: async (bankName) => {
      const reply = await api.getUnusedCheques(bankName ? bankName : null);
      const unused = Array.isArray(reply) ? reply : [];
      set({ unusedCheques: unused });
      return unused;
    },
  };
});
