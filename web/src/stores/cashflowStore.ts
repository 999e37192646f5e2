// The general expenses and incomes with their categories. The shell loads them
// at sign-in and on its refresh; the cash flow page and the dashboard read them.
// The four lists are read together and set at once, so that a record never
// shows without its category's list.
import * as api from '../services/cashflow';
import type { CashflowCategory, Expense, Income } from '../services/cashflow';
import { registerStartupLoad } from '../registry/dataSources';
import { listStore, type LoadState } from './listStore';

type CashflowState = LoadState & {
  expenses: Expense[];
  incomes: Income[];
  expenseCategories: CashflowCategory[];
  incomeCategories: CashflowCategory[];
  fetchAll: () => Promise<void>;
  /** The four lists, from the read on the way when one is (see Read.join). */
  loadAll: (since?: number) => Promise<void>;
  addExpenseCategory: (category: api.CategoryInput) => Promise<number>;
  addIncomeCategory: (category: api.CategoryInput) => Promise<number>;
  generateExpenseNumber: () => Promise<string>;
  generateIncomeNumber: () => Promise<string>;
  addExpense: (expense: api.ExpenseInput) => Promise<number>;
  updateExpense: (id: number, expense: api.ExpenseInput) => Promise<void>;
  deleteExpense: (id: number) => Promise<void>;
  addIncome: (income: api.IncomeInput) => Promise<number>;
  updateIncome: (id: number, income: api.IncomeInput) => Promise<void>;
  deleteIncome: (id: number) => Promise<void>;
  getExpenseById: (id: number) => Expense | undefined;
  getIncomeById: (id: number) => Income | undefined;
};

const asList = <T>(v: T[] | null | undefined): T[] => (Array.isArray(v) ? v : []);

export const useCashflowStore = listStore<CashflowState>(({ get, read }) => {
  const all = read(
    () => Promise.all([api.getExpenses(), api.getIncomes(), api.getExpenseCategories(), api.getIncomeCategories()]),
    ([expenses, incomes, expenseCategories, incomeCategories]) => ({
      expenses: asList(expenses),
      incomes: asList(incomes),
      expenseCategories: asList(expenseCategories),
      incomeCategories: asList(incomeCategories),
    }),
    {
      rights: ['get_expenses', 'get_incomes', 'get_expense_categories', 'get_income_categories'],
      whenDenied: { expenses: [], incomes: [], expenseCategories: [], incomeCategories: [] },
    },
  );
  return {
    expenses: [],
    incomes: [],
    expenseCategories: [],
    incomeCategories: [],
    fetchAll: all.fetch,
    loadAll: all.join,
    addExpenseCategory: all.write(api.addExpenseCategory),
    addIncomeCategory: all.write(api.addIncomeCategory),
    generateExpenseNumber: api.generateExpenseNumber,
    generateIncomeNumber: api.generateIncomeNumber,
    addExpense: all.write(api.addExpense),
    updateExpense: all.write(api.updateExpense),
    deleteExpense: all.write(api.deleteExpense),
    addIncome: all.write(api.addIncome),
    updateIncome: all.write(api.updateIncome),
    deleteIncome: all.write(api.deleteIncome),
    getExpenseById: (id) => get().expenses.find((e) => e.id === id),
    getIncomeById: (id) => get().incomes.find((i) => i.id === id),
  };
});

registerStartupLoad('cashflow', (since) => useCashflowStore.getState().loadAll(since));
