// The state of the cash flow page: the tab, its filters, the open form and
// the workbook. The lists come from useCashflowStore, loaded on entry.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { buildStyledWorkbook, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import { useCashflowStore } from '../../stores/cashflowStore';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import {
  cashflowTotals,
  cashflowWorkbookSheets,
  matchesCashflowFilters,
  NO_FILTERS,
  prepareSearch,
  type CashflowFilters,
  type CashflowKind,
  type CashflowRecord,
} from './cashflowLogic';
import { afterFirstPaint } from '../../components/afterPaint';
import { useKitApp } from '../../components/kitApp';

export type FormState = { kind: CashflowKind; recordId: number | null } | null;

export function useCashflowPage() {
  const { message } = useKitApp();
  const money = useMoneyOpts();
  const expenses = useCashflowStore((s) => s.expenses) as CashflowRecord[];
  const incomes = useCashflowStore((s) => s.incomes) as CashflowRecord[];
  const expenseCategories = useCashflowStore((s) => s.expenseCategories);
  const incomeCategories = useCashflowStore((s) => s.incomeCategories);
  const loading = useCashflowStore((s) => s.loading);
  const [tab, setTabState] = useState<CashflowKind>('expense');
  const [filters, setFilters] = useState<CashflowFilters>(NO_FILTERS);
  const [form, setForm] = useState<FormState>(null);
  const [exporting, setExporting] = useState(false);
  // The table is handed one page of the list at a time: a long list then costs
  // the table nothing on each key typed into the search box.
  const [paging, setPaging] = useState({ current: 1, pageSize: 20 });
  // Clearing the filters starts the search box afresh.
  const [searchKey, setSearchKey] = useState(0);

  useEffect(() => {
    useCashflowStore
      .getState()
      .loadAll()
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری'));
  }, [message]);

  // The search texts are built in slices after the lists have painted, so
  // that the first paint does not wait for them.
  useEffect(() => afterFirstPaint(() => prepareSearch(expenses, 'expense')), [expenses]);
  useEffect(() => afterFirstPaint(() => prepareSearch(incomes, 'income')), [incomes]);

  // Switching the tab clears the choices that belong to one kind.
  const setTab = (kind: CashflowKind) => {
    setTabState(kind);
    setFilters((f) => ({ ...f, categoryId: null, status: null }));
    setPaging((p) => ({ ...p, current: 1 }));
  };
  const patchFilters = useCallback((patch: Partial<CashflowFilters>) => {
    setFilters((f) => ({ ...f, ...patch }));
    setPaging((p) => ({ ...p, current: 1 }));
  }, []);

  const shownExpenses = useMemo(
    () => expenses.filter((r) => matchesCashflowFilters(r, 'expense', filters)),
    [expenses, filters],
  );
  const shownIncomes = useMemo(
    () => incomes.filter((r) => matchesCashflowFilters(r, 'income', filters)),
    [incomes, filters],
  );
  const totals = useMemo(() => cashflowTotals(expenses, incomes), [expenses, incomes]);

  const remove = async (kind: CashflowKind, id: number) => {
    try {
      const store = useCashflowStore.getState();
      await (kind === 'expense' ? store.deleteExpense(id) : store.deleteIncome(id));
      message.success('حذف شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا');
    }
  };

  const exportWorkbook = async () => {
    setExporting(true);
    try {
      const bytes = await buildStyledWorkbook(cashflowWorkbookSheets(shownExpenses, shownIncomes));
      if (await saveWorkbookWithDialog(bytes, `cashflow-${todayStamp()}.xlsx`)) message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(errorText(e) || 'خروجی اکسل انجام نشد');
    } finally {
      setExporting(false);
    }
  };

  const categories = tab === 'expense' ? expenseCategories : incomeCategories;
  const clearFilters = useCallback(() => {
    setFilters(NO_FILTERS);
    setSearchKey((k) => k + 1);
  }, []);

  return {
    money,
    records: { loading, expenses, incomes, shownExpenses, shownIncomes, totals, remove },
    kind: { tab, setTab, categories },
    filters: { values: filters, patch: patchFilters, clear: clearFilters, searchKey, paging, setPaging },
    editor: { form, setForm },
    output: { exporting, exportWorkbook },
  };
}
