// The contact list's table: a row per contact with its money figures, the
// totals over every shown row, and the row buttons. It is drawn apart from the
// screen, so typing in the search box or opening a dialog leaves it as it was.
// Its body rows are light rows with the kit's classes (LightRows) and its tags
// plain spans with the kit's tag classes: the kit's own cells and tags made
// most of the time of a page of contacts. It scrolls sideways through our own
// box (Sideways), the row buttons' column pinned by the style sheet: the kit's
// own sideways scroll measured every column and forced a layout of the whole
// table in the render that brought a newly read list, and again with each
// change of its rows.
import { FileExcelOutlined, PLAIN_SVGS, SafetyCertificateOutlined } from '../../components/icons';
import Popconfirm from '../../components/Popconfirm';
import Pagination from 'antd/es/pagination';
import Table from 'antd/es/table';
import type { ColumnsType, TableProps } from 'antd/es/table';
import { memo, useCallback, useMemo, type HTMLAttributes } from 'react';
import { namedFilterIcon } from '../../components/FilterIcon';
import { KitStyleWarmer } from '../../components/KitStyleWarmer';
import { LIGHT_BODY, LIGHT_ROWS_CLASS, LightRows, useSortedColumn } from '../../components/LightRows';
import { tableLoading } from '../../components/tableLoading';
import { PastelRowButton } from '../../components/PastelIconButton';
import { SharedPopups, TIP_ATTRIBUTE, TIP_PART_ATTRIBUTE, useSharedPopups } from '../../components/SharedPopups';
import { Sideways } from '../../components/Sideways';
import { ToneTag, useToneTags } from '../../components/ToneTag';
import { normalizePhone } from '../../formatting/digits';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { normalizeTags } from '../../widgets/contacts/contactTags';
import type { WizardMode } from '../../widgets/money/paymentWizardLogic';
import { contactTotals, type ContactRow, type MoneyField } from './contactsLogic';

const collator = new Intl.Collator('fa');
const phoneCollator = new Intl.Collator('fa', { numeric: true });

const MONEY_COLUMNS: { field: MoneyField; label: string; color: string }[] = [
  { field: '_purchaseTotal', label: 'جمع خرید', color: '#1677ff' },
  { field: '_debtTotal', label: 'بدهی', color: '#cf1322' },
  { field: '_creditTotal', label: 'طلب', color: '#13c2c2' },
  { field: '_manualReceipt', label: 'دریافت از طرف‌حساب', color: '#52c41a' },
  { field: '_manualPayment', label: 'پرداخت به طرف‌حساب', color: '#fa8c16' },
  { field: '_installmentDebt', label: 'اقساط', color: '#722ed1' },
];

// Cell styles made once: every money cell of every row shares its column's.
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
      <SafetyCertificateOutlined style={CHEQUE_ICON} label="دارای چک" />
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
      icon={PLAIN_SVGS.delete}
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

export type ContactRowActions = {
  exportInvoices: (row: ContactRow) => void;
  openWizard: (row: ContactRow, mode: WizardMode) => void;
  remove: (row: ContactRow) => void;
  edit: (id: number) => void;
  openLedger: (id: number) => void;
};

type ContactTableProps = {
  shown: ContactRow[];
  /**
   * How many rows of the page to draw while a newly read list is on its way
   * to its first paint (useHeadCount), or null for all of them with the
   * totals and the pager.
   */
  head: number | null;
  /** Hears whether the header orders or narrows the rows (a sort or the cheque filter). */
  onOrdered?: (ordered: boolean) => void;
  loading: boolean;
  highlight: number | null;
  page: number;
  pageSize: number;
  currencyLabel: string;
  precision: number;
  exportingId: number | null;
  actions: ContactRowActions;
  onPageChange: (page: number, size: number) => void;
};

// The table alone, so that a render of the screen for the search box or a
// dialog leaves the rows, the columns and the totals as they were.
export const ContactTable = memo(function ContactTable({
  shown,
  head,
  onOrdered,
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
  const money = useCallback((v: number) => (v ? formatMoney(v, '', precision) : '—'), [precision]);
  const tones = useToneTags();
  const tone = tones.tag;

  const columns = useMemo(
    () =>
      withSortTips([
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
          key: 'name',
          dataIndex: 'name',
          width: 180,
          // bold by the style sheet, as a <b> around the name made one more element a row
          className: 'contact-list-wrap contact-list-name',
          sorter: (a, b) => collator.compare(a.name, b.name),
        },
        {
          title: 'برچسب‌ها',
          key: 'tags',
          className: 'contact-list-wrap contact-list-tags',
          render: (_v, r) => {
            const list = normalizeTags(r.tags);
            return list.length ? list.map((t) => tone('geekblue', t, t)) : '—';
          },
        },
        {
          title: 'تلفن / نمابر',
          key: 'phone_fax',
          dataIndex: 'phone_fax',
          className: 'contact-list-phone',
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
          key: '_docCount',
          dataIndex: '_docCount',
          align: 'center',
          sorter: (a, b) => a._docCount - b._docCount,
          render: (v: number) => (v > 0 ? tone('blue', formatNumber(v)) : '—'),
        },
        ...MONEY_COLUMNS.map((c) => ({
          title: `${c.label} (${currencyLabel})`,
          key: c.field,
          dataIndex: c.field,
          sorter: (a: ContactRow, b: ContactRow) => a[c.field] - b[c.field],
          // a figure takes its colour from a span; the rest is plain text, kept on
          // one line by the row's cells
          render: (v: number) => (v > 0 ? <span style={MONEY_STYLES[c.field]}>{money(v)}</span> : money(v)),
        })),
        {
          title: 'چک',
          key: '_hasCheque',
          dataIndex: '_hasCheque',
          align: 'center',
          filters: [
            { text: 'دارد', value: true },
            { text: 'ندارد', value: false },
          ],
          filterIcon: namedFilterIcon,
          onFilter: (value, r) => r._hasCheque === value,
          sorter: (a, b) => Number(a._hasCheque) - Number(b._hasCheque),
          render: (v: boolean) => (v ? <ChequeMark /> : '—'),
        },
        {
          title: 'عملیات',
          key: 'actions',
          width: 225,
          // The list narrows to its window before it scrolls sideways (names
          // and tags wrap, phones and figures stay whole), so that at the
          // starting scroll position no column lies under this pinned one.
          fixed: 'end',
          render: (_v, r) => (
            <div className="contact-row-actions" style={ROW_ACTIONS}>
              <PastelRowButton
                variant="green"
                title="خروجی اکسل فاکتورها و ریز اقلام"
                icon={PLAIN_SVGS.fileExcel}
                loading={exportingId === r.id}
                disabled={exportingId !== null && exportingId !== r.id}
                onClick={() => actions.exportInvoices(r)}
              />
              <PastelRowButton
                variant="edit"
                title="دریافت از طرف‌حساب"
                icon={PLAIN_SVGS.dollar}
                onClick={() => actions.openWizard(r, 'receive')}
              />
              <PastelRowButton
                variant="orange"
                title="پرداخت به طرف‌حساب"
                icon={PLAIN_SVGS.wallet}
                onClick={() => actions.openWizard(r, 'pay')}
              />
              <PastelRowButton
                variant="blue"
                title="حساب و تراکنش‌ها"
                icon={PLAIN_SVGS.read}
                onClick={() => actions.openLedger(r.id)}
              />
              <PastelRowButton
                variant="blue"
                title="ویرایش"
                icon={PLAIN_SVGS.edit}
                onClick={() => actions.edit(r.id)}
              />
              <DeleteButton onConfirm={() => actions.remove(r)} />
            </div>
          ),
        },
      ]),
    [page, pageSize, currencyLabel, money, exportingId, actions, tone],
  );
  const [sortedKey, onSorted] = useSortedColumn<ContactRow>();
  const onChange = useCallback<NonNullable<TableProps<ContactRow>['onChange']>>(
    (p, filters, sorter) => {
      onSorted(p, filters, sorter);
      const sorted = (Array.isArray(sorter) ? sorter : [sorter]).some((s) => s.order);
      onOrdered?.(sorted || Object.values(filters).some((f) => f !== null && f.length > 0));
    },
    [onSorted, onOrdered],
  );

  const rowClassName = useCallback(
    (r: ContactRow) => (r.id === highlight ? 'global-search-highlight-row' : ''),
    [highlight],
  );
  // While only the head is drawn, the kit still pages the rows but draws no
  // pager: one drawn unseen cost the first paint its render and its styles.
  const pagerDrawn = head === null;
  const pagination = useMemo(
    () => ({
      current: page,
      pageSize,
      showSizeChanger: true,
      placement: pagerDrawn ? undefined : NO_PAGER,
      onChange: onPageChange,
      showTotal: (total: number) => (
        <span className="contact-count">{`تعداد طرف‌حساب‌ها: ${formatNumber(shown.length)} — مجموع ${formatNumber(total)} رکورد`}</span>
      ),
    }),
    [page, pageSize, pagerDrawn, onPageChange, shown.length],
  );
  // The totals are worked out for the render that draws them, the one after
  // the head of a newly read list is on screen.
  const drawsTotals = head === null;
  const totals = useMemo(() => (drawsTotals ? contactTotals(shown) : null), [drawsTotals, shown]);
  const summary = useMemo(
    () =>
      totals &&
      (() => (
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
      )),
    [money, totals],
  );

  return (
    <SharedPopups>
      {tones.styles}
      <Sideways>
        <LightRows columns={columns} sortedKey={sortedKey} rowClassName={rowClassName} head={head}>
          <Table<ContactRow>
            className={LIGHT_ROWS_CLASS}
            rowKey="id"
            size="small"
            {...tableLoading(loading, shown.length)}
            dataSource={shown}
            columns={columns}
            components={LIGHT_BODY}
            showSorterTooltip={false}
            pagination={pagination}
            summary={summary ?? undefined}
            onChange={onChange}
          />
        </LightRows>
      </Sideways>
      {/* a row's tags, buttons and the pager under the rows, until the first rows
          are painted: gone in the same render as the rows came, the pager's and
          the tags' styles were dropped and made again */}
      <KitStyleWarmer active={shown.length === 0 || head !== null}>{WARMED}</KitStyleWarmer>
    </SharedPopups>
  );
});

// What the warmer draws, made once: the same elements are not drawn again
// with each render of the table while it stays.
const WARMED = (
  <>
    <ToneTag color="geekblue">—</ToneTag>
    <PastelRowButton variant="green" title="" icon={<FileExcelOutlined />} loading />
    <Pagination size="small" total={1} showSizeChanger />
  </>
);

// The kit's placement that pages the rows without drawing a pager.
const NO_PAGER: ['none'] = ['none'];
// A sortable header's tooltip is the table's shared one, over the same sort
// title the kit's own would stand over: the kit's tooltip in each of the ten
// sortable headers was drawn again with every render of the table, the
// renders that bring a newly read list and measure its columns among them.
// The kit adds its sorting to what this answers, so each cell takes its own.
const sortTipCell = (): HTMLAttributes<HTMLElement> =>
  ({ [TIP_ATTRIBUTE]: 'مرتب‌سازی', [TIP_PART_ATTRIBUTE]: '.ant-table-column-sorters' }) as HTMLAttributes<HTMLElement>;
function withSortTips(columns: ColumnsType<ContactRow>): ColumnsType<ContactRow> {
  return columns.map((c) => (c.sorter ? { ...c, onHeaderCell: sortTipCell } : c));
}
