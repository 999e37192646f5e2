import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useCashflowStore } from '../../src/stores/cashflowStore';
import { useProfitLossStore } from '../../src/stores/profitLossStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

const reads = ['get_expenses', 'get_incomes', 'get_expense_categories', 'get_income_categories'];

describe('the cash flow store', () => {
  beforeEach(() => signInForTests());
  afterEach(() => {
    removeFakeHost();
    signOutForTests();
  });

  it('reads the four lists once each and sets them together; a write reads them again', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      if (cmd === 'get_expenses') return [{ id: 1 }];
      if (cmd === 'get_incomes') return [{ id: 2 }];
      if (cmd === 'get_expense_categories') return [{ id: 3, name: 'اجاره' }];
      if (cmd === 'get_income_categories') return null;
      if (cmd === 'add_expense_category') return 9;
      return null;
    });
    await useCashflowStore.getState().fetchAll();
    expect([...calls].sort()).toEqual([...reads].sort());
    const s = useCashflowStore.getState();
    expect([s.expenses.length, s.incomes.length, s.expenseCategories.length, s.incomeCategories]).toEqual([
      1,
      1,
      1,
      [],
    ]);
    expect(s.getIncomeById(2)).toEqual({ id: 2 });

    calls.length = 0;
    expect(await s.addExpenseCategory({ name: 'قبض', description: null })).toBe(9);
    expect(calls[0]).toBe('add_expense_category');
    expect(calls.slice(1).sort()).toEqual([...reads].sort());
  });

  it('keeps the lists of its last read when a read or a write is refused', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'delete_income') throw new Error('درآمد یافت نشد');
      if (cmd === 'get_incomes') return [{ id: 2 }];
      return [];
    });
    await useCashflowStore.getState().fetchAll();
    await expect(useCashflowStore.getState().deleteIncome(2)).rejects.toThrow('درآمد یافت نشد');
    expect(useCashflowStore.getState().incomes).toEqual([{ id: 2 }]);
  });

  it('asks nothing of a user without the cash flow right', async () => {
    signInForTests([], []);
    const calls: string[] = [];
    installFakeHost((cmd) => void calls.push(cmd));
    await useCashflowStore.getState().fetchAll();
    expect(calls).toEqual([]);
    expect(useCashflowStore.getState().denied).toBe(true);
  });
});

describe('the profit and loss store', () => {
  beforeEach(() => signInForTests());
  afterEach(() => {
    removeFakeHost();
    signOutForTests();
  });

  it('keeps the reply of the latest range only', async () => {
    const answers: ((v: unknown) => void)[] = [];
    installFakeHost(() => new Promise((resolve) => answers.push(resolve)));
    const older = useProfitLossStore.getState().fetchReport({ from_date: '2024-01-01', to_date: null });
    const newer = useProfitLossStore.getState().fetchReport({ from_date: null, to_date: null });
    await new Promise((r) => setTimeout(r, 10));
    answers[1]({ summary: { net_profit: 2 }, monthly: [], categories: [], products: [] });
    await newer;
    answers[0]({ summary: { net_profit: 1 }, monthly: [], categories: [], products: [] });
    await older;
    expect(useProfitLossStore.getState().report?.summary.net_profit).toBe(2);
  });
});
