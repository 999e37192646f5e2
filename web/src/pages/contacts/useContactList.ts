// The state of the contact list: the contacts with their money summaries, the
// search and tag filter, the page, the shell's global search handed over, the
// contact dialog, the row actions and the debtors report.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { getReceivables } from '../../services/receivables';
import type { ReceivableItem } from '../../services/receivables';
import type { ContactSummary } from '../../services/contacts';
import { DEFAULT_CURRENCY_LABEL } from '../../formatting/constants';
import { errorText } from '../../formatting/errorText';
import { warmNumberFormats } from '../../formatting/numberFormat';
import { latestOnly, STALE } from '../../transport/latestOnly';
import { useContactStore, useTagStore } from '../../stores/contactStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { collectTagNames } from '../../widgets/contacts/contactTags';
import { exportContactInvoicesWorkbook } from '../../widgets/documents/documentExport';
import { useContactMoneyWizard } from '../../widgets/money/useContactMoneyWizard';
import type { WizardMode } from '../../widgets/money/paymentWizardLogic';
import { useHeadCount } from '../../components/afterPaint';
import { useContactImport } from './ContactImport';
import type { ContactRowActions } from './ContactTable';
import {
  buildDebtorsDetailedReport,
  buildDebtorsReport,
  contactRows,
  filterContactRows,
  groupDebtors,
  prepareContactSearch,
  PAGE_SIZE_KEY,
  readPageSize,
  type ContactRow,
  type DebtorsKind,
} from './contactsLogic';
import { useKitApp } from '../../components/kitApp';

type Summaries = Record<string, ContactSummary>;
const NO_ROWS: ContactRow[] = [];
const loadSummaries = latestOnly(() => useContactStore.getState().getContactSummaries());

function initialPageSize(): number {
  const { size, rewrite } = readPageSize(localStorage.getItem(PAGE_SIZE_KEY));
  if (rewrite) localStorage.setItem(PAGE_SIZE_KEY, String(size));
  return size;
}

// The previous list when a search leaves the same rows, so the table is not
// drawn again for a key that changes nothing. The answer always holds what
// `next` holds; only which array carries it is kept.
function useSameRows(next: ContactRow[]): ContactRow[] {
  const [held] = useState(() => ({ rows: next }));
  const prev = held.rows;
  if (prev !== next && !(prev.length === next.length && prev.every((r, i) => r === next[i]))) held.rows = next;
  return held.rows;
}

/** The tag filter's choices before it is first reached for. */
const NO_TAGS: string[] = [];

export function useContactList() {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const location = useLocation();
  const contacts = useContactStore((s) => s.contacts);
  const tags = useTagStore((s) => s.tags);
  const currencyLabel = useSettingsStore((s) => s.currencyLabel) || DEFAULT_CURRENCY_LABEL;
  const precision = useSettingsStore((s) => (Number(s.currencyPrecision) === 2 ? 2 : 0));
  const [summaries, setSummaries] = useState<Summaries>({});
  // The money figures are read as the screen opens (below), so its first
  // render already shows the read on the way: a list at hand is drawn dimmed
  // at once. Drawn plain first, the kit's loading state came a task after
  // that paint and styled every shown row a second time.
  const [summariesLoading, setSummariesLoading] = useState(true);
  // Opened with no contacts in hand, the table waits for both first reads:
  // drawn with the contacts alone, its rows were drawn again as soon as their
  // money figures came, one after the other on the first paint; with the
  // figures in first, it showed the kit's "no data" until the contacts came.
  const [figuresAwaited, setFiguresAwaited] = useState(() => useContactStore.getState().contacts.length === 0);
  const contactsAwaited = useContactStore((s) => s.loading && s.contacts.length === 0);
  const awaited = figuresAwaited || contactsAwaited;
  const [search, setSearch] = useState('');
  const [searchKey, setSearchKey] = useState(0);
  const [chosenTags, setChosenTags] = useState<string[]>([]);
  const [pageSize, setPageSize] = useState(initialPageSize);
  const [page, setPage] = useState(1);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [editing, setEditing] = useState<{ id?: number } | null>(null);
  const [exportingId, setExportingId] = useState<number | null>(null);
  const [debtorsLoading, setDebtorsLoading] = useState(false);
  const [debtors, setDebtors] = useState<ReceivableItem[] | null>(null);
  const [debtorsKind, setDebtorsKind] = useState<DebtorsKind>('aggregate');

  const reloadSummaries = useCallback(async () => {
    setSummariesLoading(true);
    try {
      const reply = await loadSummaries();
      if (reply !== STALE) setSummaries(reply ?? {});
    } catch {
      // every money cell then shows "—" and the totals are 0
      setSummaries({});
    } finally {
      setSummariesLoading(false);
      setFiguresAwaited(false);
    }
  }, []);

  useEffect(() => {
    warmNumberFormats();
    void useContactStore
      .getState()
      .loadContacts()
      .catch((e) => message.error(errorText(e)));
    void useTagStore
      .getState()
      .fetchTags()
      .catch(() => undefined);
    void reloadSummaries();
  }, [message, reloadSummaries]);

  // The shell's global search hands over a text and a contact to show.
  useEffect(() => {
    const state = location.state as { globalSearch?: { entity?: string; text?: string; id?: number } } | null;
    const g = state?.globalSearch;
    if (!g || g.entity !== 'contact') return;
    if (g.text) {
      setSearch(g.text);
      setSearchKey((k) => k + 1);
    }
    if (g.id !== undefined) setHighlight(g.id);
    navigate(location.pathname, { replace: true, state: null });
    const timer = setTimeout(() => setHighlight(null), 5_000);
    return () => clearTimeout(timer);
  }, [location.state, location.pathname, navigate]);

  // Whether the table's header orders or narrows its rows (a sort or the
  // cheque filter), which it does over every row.
  const [tableOrdered, setTableOrdered] = useState(false);
  // Of a newly read list, the table draws the rows in view first and the rest
  // of the page, the totals and the pager from the frame after. Until then,
  // when those rows are the first of the list as read (the first page, with
  // no search, tag, sort or filter), only the first page's rows are made:
  // making a row of every contact was the most of the script's time between
  // the last answer and the paint. The rest are made in the same render that
  // draws the totals and the pager over them.
  const read = useMemo(() => (awaited ? null : { contacts, summaries }), [awaited, contacts, summaries]);
  const head = useHeadCount(read, undefined, read !== null && contacts.length > 0);
  const firstPageOnly =
    head !== null && page === 1 && !search && chosenTags.length === 0 && !tableOrdered && contacts.length > pageSize;
  // No rows are made while the table waits for the other first read: they
  // would be made again when it comes.
  const rows = useMemo(
    () => (awaited ? NO_ROWS : contactRows(firstPageOnly ? contacts.slice(0, pageSize) : contacts, summaries)),
    [awaited, firstPageOnly, pageSize, contacts, summaries],
  );
  // What the search compares is worked out in short slices while the screen is
  // idle, so the first key does not wait for every contact at once.
  useEffect(() => {
    let next = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const slice = () => {
      const until = performance.now() + 8;
      while (next < contacts.length && performance.now() < until) {
        prepareContactSearch(contacts, next, next + 200);
        next += 200;
      }
      if (next < contacts.length) timer = setTimeout(slice, 0);
    };
    timer = setTimeout(slice, 200);
    return () => clearTimeout(timer);
  }, [contacts]);
  // The list filters its rows a moment after the box shows the key, so a key
  // never waits for the table.
  const shown = useSameRows(useMemo(() => filterContactRows(rows, search, chosenTags), [rows, search, chosenTags]));
  // The tag filter's choices read every contact's tags: they are worked out
  // once the filter is first reached for (or a tag is chosen), not on the way
  // to the list's first paint, which they would otherwise hold up.
  const [tagsWanted, setTagsWanted] = useState(false);
  const wantTags = useCallback(() => setTagsWanted(true), []);
  // Until then the same empty list each time, so that the list's arrival
  // leaves the toolbar as it was instead of drawing its box, filter and buttons again.
  const tagNames = useMemo(
    () => (tagsWanted || chosenTags.length ? collectTagNames(contacts, tags) : NO_TAGS),
    [tagsWanted, chosenTags.length, contacts, tags],
  );
  const tagOptions = useMemo(() => tagNames.map((t) => ({ value: t, label: t })), [tagNames]);

  const importer = useContactImport({ onImported: () => void reloadSummaries() });

  const wizard = useContactMoneyWizard(() => reloadSummaries());
  const openWizardFor = wizard.open;
  // The balance is the row's own (its debt less its credit), so that the
  // money figures' arrival leaves the row buttons, and so the table's columns
  // and header, as they were.
  const openWizard = useCallback(
    (row: ContactRow, mode: WizardMode) =>
      openWizardFor({
        mode,
        contactId: row.id,
        contactName: row.name,
        netBalance: row._debtTotal - row._creditTotal,
      }),
    [openWizardFor],
  );

  const remove = useCallback(
    async (row: ContactRow) => {
      try {
        await useContactStore.getState().deleteContact(row.id);
        message.success('شخص با موفقیت حذف شد');
        void reloadSummaries();
      } catch (error) {
        message.error(errorText(error));
      }
    },
    [message, reloadSummaries],
  );

  const exportInvoices = useCallback(
    async (row: ContactRow) => {
      setExportingId(row.id);
      try {
        await exportContactInvoicesWorkbook(row, message);
      } finally {
        setExportingId(null);
      }
    },
    [message],
  );

  const actions = useMemo<ContactRowActions>(
    () => ({
      exportInvoices: (row) => void exportInvoices(row),
      openWizard,
      remove: (row) => remove(row),
      edit: (id) => setEditing({ id }),
      openLedger: (id) => navigate(`/contacts/${id}/ledger`),
    }),
    [exportInvoices, openWizard, remove, navigate],
  );

  const changePage = useCallback(
    (p: number, size: number) => {
      setPage(p);
      if (size !== pageSize) {
        setPageSize(size);
        localStorage.setItem(PAGE_SIZE_KEY, String(size));
      }
    },
    [pageSize],
  );

  const openDebtors = useCallback(async () => {
    setDebtorsLoading(true);
    try {
      const list = await getReceivables();
      setDebtorsKind('aggregate');
      setDebtors(list ?? []);
    } catch (error) {
      message.error(errorText(error) || 'خطا در بارگذاری لیست بدهکاران');
    } finally {
      setDebtorsLoading(false);
    }
  }, [message]);
  const debtorsHtml = useMemo(() => {
    if (!debtors) return '';
    try {
      const groups = groupDebtors(debtors, contacts);
      return debtorsKind === 'aggregate'
        ? buildDebtorsReport(groups, currencyLabel)
        : buildDebtorsDetailedReport(groups, currencyLabel);
    } catch (error) {
      message.error(errorText(error) || 'خطا در ساخت پیش‌نمایش گزارش');
      return '';
    }
  }, [debtors, debtorsKind, contacts, currencyLabel, message]);

  const filters = useMemo(
    () => ({ search, setSearch, searchKey, chosenTags, setChosenTags, tagOptions, wantTags }),
    [search, searchKey, chosenTags, tagOptions, wantTags],
  );

  /** The contact dialog saved: the list and the money figures are read again. */
  const contactSaved = useCallback(() => {
    setEditing(null);
    void useContactStore
      .getState()
      .loadContacts()
      .catch(() => undefined);
    void reloadSummaries();
  }, [reloadSummaries]);

  return {
    list: {
      shown,
      head,
      setTableOrdered,
      loading: summariesLoading || contactsAwaited,
      highlight,
      page,
      pageSize,
      changePage,
      exportingId,
      actions,
    },
    format: { currencyLabel, precision },
    filters,
    editor: { editing, setEditing, saved: contactSaved },
    importer,
    wizard,
    debtors: {
      list: debtors,
      setList: setDebtors,
      loading: debtorsLoading,
      open: openDebtors,
      kind: debtorsKind,
      setKind: setDebtorsKind,
      html: debtorsHtml,
    },
  };
}
