// The business's general incomes and expenses and their categories.
import type {
  CashflowCategory,
  CategoryInput,
  Expense,
  ExpenseInput,
  Income,
  IncomeInput,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type { CashflowCategory, CategoryInput, Expense, ExpenseInput, Income, IncomeInput };

export const getExpenses = () => invokeCommand('get_expenses');
export const getIncomes = () => invokeCommand('get_incomes');
export const getExpenseCategories = () => invokeCommand('get_expense_categories');
export const getIncomeCategories = () => invokeCommand('get_income_categories');
export const addExpenseCategory = (category: CategoryInput) => invokeCommand('add_expense_category', { category });
export const addIncomeCategory = (category: CategoryInput) => invokeCommand('add_income_category', { category });
export const generateExpenseNumber = () => invokeCommand('generate_expense_number');
export const generateIncomeNumber = () => invokeCommand('generate_income_number');
export const addExpense = (expense: ExpenseInput) => invokeCommand('add_expense', { expense });
export const updateExpense = (id: number, expense: ExpenseInput) => invokeCommand('update_expense', { id, expense });
export const deleteExpense = (id: number) => invokeCommand('delete_expense', { id });
export const addIncome = (income: IncomeInput) => invokeCommand('add_income', { income });
export const updateIncome = (id: number, income: IncomeInput) => invokeCommand('update_income', { id, income });
export const deleteIncome = (id: number) => invokeCommand('delete_income', { id });
