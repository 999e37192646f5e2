// The state of one contact's statement page: the statement and the contact's
// balance, the tab, period and search that hide rows, the summary panel, the
// row being removed, the money wizard, the workbook and the printable reports.
import { useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { usePainted } from '../../components/afterPaint';
import { useNavigate, useParams } from 'react-router';
import { buildStyledWorkbook, safeFileNamePart, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import type { ContactBalance } from '../../services/contacts';
import { DEFAULT_CURRENCY_LABEL } from '../../formatting/constants';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { deleteChequeIssued, deleteChequeReceived } from '../../services/cheques';
import { contactLedgerStore } from '../../stores/contactLedgerStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { contactToProfile, formatProfileAddress } from '../../widgets/contacts/partyProfile';
import { useContactMoneyWizard } from '../../widgets/money/useContactMoneyWizard';
import type { WizardMode } from '../../widgets/money/paymentWizardLogic';
import type { LedgerRowActions } from './LedgerTable';
import {
  filterLedgerRows,
  LEDGER_PAGE_ROWS,
  ledgerRemoval,
  ledgerTabCounts,
  settleAmount,
  shownTotals,
  splitPayments,
  statementHead,
  withRunningBalance,
  type LedgerPeriod,
  type LedgerRow,
  type LedgerTab,
} from './ledgerLogic';
import { REPORT_BUILDERS, statementSheet, type Orientation, type ReportKind } from './ledgerReports';
import { useKitApp } from '../../components/kitApp';

const SUMMARY_OPEN_KEY = 'contactLedgerSummaryOpen';
const LOAD_FAILED = 'خطا در بارگذاری حساب طرف‌حساب';

export function useContactLedger() {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const params = useParams();
  const contactId = Number(params.id);
  const valid = Number.isFinite(contactId) && contactId > 0;
  const currencyLabel = useSettingsStore((s) => s.currencyLabel) || DEFAULT_CURRENCY_LABEL;
  const precision = useSettingsStore((s) => (Number(s.currencyPrecision) === 2 ? 2 : 0));
  const hardDeleteFirst = useSettingsStore((s) => s.hardDeleteManualPayments);
  const [summary, setSummary] = useState<ContactBalance | null>(null);
  const [rows, setRows] = useState<LedgerRow[]>([]);
  // How many statements have been read: the first one opens the screen.
  const [reads, setReads] = useState(0);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [summaryOpen, setSummaryOpen] = useState(() => localStorage.getItem(SUMMARY_OPEN_KEY) === '1');
  const [tab, setTab] = useState<LedgerTab>('all');
  const [period, setPeriod] = useState<LedgerPeriod>('all');
  const [search, setSearch] = useState('');
  const [removing, setRemoving] = useState<LedgerRow | null>(null);
  const [working, setWorking] = useState(false);
  const [report, setReport] = useState<{ kind: ReportKind; orientation: Orientation } | null>(null);
  const [exporting, setExporting] = useState(false);

  const load = useCallback(async () => {
    if (!valid) return;
    setLoading(true);
    setError(null);
    try {
      const [ledger, transactions] = await Promise.all([
        contactLedgerStore.getContactLedger(contactId),
        contactLedgerStore.getContactTransactions(contactId),
      ]);
      setSummary(ledger);
      setRows(transactions ?? []);
      setReads((n) => n + 1);
    } catch (e) {
      const text = errorText(e) || LOAD_FAILED;
      setError(text);
      message.error(text);
    } finally {
      setLoading(false);
    }
  }, [contactId, valid, message]);

  useEffect(() => {
    void load();
  }, [load]);

  const name = summary ? contactToProfile(summary.contact).name : '';
  const net = summary?.net_balance ?? 0;
  const money = useCallback((v: unknown) => formatMoney(v, '', precision), [precision]);
  // The box shows each key at once; the statement filters its rows a moment later.
  const query = useDeferredValue(search);
  // The statement that opens the screen, shown whole and unfiltered, draws its
  // first page from its oldest rows alone; the whole of it is ordered, with
  // every balance, from the frame after (a long statement took as long again
  // as the rest of its first paint). Its counts and totals are of every row.
  const painted = usePainted(rows);
  const opening = !painted && reads === 1 && !summaryOpen && tab === 'all' && period === 'all' && query.trim() === '';
  const head = useMemo(() => (opening ? statementHead(rows, LEDGER_PAGE_ROWS) : null), [opening, rows]);
  const balanced = useMemo(() => (head ? [] : withRunningBalance(rows)), [head, rows]);
  const shown = useMemo(
    () => filterLedgerRows(head ?? balanced, period, tab, query),
    [head, balanced, period, tab, query],
  );
  const shownCount = head ? rows.length : shown.length;
  const counts = useMemo(() => ledgerTabCounts(rows), [rows]);
  const totals = useMemo(() => shownTotals(head ? rows : shown), [head, rows, shown]);
  const splits = useMemo(() => splitPayments(rows), [rows]);

  const toggleSummary = () => {
    const next = !summaryOpen;
    setSummaryOpen(next);
    localStorage.setItem(SUMMARY_OPEN_KEY, next ? '1' : '0');
  };

  const wizard = useContactMoneyWizard(() => load());
  const openWizardFor = wizard.open;
  const openWizard = useCallback(
    (mode: WizardMode, row?: LedgerRow) =>
      openWizardFor({
        mode,
        contactId,
        contactName: name,
        netBalance: net,
        preferDocumentId: row?.document_id ?? null,
        initialAmount: row ? settleAmount(row) : null,
      }),
    [openWizardFor, contactId, name, net],
  );
  const actions = useMemo<LedgerRowActions>(
    () => ({
      settle: (row) => openWizard('receive', row),
      remove: setRemoving,
      go: (to, state) => navigate(to, state === undefined ? undefined : { state }),
    }),
    [openWizard, navigate],
  );

  const cancelOrDelete = async (hard: boolean) => {
    const row = removing;
    if (!row) return;
    setWorking(true);
    try {
      const removal = ledgerRemoval(row, hard);
      if (removal?.kind === 'cheque') {
        if (removal.side === 'received') await deleteChequeReceived(removal.chequeId);
        else await deleteChequeIssued(removal.chequeId);
      } else if (removal) await contactLedgerStore.cancelManualPayment(removal.paymentId, removal.hard);
      if (removal) message.success(removal.doneText);
      setRemoving(null);
      await load();
    } catch (e) {
      message.error(errorText(e) || 'خطا در حذف/لغو');
    } finally {
      setWorking(false);
    }
  };

  const exportWorkbook = async () => {
    if (shownCount === 0) return void message.warning('داده‌ای برای دانلود وجود ندارد');
    setExporting(true);
    try {
      // the whole statement, even in the frame its first page alone was ready
      const saved = head ? filterLedgerRows(withRunningBalance(rows), period, tab, query) : shown;
      const bytes = await buildStyledWorkbook([statementSheet(saved, name, summary, currencyLabel)]);
      const path = await saveWorkbookWithDialog(
        bytes,
        `ریز-حساب-${safeFileNamePart(name || String(contactId), String(contactId))}-${todayStamp()}.xlsx`,
      );
      if (path) message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا در ایجاد فایل اکسل');
    } finally {
      setExporting(false);
    }
  };

  const reportHtml = useMemo(() => {
    if (!report) return '';
    try {
      return REPORT_BUILDERS[report.kind]({
        contactName: name,
        contactInfo: summary ? formatProfileAddress(contactToProfile(summary.contact)) : '',
        summary,
        transactions: rows,
        currencyLabel,
        orientation: report.orientation,
      });
    } catch (e) {
      message.error(errorText(e) || 'خطا در ساخت پیش‌نمایش گزارش');
      return '';
    }
  }, [report, name, summary, rows, currencyLabel, message]);

  return {
    contact: { contactId, navigate, summary, name, net },
    format: { currencyLabel, precision, money },
    statement: { rows, loading, error, load, balanced, shown, shownCount, counts, totals, splits },
    filters: { tab, setTab, period, setPeriod, search, setSearch },
    summaryPanel: { open: summaryOpen, toggle: toggleSummary },
    settle: { openWizard, wizard, actions },
    removal: { row: removing, setRow: setRemoving, working, cancelOrDelete, hardDeleteFirst },
    output: { exporting, exportWorkbook, report, setReport, reportHtml },
  };
}
