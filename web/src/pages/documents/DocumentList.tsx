// The documents: filters, search, sortable columns, totals, deletion and the
// dialogs for a new document, editing and the detail. The list is the store's;
// the shell loads it after sign-in, so opening the screen fetches nothing.
import App from 'antd/es/app';
import Button from 'antd/es/button';
import Popconfirm from 'antd/es/popconfirm';
import Select from 'antd/es/select';
import Input from 'antd/es/input';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import { useEffect, useMemo, useState } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import type { Document } from '../../services/documents';
import { DocHelpLink } from '../../components/DocHelpLink';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { readDate, toJalali } from '../../formatting/dates';
import { toPersianDigits, truncateText } from '../../formatting/digits';
import { errorText } from '../../formatting/errorText';
import {
  documentTypeColor,
  documentTypeLabel,
  invoiceKindColor,
  invoiceKindLabel,
  paymentStatusColor,
  paymentStatusLabel,
} from '../../formatting/labels';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { useDocumentStore } from '../../stores/documentStore';
import { useProductStore } from '../../stores/productStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { DocumentDetailModal, type DetailTab } from './DocumentDetailModal';
import { DocumentFormDialog } from './DocumentForm';
import { exportDocumentsWorkbook } from '../../widgets/documents/documentExport';
import type { PrintRequest } from './print/formOutput';
import { InvoicePrintModal } from './print/InvoicePrintModal';
import {
  EMPTY_FILTERS,
  filterDocuments,
  isProforma,
  KIND_CHOICES,
  listTotals,
  normalizeSearch,
  PAGE_SIZE_KEY,
  readPageSize,
  remainingOfRow,
  rowType,
  searchTextsOf,
  searchTextsInSlices,
  STATUS_CHOICES,
  toggleFilter,
  TYPE_CHOICES,
  type KindFilter,
  type ListFilters,
  type StatusFilter,
  type TypeFilter,
} from './documentListLogic';
import { NoAccessState } from '../../components/NoAccessState';

const collator = new Intl.Collator('fa');
const numeric = new Intl.Collator('fa', { numeric: true });

export default function DocumentList() {
  const denied = useDocumentStore((s) => s.denied);
  const { message } = App.useApp();
  const location = useLocation();
  const navigate = useNavigate();
  const documents = useDocumentStore((s) => s.documents);
  const deleteDocument = useDocumentStore((s) => s.deleteDocument);
  const columnsShown = useSettingsStore((s) => s.invoiceListColumnVisibility);
  const [filters, setFilters] = useState<ListFilters>(EMPTY_FILTERS);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [pageSize, setPageSize] = useState(() => readPageSize(localStorage));
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState<number | null>(null);
  const [detail, setDetail] = useState<{ id: number; tab: DetailTab } | null>(null);
  const [printing, setPrinting] = useState<PrintRequest | null>(null);
  const [exporting, setExporting] = useState(false);
  const openPrint = (documentId: number) =>
    setPrinting({ documentId, templateType: 'unofficial', includeStampSignature: false });
  const set = (patch: Partial<ListFilters>) => setFilters((f) => ({ ...f, ...patch }));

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
    if (g.id !== undefined) setHighlight(g.id);
    navigate(location.pathname, { replace: true, state: null });
  }, [location.state, location.pathname, navigate]);

  // Search texts are built once per list, not once per key stroke, and in
  // slices after the list has painted, so that neither the first paint of a
  // long list nor the first key typed waits for them. A search typed before
  // they are ready builds them at once.
  const [sliced, setSliced] = useState<{ of: readonly Document[]; texts: Map<number, string> } | null>(null);
  useEffect(() => searchTextsInSlices(documents, (texts) => setSliced({ of: documents, texts })), [documents]);
  const searching = normalizeSearch(filters.search) !== '';
  const searchTexts = useMemo(
    () => (!searching ? undefined : sliced?.of === documents ? sliced.texts : searchTextsOf(documents)),
    [documents, searching, sliced],
  );
  const shown = useMemo(() => filterDocuments(documents, filters, searchTexts), [documents, filters, searchTexts]);
  const totals = useMemo(() => listTotals(shown, documents), [shown, documents]);
  const cur = totals.currencyLabel;
  const amount = (v: number, d: Document) => formatNumber(v, Number(d.currency_precision) === 2 ? 2 : 0);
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

  async function exportShown() {
    setExporting(true);
    try {
      await exportDocumentsWorkbook(shown, message);
    } finally {
      setExporting(false);
    }
  }

  const time = (d: Document) => readDate(d.date)?.getTime() ?? 0;
  const columns: ColumnsType<Document> = [
    {
      title: 'عملیات سند',
      key: 'type',
      sorter: (a, b) => collator.compare(documentTypeLabel(rowType(a)), documentTypeLabel(rowType(b))),
      render: (_, d) => (
        <Tag
          color={documentTypeColor(rowType(d))}
          style={{ cursor: 'pointer' }}
          onClick={() => set({ type: toggleFilter(filters.type, rowType(d) as Exclude<TypeFilter, 'all'>) })}
        >
          {documentTypeLabel(rowType(d))}
        </Tag>
      ),
    },
    {
      title: 'نوع',
      key: 'kind',
      sorter: (a, b) => collator.compare(invoiceKindLabel(a.invoice_kind), invoiceKindLabel(b.invoice_kind)),
      render: (_, d) => (
        <Tag
          color={invoiceKindColor(d.invoice_kind)}
          style={{ cursor: 'pointer' }}
          onClick={() => set({ kind: toggleFilter(filters.kind, d.invoice_kind as Exclude<KindFilter, 'all'>) })}
        >
          {invoiceKindLabel(d.invoice_kind)}
        </Tag>
      ),
    },
    {
      title: 'وضعیت پرداخت',
      key: 'pstatus',
      sorter: (a, b) => collator.compare(paymentStatusLabel(a.payment_status), paymentStatusLabel(b.payment_status)),
      render: (_, d) =>
        isProforma(d) ? (
          '—'
        ) : (
          <Tag color={paymentStatusColor(d.payment_status)}>{paymentStatusLabel(d.payment_status)}</Tag>
        ),
    },
    {
      title: 'شماره',
      key: 'number',
      sorter: (a, b) => numeric.compare(a.invoice_number || String(a.id), b.invoice_number || String(b.id)),
      render: (_, d) => (d.invoice_number ? <bdi dir="ltr">{d.invoice_number}</bdi> : toPersianDigits(d.id)),
    },
    {
      title: 'طرف حساب',
      key: 'contact',
      className: 'document-list-wrap',
      sorter: (a, b) => collator.compare(a.contact_name ?? '', b.contact_name ?? ''),
      render: (_, d) =>
        !d.contact_name ? (
          '—'
        ) : d.contact_id ? (
          <Tooltip title={`${rowType(d) === 'sale' ? 'خریدار' : 'فروشنده'} — مشاهده ریز دریافت و پرداخت`}>
            <Link to={`/contacts/${d.contact_id}/ledger`}>{d.contact_name}</Link>
          </Tooltip>
        ) : (
          d.contact_name
        ),
    },
    {
      title: 'شرح',
      key: 'description',
      className: 'document-list-wrap',
      sorter: (a, b) => collator.compare(a.description ?? '', b.description ?? ''),
      render: (_, d) =>
        d.description ? <Tooltip title={d.description}>{truncateText(d.description, 36)}</Tooltip> : '—',
    },
    { title: 'تاریخ', key: 'date', sorter: (a, b) => time(a) - time(b), render: (_, d) => toJalali(d.date) },
    {
      title: `قابل پرداخت (${cur})`,
      key: 'payable',
      sorter: (a, b) => a.payable_amount - b.payable_amount,
      render: (_, d) => amount(d.payable_amount, d),
    },
    ...(columnsShown?.discount
      ? [
          {
            title: `تخفیف (${cur})`,
            key: 'discount',
            sorter: (a: Document, b: Document) => a.discount_value - b.discount_value,
            render: (_: unknown, d: Document) => amount(d.discount_value, d),
          },
        ]
      : []),
    ...(columnsShown?.tax
      ? [
          {
            title: `مالیات (${cur})`,
            key: 'tax',
            sorter: (a: Document, b: Document) => a.tax_value - b.tax_value,
            render: (_: unknown, d: Document) => amount(d.tax_value, d),
          },
        ]
      : []),
    ...(columnsShown?.profit
      ? [
          {
            title: `سود (${cur})`,
            key: 'profit',
            sorter: (a: Document, b: Document) => a.profit_amount - b.profit_amount,
            render: (_: unknown, d: Document) => (
              <span style={{ color: d.profit_amount < 0 ? '#cf1322' : '#389e0d' }}>{amount(d.profit_amount, d)}</span>
            ),
          },
        ]
      : []),
    {
      title: `پرداخت شده (${cur})`,
      key: 'paid',
      sorter: (a, b) => a.paid_amount - b.paid_amount,
      render: (_, d) =>
        d.paid_amount > 0 ? (
          <span style={{ color: '#389e0d' }}>{amount(d.paid_amount, d)}</span>
        ) : (
          <span style={{ color: '#8c8c8c' }}>—</span>
        ),
    },
    {
      title: `باقیمانده (${cur})`,
      key: 'remaining',
      sorter: (a, b) => a.remaining_amount - b.remaining_amount,
      render: (_, d) => {
        const r = remainingOfRow(d);
        return r === 0 ? (
          <span style={{ color: '#389e0d' }}>تسویه</span>
        ) : (
          <span style={{ color: '#cf1322' }}>{amount(r, d)}</span>
        );
      },
    },
    {
      title: 'وضعیت',
      key: 'state',
      render: (_, d) =>
        remainingOfRow(d) === 0 ? (
          <Tag color="green">تسویه</Tag>
        ) : d.paid_amount > 0 ? (
          <Tag color="gold">جزئی</Tag>
        ) : (
          <Tag color="red">پرداخت‌نشده</Tag>
        ),
    },
    {
      title: 'اقساط',
      key: 'installments',
      render: (_, d) =>
        (d.installment_count ?? 0) >= 2 ? (
          <a onClick={() => setDetail({ id: d.id, tab: 'installments' })}>{formatNumber(d.installment_count)} قسط</a>
        ) : null,
    },
    {
      title: 'عملیات',
      key: 'actions',
      fixed: 'right',
      render: (_, d) => (
        <Space size={0}>
          <Button type="link" size="small" onClick={() => setDetail({ id: d.id, tab: 'items' })}>
            جزئیات
          </Button>
          <Button type="link" size="small" onClick={() => openPrint(d.id)}>
            چاپ
          </Button>
          <Button type="link" size="small" onClick={() => setEditing(d.id)}>
            ویرایش
          </Button>
          <Popconfirm title="حذف فاکتور؟" okText="بله" cancelText="خیر" onConfirm={() => remove(d.id)}>
            <Button type="link" size="small" danger>
              حذف
            </Button>
          </Popconfirm>
        </Space>
      ),
    },
  ];

  if (denied) return <NoAccessState />;
  return (
    <div className="document-list">
      <Space wrap style={{ marginBottom: 12 }}>
        <Input.Search
          allowClear
          placeholder="جستجو"
          value={filters.search}
          onChange={(e) => set({ search: e.target.value })}
          style={{ width: 220 }}
        />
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
          placeholder="از تاریخ"
          value={filters.from}
          onChange={(v) => set({ from: v ? v.toDate() : null })}
          style={{ width: 140 }}
        />
        <JalaliDatePicker
          placeholder="تا تاریخ"
          value={filters.to}
          onChange={(v) => set({ to: v ? v.toDate() : null })}
          style={{ width: 140 }}
        />
        {anyFilter && <Button onClick={() => setFilters(EMPTY_FILTERS)}>پاک کردن فیلترها</Button>}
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
      <Table<Document>
        rowKey="id"
        size="small"
        dataSource={shown}
        columns={columns}
        scroll={{ x: true }}
        tableLayout="auto"
        showSorterTooltip={{ title: 'مرتب‌سازی' }}
        rowClassName={(d) => (d.id === highlight ? 'global-search-highlight-row' : '')}
        pagination={{
          pageSize,
          showSizeChanger: true,
          onShowSizeChange: (_, size) => {
            setPageSize(size);
            localStorage.setItem(PAGE_SIZE_KEY, String(size));
          },
        }}
        summary={() => (
          <Table.Summary fixed>
            <Table.Summary.Row>
              <Table.Summary.Cell index={0} colSpan={columns.length}>
                <Space size="large" wrap className="document-list-totals">
                  {(totals.byType.length ? totals.byType : [{ type: '', label: '', total: 0, remaining: 0 }]).map(
                    (t) => {
                      // With one type shown the plain words suffice; with several each
                      // pair names its type.
                      const of = totals.byType.length > 1 ? ` ${t.label}` : '';
                      return (
                        <Space key={t.type} size="middle" data-type={t.type || undefined}>
                          <span>
                            جمع{of}: {formatMoney(t.total, cur, totals.precision)}
                          </span>
                          <span>
                            مانده{of}: {formatMoney(t.remaining, cur, totals.precision)}
                          </span>
                        </Space>
                      );
                    },
                  )}
                </Space>
              </Table.Summary.Cell>
            </Table.Summary.Row>
          </Table.Summary>
        )}
      />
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
