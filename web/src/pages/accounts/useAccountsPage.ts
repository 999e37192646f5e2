// The state of the accounts page: the dialog that is open, the ledger search,
// and the page's actions (opening a ledger, deleting an account, copying its
// details, printing and the workbooks, cancelling a transfer).
import { useEffect, useMemo, useState } from 'react';
import { buildStyledWorkbook, saveWorkbookWithDialog } from '../../output/excelStyle';
import { printHtml } from '../../output/printHtml';
import * as api from '../../services/accounts';
import type { AccountLedgerEntry, FinancialAccount } from '../../services/accounts';
import { errorText } from '../../formatting/errorText';
import { useAccountStore } from '../../stores/accountStore';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import {
  accountLedgerSheet,
  allAccountsFileName,
  allAccountsSheet,
  buildAccountLedgerPrint,
  ledgerFileName,
  searchLedger,
} from './accountsLogic';
import { useKitApp } from '../../components/kitApp';

const workbookError = (e: unknown) => (e instanceof Error && e.message) || errorText(e) || 'خروجی اکسل انجام نشد';

export function useAccountsPage() {
  const { message } = useKitApp();
  const money = useMoneyOpts();
  const { accounts, totalBalance, loading, ledger, ledgerAccountId, ledgerLoading } = useAccountStore();
  const [editing, setEditing] = useState<FinancialAccount | 'new' | null>(null);
  const [transferOpen, setTransferOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [removing, setRemoving] = useState<AccountLedgerEntry | null>(null);
  const [exporting, setExporting] = useState<'one' | 'all' | null>(null);
  const openAccount = accounts.find((a) => a.id === ledgerAccountId) ?? null;

  useEffect(() => {
    useAccountStore
      .getState()
      .fetchAccounts()
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری حساب‌ها'));
  }, [message]);

  const toggleLedger = (a: FinancialAccount) => {
    if (ledgerAccountId === a.id) {
      useAccountStore.getState().clearLedger();
      return;
    }
    setSearch('');
    useAccountStore
      .getState()
      .fetchLedger(a.id)
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری گردش حساب'));
  };

  const removeAccount = async (a: FinancialAccount) => {
    try {
      await useAccountStore.getState().deleteAccount(a.id);
      message.success('حساب حذف شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا');
    }
  };

  const copy = async (text: string, label: string) => {
    try {
      await navigator.clipboard.writeText(text);
      message.success(`${label} کپی شد`);
    } catch {
      message.error('کپی انجام نشد');
    }
  };

  const exportAll = async () => {
    setExporting('all');
    try {
      const perAccount = [];
      for (const account of accounts)
        perAccount.push({ account, entries: (await api.getAccountLedger(account.id)) ?? [] });
      const bytes = await buildStyledWorkbook([allAccountsSheet(perAccount, money.currencyLabel)]);
      if (await saveWorkbookWithDialog(bytes, allAccountsFileName())) message.success('فایل اکسل همه حساب‌ها ذخیره شد');
    } catch (e) {
      message.error(workbookError(e));
    } finally {
      setExporting(null);
    }
  };

  const exportOne = async () => {
    if (!openAccount) return;
    setExporting('one');
    try {
      const bytes = await buildStyledWorkbook([accountLedgerSheet(openAccount, ledger, money.currencyLabel)]);
      if (await saveWorkbookWithDialog(bytes, ledgerFileName(openAccount.name))) message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(workbookError(e));
    } finally {
      setExporting(null);
    }
  };

  const print = async () => {
    if (!openAccount) return;
    try {
      await printHtml(buildAccountLedgerPrint(openAccount, ledger, money));
    } catch (e) {
      message.error(errorText(e) || 'خطا در چاپ گردش حساب');
    }
  };

  const cancelTransfer = async (sourceId: number) => {
    try {
      await useAccountStore.getState().cancelTransfer(sourceId);
      message.success('انتقال لغو شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا در لغو انتقال');
    }
  };

  const shown = useMemo(() => searchLedger(ledger, search), [ledger, search]);
  const closeLedger = () => useAccountStore.getState().clearLedger();

  return {
    money,
    accounts: { list: accounts, totalBalance, loading, exporting, remove: removeAccount, copy, exportAll },
    ledger: {
      entries: ledger,
      accountId: ledgerAccountId,
      loading: ledgerLoading,
      open: openAccount,
      shown,
      search,
      setSearch,
      toggle: toggleLedger,
      close: closeLedger,
      exportOne,
      print,
      cancelTransfer,
    },
    dialogs: { editing, setEditing, transferOpen, setTransferOpen, removing, setRemoving },
  };
}
