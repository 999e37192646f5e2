// The documents: filters, search, sortable columns, totals, deletion and the
// dialogs for a new document, editing and the detail. The list is the store's;
// the shell loads it after sign-in, so opening the screen fetches nothing.
// The table itself is DocumentTable.
import Button from 'antd/es/button';
import Select from 'antd/es/select';
import Input from 'antd/es/input';
import Space from 'antd/es/space';
import Tooltip from 'antd/es/tooltip';
import { startTransition, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { afterFirstPaint } from '../../components/afterPaint';
import { DocHelpLink } from '../../components/DocHelpLink';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { errorText } from '../../formatting/errorText';
import { useDocumentStore } from '../../stores/documentStore';
import { useProductStore } from '../../stores/productStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { DocumentDetailModal, type DetailTab } from './DocumentDetailModal';
import { DocumentFormDialog } from './DocumentForm';
import { DocumentTable, type DocumentRowActions } from './DocumentTable';
import { exportDocumentsWorkbook } from '../../widgets/documents/documentExport';
import type { PrintRequest } from './print/formOutput';
import { InvoicePrintModal } from './print/InvoicePrintModal';
import {
  EMPTY_FILTERS,
  KIND_CHOICES,
  prepareSearchTexts,
  refilterInSteps,
  STATUS_CHOICES,
  toggleFilter,
  TYPE_CHOICES,
  type KindFilter,
  type ListFilters,
  type StatusFilter,
  type TypeFilter,
} from './documentListLogic';
import { NoAccessState } from '../../components/NoAccessState';
import { SEARCH_BUTTON } from '../../components/SearchButton';
import { useKitApp } from '../../components/kitApp';

// The box keeps what is typed and paints it at once; the screen hears of it
// only after that paint, as a transition, so filtering a long list never holds
// up a key. Of keys typed faster than the list follows, only the last is
// applied. It starts from `initial`; a text set from outside (the shell's
// global search, clearing the filters) gives it a new key and so a fresh start.
function SearchBox({ initial, onChange }: { initial: string; onChange: (text: string) => void }) {
  const [text, setText] = useState(initial);
  const pending = useRef<{ frame: number; timer?: ReturnType<typeof setTimeout> }>(null);
  const cancel = () => {
    if (!pending.current) return;
    cancelAnimationFrame(pending.current.frame);
    clearTimeout(pending.current.timer);
    pending.current = null;
  };
  useEffect(() => cancel, []);
  return (
    <Input.Search
      allowClear
      placeholder="جستجو"
      aria-label="جستجو"
      enterButton={SEARCH_BUTTON}
      value={text}
      onChange={(e) => {
        const next = e.target.value;
        setText(next);
        cancel();
        const step: { frame: number; timer?: ReturnType<typeof setTimeout> } = { frame: 0 };
        step.frame = requestAnimationFrame(() => {
          step.timer = setTimeout(() => startTransition(() => onChange(next)));
        });
        pending.current = step;
      }}
      style={{ width: 220 }}
    />
  );
}

export default function DocumentList() {
  const denied = useDocumentStore((s) => s.denied);
  const { message } = useKitApp();
  const location = useLocation();
  const navigate = useNavigate();
  const documents = useDocumentStore((s) => s.documents);
  const deleteDocument = useDocumentStore((s) => s.deleteDocument);
  const columnsShown = useSettingsStore((s) => s.invoiceListColumnVisibility);
  const [filters, setFilters] = useState<ListFilters>(EMPTY_FILTERS);
  // A new key each time the search text is set from outside the box.
  const [searchKey, setSearchKey] = useState(0);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState<number | null>(null);
  const [detail, setDetail] = useState<{ id: number; tab: DetailTab } | null>(null);
  const [printing, setPrinting] = useState<PrintRequest | null>(null);
  const [exporting, setExporting] = useState(false);
  const set = (patch: Partial<ListFilters>) => setFilters((f) => ({ ...f, ...patch }));
  const setSearch = useCallback((search: string) => setFilters((f) => ({ ...f, search })), []);
  const clearFilters = () => {
    setFilters(EMPTY_FILTERS);
    setSearchKey((k) => k + 1);
  };

  // The list is loaded at sign-in; a page opened on it without that load (a
  // reload with the session kept) reads it here. The check waits one turn so
  // that a sign-in load started by the shell in the same commit is not doubled.
  useEffect(() => {
    const timer = setTimeout(() => {
      const s = useDocumentStore.getState();
      if (!s.loading && s.documents.length === 0) void s.fetchDocuments().catch(() => undefined);
    }, 0);
    return () => clearTimeout(timer);
  }, []);

  // The shell's global search hands over a text, a kind and the document to show.
  useEffect(() => {
    const state = location.state as {
      globalSearch?: { entity?: string; text?: string; id?: number; kind?: string };
    } | null;
    const g = state?.globalSearch;
    if (!g || g.entity !== 'document') return;
    setFilters({
      ...EMPTY_FILTERS,
      search: g.text ?? '',
      kind: g.kind === 'invoice' || g.kind === 'proforma' ? g.kind : 'all',
    });
    setSearchKey((k) => k + 1);
    if (g.id !== undefined) setHighlight(g.id);
    navigate(location.pathname, { replace: true, state: null });
  }, [location.state, location.pathname, navigate]);

  // Search texts are kept per row, built in slices after the list has painted,
  // so that neither the first paint of a long list nor the first key typed
  // waits for them; a search typed before they are ready builds the rest at once.
  useEffect(() => afterFirstPaint(() => prepareSearchTexts(documents, () => undefined)), [documents]);

  // A filter chosen paints its control first; the rows follow. Each change
  // filters from the previous result where it can only narrow it (a key
  // typed into the search), so typing does not scan the whole list each time.
  // A new list (its first load, a saved document) is filtered at once, so that
  // its rows paint without waiting; a filter changed is filtered a slice at a
  // time between keys and clicks, since a key typed during one long scan of
  // the list would wait for it, and only the latest filters are finished.
  const applied = useDeferredValue(filters);
  const [filtered, setFiltered] = useState(() => refilterInSteps(null, documents, applied, Infinity)()!);
  if (filtered.source !== documents) setFiltered(refilterInSteps(filtered, documents, applied, Infinity)()!);
  useEffect(() => {
    if (filtered.source !== documents || filtered.filters === applied) return;
    const step = refilterInSteps(filtered, documents, applied);
    const channel = new MessageChannel();
    let stopped = false;
    const run = () => {
      if (stopped) return;
      const until = performance.now() + 5;
      let done = step();
      while (!done && performance.now() < until) done = step();
      if (done) {
        const result = done;
        startTransition(() => setFiltered(result));
      } else channel.port2.postMessage(null);
    };
    channel.port1.onmessage = run;
    run();
    return () => {
      stopped = true;
      channel.port1.close();
    };
  }, [documents, applied, filtered]);
  const shown = filtered.rows;
  const totals = filtered.totals;
  const anyFilter =
    filters.search !== '' ||
    filters.type !== 'all' ||
    filters.kind !== 'all' ||
    filters.status !== 'all' ||
    !!filters.from ||
    !!filters.to;

  async function remove(id: number) {
    try {
      await deleteDocument(id);
      await useProductStore
        .getState()
        .fetchProducts()
        .catch(() => undefined);
      message.success('حذف شد');
    } catch (error) {
      message.error(errorText(error));
    }
  }
  // The row buttons' work, made once, since the table's columns depend on it;
  // a deletion runs the screen's latest `remove`.
  const removeLatest = useRef(remove);
  useEffect(() => {
    removeLatest.current = remove;
  });
  const actions = useMemo<DocumentRowActions>(
    () => ({
      toggleType: (type) =>
        setFilters((f) => ({ ...f, type: toggleFilter(f.type, type as Exclude<TypeFilter, 'all'>) })),
      toggleKind: (kind) =>
        setFilters((f) => ({ ...f, kind: toggleFilter(f.kind, kind as Exclude<KindFilter, 'all'>) })),
      openDetail: (id, tab) => setDetail({ id, tab }),
      openLedger: (contactId) => navigate(`/contacts/${contactId}/ledger`),
      print: (documentId) => setPrinting({ documentId, templateType: 'unofficial', includeStampSignature: false }),
      edit: (id) => setEditing(id),
      remove: (id) => void removeLatest.current(id),
    }),
    [navigate],
  );

  async function exportShown() {
    setExporting(true);
    try {
      await exportDocumentsWorkbook(shown, message);
    } finally {
      setExporting(false);
    }
  }

  if (denied) return <NoAccessState />;
  return (
    <div className="document-list">
      <Space wrap style={{ marginBottom: 12 }}>
        <SearchBox key={searchKey} initial={filters.search} onChange={setSearch} />
        <Select
          aria-label="عملیات سند"
          value={filters.type}
          options={TYPE_CHOICES}
          onChange={(v: TypeFilter) => set({ type: v })}
          style={{ width: 150 }}
        />
        <Select
          aria-label="نوع"
          value={filters.kind}
          options={KIND_CHOICES}
          onChange={(v: KindFilter) => set({ kind: v })}
          style={{ width: 130 }}
        />
        <Select
          aria-label="وضعیت پرداخت"
          value={filters.status}
          options={STATUS_CHOICES}
          onChange={(v: StatusFilter) => set({ status: v })}
          style={{ width: 150 }}
        />
        <JalaliDatePicker
          aria-label="از تاریخ"
          placeholder="از تاریخ"
          value={filters.from}
          onChange={(v) => set({ from: v ? v.toDate() : null })}
          style={{ width: 140 }}
        />
        <JalaliDatePicker
          aria-label="تا تاریخ"
          placeholder="تا تاریخ"
          value={filters.to}
          onChange={(v) => set({ to: v ? v.toDate() : null })}
          style={{ width: 140 }}
        />
        {anyFilter && <Button onClick={() => clearFilters()}>پاک کردن فیلترها</Button>}
        <Tooltip title="فاکتور جدید">
          <Button type="primary" onClick={() => setCreating(true)}>
            فاکتور جدید
          </Button>
        </Tooltip>
        <Tooltip title="خروجی اکسل">
          <Button loading={exporting} onClick={() => void exportShown()}>
            خروجی اکسل
          </Button>
        </Tooltip>
        <DocHelpLink slug="invoices" label="راهنمای فاکتورها" />
      </Space>
      <DocumentTable shown={shown} totals={totals} optional={columnsShown} highlight={highlight} actions={actions} />
      <DocumentFormDialog
        open={creating}
        title="صدور فاکتور جدید"
        onClose={() => setCreating(false)}
        onOpenPrintPreview={setPrinting}
      />
      <DocumentFormDialog
        open={editing !== null}
        title="ویرایش فاکتور"
        documentId={editing ?? undefined}
        onClose={() => setEditing(null)}
        onOpenPrintPreview={setPrinting}
      />
      <DocumentDetailModal
        open={detail !== null}
        documentId={detail?.id}
        initialActiveKey={detail?.tab}
        onClose={() => setDetail(null)}
      />
      <InvoicePrintModal
        open={printing !== null}
        documentId={printing?.documentId}
        initialTemplateType={printing?.templateType}
        initialIncludeStampSignature={printing?.includeStampSignature}
        onClose={() => setPrinting(null)}
      />
    </div>
  );
}
