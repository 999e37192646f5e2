// The data both dashboard layouts start from: each store's list is derived
// once when it changes (one memo per store), never on a render of its own,
// so typing elsewhere and re-rendering the cards cost nothing here. A long
// list of documents is derived in slices between frames and its figures drawn
// in a transition, so neither holds up a click or a paint; until they come,
// the figures of the list before stand.
import { startTransition, useEffect, useMemo, useState } from 'react';
import { todayLongJalali } from '../../formatting/dates';
import { useAccountStore } from '../../stores/accountStore';
import { useCashflowStore } from '../../stores/cashflowStore';
import { useChequeStore } from '../../stores/chequeStore';
import { useContactStore } from '../../stores/contactStore';
import { useDocumentStore } from '../../stores/documentStore';
import { useInstallmentStore } from '../../stores/installmentStore';
import { useProductStore } from '../../stores/productStore';
import { isAdmin, useSessionStore } from '../../stores/sessionStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import type { Document } from '../../services/documents';
import {
  accountRows,
  contactStats,
  deriveCashflowFigures,
  deriveChequeFigures,
  deriveDocumentFigures,
  deriveDocumentFiguresInSlices,
  deriveInstallmentFigures,
  deriveProductFigures,
  greeting,
  type DocumentFigures,
} from './dashboardLogic';

/** Documents up to this many are derived within the render; a longer list in slices. */
export const SLICED_FROM = 5_000;

/** The documents' figures, and whether none of a long list have been worked out yet. */
function useDocumentFigures(documents: readonly Document[]): { figures: DocumentFigures; pending: boolean } {
  const sliced = documents.length > SLICED_FROM;
  const direct = useMemo(() => (sliced ? null : deriveDocumentFigures(documents)), [documents, sliced]);
  const none = useMemo(() => deriveDocumentFigures([]), []);
  const [latest, setLatest] = useState<DocumentFigures | null>(null);
  useEffect(() => {
    if (!sliced) return;
    return deriveDocumentFiguresInSlices(documents, (figures) => startTransition(() => setLatest(figures)));
  }, [documents, sliced]);
  if (direct) return { figures: direct, pending: false };
  // Only the first walk shows as loading: a later one keeps the figures before
  // it on the screen for its few frames rather than flashing the spinner.
  return { figures: latest ?? none, pending: latest === null };
}

export function useDashboardData() {
  const documents = useDocumentStore((s) => s.documents);
  const documentsLoading = useDocumentStore((s) => s.loading);
  const documentsError = useDocumentStore((s) => s.error);
  const expenses = useCashflowStore((s) => s.expenses);
  const incomes = useCashflowStore((s) => s.incomes);
  const cashLoading = useCashflowStore((s) => s.loading);
  const cashError = useCashflowStore((s) => s.error);
  const installmentsError = useInstallmentStore((s) => s.error);
  const contacts = useContactStore((s) => s.contacts);
  const products = useProductStore((s) => s.products);
  const received = useChequeStore((s) => s.received);
  const issued = useChequeStore((s) => s.issued);
  const overdue = useInstallmentStore((s) => s.overdue);
  const accounts = useAccountStore((s) => s.accounts);
  const totalBalance = useAccountStore((s) => s.totalBalance);
  const accountCount = useAccountStore((s) => s.accountCount);
  const accountsLoading = useAccountStore((s) => s.loading);
  const session = useSessionStore((s) => s.session);
  const permissions = useSessionStore((s) => s.permissions);
  const isDark = useSettingsStore((s) => s.theme === 'dark');
  const money = useMoneyOpts();

  const { figures: docs, pending: docsPending } = useDocumentFigures(documents);
  const cash = useMemo(() => deriveCashflowFigures(expenses, incomes), [expenses, incomes]);
  const contactFigures = useMemo(() => contactStats(contacts), [contacts]);
  const productFigures = useMemo(() => deriveProductFigures(products), [products]);
  const cheques = useMemo(() => deriveChequeFigures(received, issued), [received, issued]);
  const installments = useMemo(() => deriveInstallmentFigures(overdue), [overdue]);
  const accountList = useMemo(() => accountRows(accounts, totalBalance), [accounts, totalBalance]);
  const showAccounts = isAdmin(session) || permissions.includes('accounts.manage');

  return {
    isDark,
    money,
    docs,
    cash,
    contactStats: contactFigures,
    products: productFigures,
    cheques,
    installments,
    /** The accounts panel's rows and totals, and whether this user is shown it. */
    accounts: { rows: accountList, totalBalance, count: accountCount, shown: showAccounts },
    reads: {
      /** Each failed read with its text and a retry; its figures stand at what was last read. */
      errors: [
        { key: 'documents', text: documentsError, retry: () => useDocumentStore.getState().fetchDocuments() },
        { key: 'cashflow', text: cashError, retry: () => useCashflowStore.getState().fetchAll() },
        {
          key: 'installments',
          text: installmentsError,
          retry: () => useInstallmentStore.getState().fetchOverdueInstallments(),
        },
      ].filter((e) => !!e.text),
      loading: documentsLoading || docsPending || cashLoading || (showAccounts && accountsLoading),
    },
    today: { greeting: greeting(), jalaliDate: todayLongJalali() },
  };
}

export type DashboardData = ReturnType<typeof useDashboardData>;
