// The contacts screen: each contact's money position, tag filter and search,
// totals over every shown row, import from a workbook, the debtors report,
// a per-contact invoices workbook and the way into each contact's ledger.
import {
  DeleteOutlined,
  DollarOutlined,
  EditOutlined,
  FileExcelOutlined,
  ReadOutlined,
  SafetyCertificateOutlined,
  WalletOutlined,
} from '@ant-design/icons';
import App from 'antd/es/app';
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Popconfirm from 'antd/es/popconfirm';
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import { memo, startTransition, useCallback, useEffect, useMemo, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { PrintPreviewModal } from '../../output/PrintPreviewModal';
import { getReceivables } from '../../services/receivables';
import type { ReceivableItem } from '../../services/receivables';
import type { ContactSummary } from '../../services/contacts';
import { DocHelpLink } from '../../components/DocHelpLink';
import { PastelRowButton } from '../../components/PastelIconButton';
import { SharedPopups, TIP_ATTRIBUTE, useSharedPopups } from '../../components/SharedPopups';
import { ToneTag } from '../../components/ToneTag';
import { DEFAULT_CURRENCY_LABEL } from '../../formatting/constants';
import { normalizePhone } from '../../formatting/digits';
import { errorText } from '../../formatting/errorText';
import { formatMoney, formatNumber, warmNumberFormats } from '../../formatting/numberFormat';
import { HELP_SLUGS } from '../../components/help';
import { latestOnly, STALE } from '../../transport/latestOnly';
import { useContactStore, useTagStore } from '../../stores/contactStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { ContactForm } from './ContactForm';
import { useContactImport } from './ContactImport';
import { collectTagNames, normalizeTags } from '../../widgets/contacts/contactTags';
import {
  buildDebtorsDetailedReport,
  buildDebtorsReport,
  contactRows,
  contactTotals,
  filterContactRows,
  groupDebtors,
  prepareContactSearch,
  PAGE_SIZE_KEY,
  readPageSize,
  type ContactRow,
  type DebtorsKind,
  type MoneyField,
} from './contactsLogic';
import { exportContactInvoicesWorkbook } from '../../widgets/documents/documentExport';
import { useContactMoneyWizard } from '../../widgets/money/useContactMoneyWizard';
import type { WizardMode } from '../../widgets/money/paymentWizardLogic';
import { NoAccessState } from '../../components/NoAccessState';

const collator = new Intl.Collator('fa');
const phoneCollator = new Intl.Collator('fa', { numeric: true });

const MONEY_COLUMNS: { field: MoneyField; label: string; color: string }[] = [
  { field: '_purchaseTotal', label: 'جمع خرید', color: '#1677ff' },
  { field: '_debtTotal', label: 'بدهی', color: '#cf1322' },
  { field: '_creditTotal', label: 'طلب', color: '#13c2c2' },
  { field: '_manualReceipt', label: 'دریافت از طرفحساب', color: '#52c41a' },
  { field: '_manualPayment', label: 'پرداخت به طرفحساب', color: '#fa8c16' },
  { field: '_installmentDebt', label: 'اقساط', color: '#722ed1' },
];

// Cell styles made once: every money cell of every row shares its column's.
const NOWRAP = { whiteSpace: 'nowrap' } as const;
const MONEY_STYLES = Object.fromEntries(
  MONEY_COLUMNS.map((c) => [c.field, { whiteSpace: 'nowrap', color: c.color }]),
) as Record<MoneyField, { whiteSpace: 'nowrap'; color: string }>;
const ROW_ACTIONS = { display: 'inline-flex', alignItems: 'center', gap: 4, flexWrap: 'nowrap' } as const;
const CHEQUE_ICON = { color: '#1677ff' } as const;

// The cheque mark and the row buttons name their tooltips for the table's
// shared one (SharedPopups), and the delete button asks through its shared
// confirmation: a page of rows then mounts no tooltip or confirmation at all.
function ChequeMark() {
  return (
    <span {...{ [TIP_ATTRIBUTE]: 'دارای چک' }}>
      <SafetyCertificateOutlined style={CHEQUE_ICON} aria-label="دارای چک" />
    </span>
  );
}

const DELETE_CONFIRM = {
  title: 'آیا از حذف این شخص اطمینان دارید؟',
  description: 'این عملیات قابل بازگشت نیست',
  okText: 'بله',
  cancelText: 'خیر',
};

function DeleteButton({ onConfirm }: { onConfirm: () => void }) {
  const shared = useSharedPopups();
  const button = (
    <PastelRowButton
      variant="delete"
      title="حذف"
      icon={<DeleteOutlined />}
      onClick={shared ? (e) => shared.confirm(e.currentTarget, { ...DELETE_CONFIRM, onConfirm }) : undefined}
    />
  );
  return shared ? (
    button
  ) : (
    <Popconfirm {...DELETE_CONFIRM} onConfirm={onConfirm}>
      {button}
    </Popconfirm>
  );
}

type Summaries = Record<string, ContactSummary>;
const loadSummaries = latestOnly(() => useContactStore.getState().getContactSummaries());

function initialPageSize(): number {
  const { size, rewrite } = readPageSize(localStorage.getItem(PAGE_SIZE_KEY));
  if (rewrite) localStorage.setItem(PAGE_SIZE_KEY, String(size));
  return size;
}

type RowActions = {
  exportInvoices: (row: ContactRow) => void;
  openWizard: (row: ContactRow, mode: WizardMode) => void;
  remove: (row: ContactRow) => void;
  edit: (id: number) => void;
  openLedger: (id: number) => void;
};

type ContactTableProps = {
  shown: ContactRow[];
  loading: boolean;
  highlight: number | null;
  page: number;
  pageSize: number;
  currencyLabel: string;
  precision: number;
  exportingId: number | null;
  actions: RowActions;
  onPageChange: (page: number, size: number) => void;
};

// The table alone, so that a render of the screen for the search box or a
// dialog leaves the rows, the columns and the totals as they were.
const ContactTable = memo(function ContactTable({
  shown,
  loading,
  highlight,
  page,
  pageSize,
  currencyLabel,
  precision,
  exportingId,
  actions,
  onPageChange,
}: ContactTableProps) {
  const totals = useMemo(() => contactTotals(shown), [shown]);
  const money = useCallback((v: number) => (v ? formatMoney(v, '', precision) : '—'), [precision]);

  const columns = useMemo<ColumnsType<ContactRow>>(
    () => [
      {
        title: 'ردیف',
        key: 'index',
        width: 50,
        align: 'center',
        render: (_v, _r, i) => formatNumber((page - 1) * pageSize + i + 1),
      },
      // wide enough for a usual name on one line: left to share, it got a tenth
      // of the table and broke most names over three lines
      {
        title: 'نام',
        dataIndex: 'name',
        width: 200,
        sorter: (a, b) => collator.compare(a.name, b.name),
        render: (v: string) => <b>{v}</b>,
      },
      {
        title: 'برچسبها',
        key: 'tags',
        width: 180,
        render: (_v, r) => {
          const list = normalizeTags(r.tags);
          return list.length
            ? list.map((t) => (
                <ToneTag key={t} color="geekblue">
                  {t}
                </ToneTag>
              ))
            : '—';
        },
      },
      {
        title: 'تلفن / نمابر',
        dataIndex: 'phone_fax',
        align: 'center',
        sorter: (a, b) =>
          phoneCollator.compare(
            normalizePhone(a.phone_fax) || (a.phone_fax ?? ''),
            normalizePhone(b.phone_fax) || (b.phone_fax ?? ''),
          ),
        render: (v: string | null) =>
          v ? (
            <span className="phone-ltr" dir="ltr">
              {normalizePhone(v)}
            </span>
          ) : (
            '—'
          ),
      },
      {
        title: 'تعداد فاکتور',
        dataIndex: '_docCount',
        align: 'center',
        sorter: (a, b) => a._docCount - b._docCount,
        render: (v: number) => (v > 0 ? <ToneTag color="blue">{formatNumber(v)}</ToneTag> : '—'),
      },
      ...MONEY_COLUMNS.map((c) => ({
        title: `${c.label} (${currencyLabel})`,
        dataIndex: c.field,
        sorter: (a: ContactRow, b: ContactRow) => a[c.field] - b[c.field],
        render: (v: number) => <span style={v > 0 ? MONEY_STYLES[c.field] : NOWRAP}>{money(v)}</span>,
      })),
      {
        title: 'چک',
        dataIndex: '_hasCheque',
        align: 'center',
        filters: [
          { text: 'دارد', value: true },
          { text: 'ندارد', value: false },
        ],
        onFilter: (value, r) => r._hasCheque === value,
        sorter: (a, b) => Number(a._hasCheque) - Number(b._hasCheque),
        render: (v: boolean) => (v ? <ChequeMark /> : '—'),
      },
      {
        title: 'عملیات',
        key: 'actions',
        width: 225,
        fixed: 'end',
        render: (_v, r) => (
          <div className="contact-row-actions" style={ROW_ACTIONS}>
            <PastelRowButton
              variant="green"
              title="خروجی اکسل فاکتورها و ریز اقلام"
              icon={<FileExcelOutlined />}
              loading={exportingId === r.id}
              disabled={exportingId !== null && exportingId !== r.id}
              onClick={() => actions.exportInvoices(r)}
            />
            <PastelRowButton
              variant="edit"
              title="دریافت از طرفحساب"
              icon={<DollarOutlined />}
              onClick={() => actions.openWizard(r, 'receive')}
            />
            <PastelRowButton
              variant="orange"
              title="پرداخت به طرفحساب"
              icon={<WalletOutlined />}
              onClick={() => actions.openWizard(r, 'pay')}
            />
            <PastelRowButton
              variant="blue"
              title="حساب و تراکنشها"
              icon={<ReadOutlined />}
              onClick={() => actions.openLedger(r.id)}
            />
            <PastelRowButton variant="blue" title="ویرایش" icon={<EditOutlined />} onClick={() => actions.edit(r.id)} />
            <DeleteButton onConfirm={() => actions.remove(r)} />
          </div>
        ),
      },
    ],
    [page, pageSize, currencyLabel, money, exportingId, actions],
  );

  const rowClassName = useCallback(
    (r: ContactRow) => (r.id === highlight ? 'global-search-highlight-row' : ''),
    [highlight],
  );
  const pagination = useMemo(
    () => ({
      current: page,
      pageSize,
      showSizeChanger: true,
      onChange: onPageChange,
      showTotal: (total: number) => (
        <span className="contact-count">{`تعداد طرفحسابها: ${formatNumber(shown.length)} — مجموع ${formatNumber(total)} رکورد`}</span>
      ),
    }),
    [page, pageSize, onPageChange, shown.length],
  );
  const summary = useCallback(
    () => (
      <Table.Summary>
        <Table.Summary.Row className="contact-totals" style={{ fontWeight: 700 }}>
          <Table.Summary.Cell index={0} colSpan={4}>
            جمع کل
          </Table.Summary.Cell>
          <Table.Summary.Cell index={4} />
          {MONEY_COLUMNS.map((c, i) => (
            <Table.Summary.Cell key={c.field} index={5 + i}>
              <span style={MONEY_STYLES[c.field]}>{money(totals[c.field])}</span>
            </Table.Summary.Cell>
          ))}
          <Table.Summary.Cell index={11} colSpan={2} />
        </Table.Summary.Row>
      </Table.Summary>
    ),
    [money, totals],
  );

  return (
    <SharedPopups>
      <Table<ContactRow>
        rowKey="id"
        size="small"
        loading={loading}
        dataSource={shown}
        columns={columns}
        scroll={TABLE_SCROLL}
        showSorterTooltip={SORTER_TOOLTIP}
        rowClassName={rowClassName}
        pagination={pagination}
        summary={summary}
      />
    </SharedPopups>
  );
});

const TABLE_SCROLL = { x: 1410 };
const SORTER_TOOLTIP = { title: 'مرتبسازی' };

// The search box keeps what is typed and paints it at once; the screen hears
// of it as a transition, so filtering and the table never hold up a key. It
// starts from `initial`; a text set from outside (the shell's global search)
// gives it a new key and so a fresh start.
function SearchBox({ initial, onChange }: { initial: string; onChange: (text: string) => void }) {
  const [text, setText] = useState(initial);
  return (
    <Input.Search
      allowClear
      placeholder="جستجو"
      aria-label="جستجو"
      value={text}
      onChange={(e) => {
        const next = e.target.value;
        setText(next);
        startTransition(() => onChange(next));
      }}
      style={{ width: 220 }}
    />
  );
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

export function ContactList() {
  const denied = useContactStore((s) => s.denied);
  const { message } = App.useApp();
  const navigate = useNavigate();
  const location = useLocation();
  const contacts = useContactStore((s) => s.contacts);
  const tags = useTagStore((s) => s.tags);
  const currencyLabel = useSettingsStore((s) => s.currencyLabel) || DEFAULT_CURRENCY_LABEL;
  const precision = useSettingsStore((s) => (Number(s.currencyPrecision) === 2 ? 2 : 0));
  const [summaries, setSummaries] = useState<Summaries>({});
  const [summariesLoading, setSummariesLoading] = useState(false);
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
    }
  }, []);

  useEffect(() => {
    warmNumberFormats();
    void useContactStore
      .getState()
      .fetchContacts()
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

  const rows = useMemo(() => contactRows(contacts, summaries), [contacts, summaries]);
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
  const tagNames = useMemo(() => collectTagNames(contacts, tags), [contacts, tags]);
  const tagOptions = useMemo(() => tagNames.map((t) => ({ value: t, label: t })), [tagNames]);

  const importer = useContactImport({ onImported: () => void reloadSummaries() });

  const wizard = useContactMoneyWizard(() => reloadSummaries());
  const openWizardFor = wizard.open;
  const openWizard = useCallback(
    (row: ContactRow, mode: WizardMode) =>
      openWizardFor({
        mode,
        contactId: row.id,
        contactName: row.name,
        netBalance: summaries[String(row.id)]?.net_balance ?? 0,
      }),
    [openWizardFor, summaries],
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

  const actions = useMemo<RowActions>(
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

  const openDebtors = async () => {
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
  };
  const debtorsHtml = useMemo(() => {
    if (!debtors) return '';
    try {
      const groups = groupDebtors(debtors, contacts);
      return debtorsKind === 'aggregate'
        ? buildDebtorsReport(groups, currencyLabel)
        : buildDebtorsDetailedReport(groups, currencyLabel);
    } catch (error) {
      message.error(errorText(error) || 'خطا در ساخت پیشنمایش گزارش');
      return '';
    }
  }, [debtors, debtorsKind, contacts, currencyLabel, message]);

  if (denied) return <NoAccessState />;
  return (
    <div className="contact-list">
      <div className="contact-toolbar" style={{ display: 'flex', gap: 8, flexWrap: 'wrap', marginBottom: 12 }}>
        <SearchBox key={searchKey} initial={search} onChange={setSearch} />
        <Select
          mode="multiple"
          allowClear
          aria-label="فیلتر برچسب"
          placeholder="فیلتر برچسب"
          value={chosenTags}
          onChange={setChosenTags}
          options={tagOptions}
          style={{ minWidth: 180 }}
        />
        <Space style={{ marginInlineStart: 'auto' }} wrap>
          <Button onClick={importer.openGuide}>ورود از اکسل</Button>
          <Button danger loading={debtorsLoading} onClick={() => void openDebtors()}>
            لیست بدهکاران
          </Button>
          <Button type="primary" onClick={() => setEditing({})}>
            شخص جدید
          </Button>
          <DocHelpLink slug={HELP_SLUGS.contacts} label="راهنمای اشخاص" iconOnly />
        </Space>
      </div>
      <ContactTable
        shown={shown}
        loading={summariesLoading}
        highlight={highlight}
        page={page}
        pageSize={pageSize}
        currencyLabel={currencyLabel}
        precision={precision}
        exportingId={exportingId}
        actions={actions}
        onPageChange={changePage}
      />
      <Modal
        open={editing !== null}
        title={editing?.id ? `ویرایش شخص شماره ${formatNumber(editing.id)}` : 'شخص جدید'}
        width={820}
        footer={null}
        maskClosable={false}
        destroyOnHidden
        onCancel={() => setEditing(null)}
        className="contact-form-dialog"
      >
        {editing ? (
          <ContactForm
            modalMode
            contactId={editing.id}
            onSuccess={() => {
              setEditing(null);
              void useContactStore
                .getState()
                .fetchContacts()
                .catch(() => undefined);
              void reloadSummaries();
            }}
            onCancel={() => setEditing(null)}
          />
        ) : null}
      </Modal>
      {importer.dialog}
      {wizard.element}
      <PrintPreviewModal
        open={debtors !== null}
        html={debtorsHtml}
        title="پیشنمایش لیست بدهکاران"
        fileName={`debtors-report-${debtorsKind}.pdf`}
        paginate
        onClose={() => setDebtors(null)}
        extra={
          <Space>
            <span>نوع گزارش</span>
            <Radio.Group
              optionType="button"
              value={debtorsKind}
              onChange={(e) => setDebtorsKind(e.target.value)}
              options={[
                { value: 'aggregate', label: 'گزارش تجمعی' },
                { value: 'detailed', label: 'گزارش مفصل' },
              ]}
            />
          </Space>
        }
      />
    </div>
  );
}

export default ContactList;
