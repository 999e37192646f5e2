// The business's general expenses and incomes: totals over all of them, a tab
// of each kind with its filters and table, the workbook and the record form.
// The state lives in useCashflowPage.
import { FileExcelOutlined, UnorderedListOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Col from 'antd/es/col';
import Input from 'antd/es/input';
import Popconfirm from '../../components/Popconfirm';
import Pagination from 'antd/es/pagination';
import Popover from 'antd/es/popover';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { TableProps } from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import Tooltip from 'antd/es/tooltip';
import { memo, startTransition, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useHeadCount } from '../../components/afterPaint';
import { DocHelpLink } from '../../components/DocHelpLink';
import { LtrRun } from '../../components/MixedText';
import { HELP_SLUGS } from '../../components/help';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { KitStyleWarmer } from '../../components/KitStyleWarmer';
import { LIGHT_BODY, LIGHT_ROWS_CLASS, LightRows } from '../../components/LightRows';
import { tableLoading } from '../../components/tableLoading';
import { NoAccessState } from '../../components/NoAccessState';
import { usePlainButtons, type PlainButtons } from '../../components/PlainButtons';
import { usePlainTags } from '../../components/PlainTag';
import { SharedPopups, TIP_ATTRIBUTE, useSharedPopups } from '../../components/SharedPopups';
import { useListTableScrollY } from '../../components/useListTableScrollY';
import { useBoxNarrowerThan } from '../../components/useBoxWidth';
import { toJalali } from '../../formatting/dates';
import { paymentMethodLabel } from '../../formatting/labels';
import { formatMoney } from '../../formatting/numberFormat';
import { useCashflowStore } from '../../stores/cashflowStore';
import { CashflowRecordForm } from './CashflowRecordForm';
import {
  descriptionLine,
  doneStatus,
  filtersSet,
  partyName,
  recordDate,
  recordNumber,
  statusLabel,
  type CashflowCategory,
  type CashflowFilters,
  type CashflowKind,
  type CashflowRecord,
} from './cashflowLogic';
import { useCashflowPage } from './useCashflowPage';

const METHOD_CHOICES = [
  { value: 'cash', label: 'نقد' },
  { value: 'card', label: 'کارت به کارت' },
  { value: 'transfer', label: 'واریز بانکی' },
  { value: 'cheque', label: 'چک' },
  { value: 'other', label: 'سایر' },
];
const STATUS_CHOICES: Record<CashflowKind, { value: string; label: string }[]> = {
  expense: [
    { value: 'paid', label: 'پرداخت شده' },
    { value: 'pending', label: 'در انتظار پرداخت' },
    { value: 'cancelled', label: 'لغو شده' },
  ],
  income: [
    { value: 'received', label: 'دریافت شده' },
    { value: 'pending', label: 'در انتظار دریافت' },
    { value: 'cancelled', label: 'لغو شده' },
  ],
};

const METHOD_OPTIONS = [{ value: 'all', label: 'همه روش‌ها' }, ...METHOD_CHOICES];
const STATUS_OPTIONS: Record<CashflowKind, { value: string; label: string }[]> = {
  expense: [{ value: 'all', label: 'همه وضعیت‌ها' }, ...STATUS_CHOICES.expense],
  income: [{ value: 'all', label: 'همه وضعیت‌ها' }, ...STATUS_CHOICES.income],
};

// The box keeps what is typed and paints it at once; the page hears of it only
// after that paint, as a transition, so filtering long lists never holds up a
// key. Of keys typed faster than the lists follow, only the last is applied.
const SearchBox = memo(function SearchBox({ onChange }: { onChange: (text: string) => void }) {
  const [text, setText] = useState('');
  const pending = useRef<{ frame: number; timer?: ReturnType<typeof setTimeout> }>(null);
  useEffect(
    () => () => {
      if (pending.current) {
        cancelAnimationFrame(pending.current.frame);
        clearTimeout(pending.current.timer);
      }
    },
    [],
  );
  return (
    <Input
      allowClear
      style={{ width: 260 }}
      aria-label="جستجو"
      placeholder="جستجو شماره، دسته، طرف حساب، شرح..."
      value={text}
      onChange={(e) => {
        const next = e.target.value;
        setText(next);
        if (pending.current) {
          cancelAnimationFrame(pending.current.frame);
          clearTimeout(pending.current.timer);
        }
        const step: { frame: number; timer?: ReturnType<typeof setTimeout> } = { frame: 0 };
        step.frame = requestAnimationFrame(() => {
          step.timer = setTimeout(() => startTransition(() => onChange(next)));
        });
        pending.current = step;
      }}
    />
  );
});

// The row's delete asks through the table's one shared confirmation, and the
// description names its whole text for the shared tooltip: a page of rows
// then mounts no confirmation or tooltip of its own, which were the larger
// part of drawing it. The row's buttons are plain ones with the kit's classes.
function DeleteButton({ title, onConfirm, buttons }: { title: string; onConfirm: () => void; buttons: PlainButtons }) {
  const shared = useSharedPopups();
  const request = { title, okText: 'بله', cancelText: 'خیر', onConfirm };
  if (shared) return buttons.link('حذف', (e) => shared.confirm(e.currentTarget, request), true);
  return <Popconfirm {...request}>{buttons.link('حذف', () => undefined, true)}</Popconfirm>;
}

function RecordList({
  records,
  kind,
  money,
}: {
  records: CashflowRecord[];
  kind: CashflowKind;
  money: (v: unknown) => string;
}) {
  if (records.length === 0) return <div>موردی یافت نشد</div>;
  return (
    <div style={{ maxWidth: 380, maxHeight: 360, overflow: 'auto' }}>
      {records.map((r) => (
        <div key={r.id} style={{ display: 'flex', gap: 8, padding: '4px 0', borderBottom: '1px solid #f0f0f0' }}>
          <div style={{ flex: 1 }}>
            <div>{`#${recordNumber(r, kind) || '—'} — ${partyName(r, kind) || '—'}`}</div>
            <div
              style={{ fontSize: 12, color: '#888' }}
            >{`${r.category_name ?? ''} • ${toJalali(recordDate(r, kind))}`}</div>
          </div>
          <b>{money(r.total_amount)}</b>
        </div>
      ))}
    </div>
  );
}

type RecordColumns = NonNullable<TableProps<CashflowRecord>['columns']>;

// The table alone, drawn again only when what it shows changes: the page's
// renders for a key typed or a dialog leave its rows as they were. Its body
// rows are light rows with the kit's classes (LightRows) and their status a
// plain tag: the kit's cells and tags made most of the work of a page. Of a
// newly read list, the rows in view are drawn first, and the rest of the page
// and the pager under it from the frame after.
type RecordTableProps = {
  rows: CashflowRecord[];
  list: CashflowRecord[];
  tab: CashflowKind;
  loading: boolean;
  columns: RecordColumns;
  paging: { current: number; pageSize: number };
  setPaging: (paging: { current: number; pageSize: number }) => void;
};

const RecordTable = memo(function RecordTable({
  rows,
  list,
  tab,
  loading,
  columns,
  scrollY,
  paging,
  setPaging,
}: RecordTableProps & { scrollY: number | undefined }) {
  const pageRows = useMemo(
    () => rows.slice((paging.current - 1) * paging.pageSize, paging.current * paging.pageSize),
    [rows, paging],
  );
  const head = useHeadCount(list, scrollY, pageRows.length > 0);
  const scroll = useMemo(() => ({ x: true as const, y: scrollY }), [scrollY]);
  // While only the head is drawn, the kit still pages the rows but draws no
  // pager: one drawn unseen cost the first paint its render and its styles.
  const pagerDrawn = head === null;
  const pagination = useMemo(
    () => ({
      current: paging.current,
      pageSize: paging.pageSize,
      total: rows.length,
      showSizeChanger: true,
      placement: pagerDrawn ? undefined : NO_PAGER,
      onChange: (current: number, pageSize: number) => setPaging({ current, pageSize }),
    }),
    [paging, rows.length, setPaging, pagerDrawn],
  );
  return (
    <LightRows columns={columns} sortedKey={null} head={head}>
      <Table<CashflowRecord>
        className={`cashflow-table ${LIGHT_ROWS_CLASS}`}
        size="small"
        rowKey="id"
        {...tableLoading(loading, rows.length, tab === 'expense' ? EMPTY_EXPENSES : EMPTY_INCOMES)}
        dataSource={pageRows}
        columns={columns}
        components={LIGHT_BODY}
        scroll={scroll}
        pagination={pagination}
      />
    </LightRows>
  );
});
// The kit's placement that pages the rows without drawing a pager.
const NO_PAGER: ['none'] = ['none'];
// The table's box: the table's height follows the room the box has, and the
// box's own state, so that the height found once the rows are in redraws the
// table alone and not the page's filters around it.
const RecordTableBox = memo(function RecordTableBox({
  onBox,
  ...table
}: RecordTableProps & { onBox: (box: HTMLDivElement | null) => void }) {
  const { wrapperRef, scrollY } = useListTableScrollY(0, table.tab);
  const ref = useCallback(
    (box: HTMLDivElement | null) => {
      wrapperRef(box);
      onBox(box);
    },
    [wrapperRef, onBox],
  );
  return (
    <div ref={ref}>
      <SharedPopups>
        <RecordTable {...table} scrollY={scrollY} />
      </SharedPopups>
      <KitStyleWarmer active={table.loading}>
        <Space size={4}>
          <Button size="small" type="link" />
          <Button size="small" type="link" danger />
        </Space>
        <Pagination size="small" total={1} showSizeChanger />
      </KitStyleWarmer>
    </div>
  );
});

type Patch = (patch: Partial<CashflowFilters>) => void;

// The filters, each drawn again only when what it shows changes: the lists
// arriving redraw the category choice with the categories that came with
// them, and leave the other choices and the date pickers as they were.
const CategoryFilter = memo(function CategoryFilter({
  value,
  categories,
  patch,
}: {
  value: number | null;
  categories: CashflowCategory[];
  patch: Patch;
}) {
  const options = useMemo(
    () => [{ value: 'all', label: 'همه دسته‌ها' }, ...categories.map((c) => ({ value: c.id, label: c.name }))],
    [categories],
  );
  return (
    <Select
      aria-label="دسته‌بندی"
      style={{ width: 160 }}
      value={value ?? 'all'}
      onChange={(v) => patch({ categoryId: v === 'all' ? null : Number(v) })}
      options={options}
    />
  );
});

const ChoiceFilters = memo(function ChoiceFilters({
  filters,
  tab,
  patch,
  clear,
}: {
  filters: CashflowFilters;
  tab: CashflowKind;
  patch: Patch;
  clear: () => void;
}) {
  return (
    <>
      <Select
        aria-label="روش پرداخت"
        style={{ width: 140 }}
        value={filters.method ?? 'all'}
        onChange={(v) => patch({ method: v === 'all' ? null : v })}
        options={METHOD_OPTIONS}
      />
      <Select
        aria-label="وضعیت"
        style={{ width: 160 }}
        value={filters.status ?? 'all'}
        onChange={(v) => patch({ status: v === 'all' ? null : v })}
        options={STATUS_OPTIONS[tab]}
      />
      <JalaliDatePicker
        aria-label="از تاریخ"
        placeholder="از تاریخ"
        style={{ width: 120 }}
        value={filters.from}
        onChange={(v) => patch({ from: v })}
      />
      <JalaliDatePicker
        aria-label="تا تاریخ"
        placeholder="تا تاریخ"
        style={{ width: 120 }}
        value={filters.to}
        onChange={(v) => patch({ to: v })}
      />
      {filtersSet(filters) ? <Button onClick={clear}>پاک کردن فیلترها</Button> : null}
    </>
  );
});

const EMPTY_EXPENSES = { emptyText: 'هزینه‌ای ثبت نشده' };
const EMPTY_INCOMES = { emptyText: 'درآمدی ثبت نشده' };

// The table's width below which its nine columns are folded into seven.
const FOLD_BELOW = 900;

function CashflowPage() {
  const page = useCashflowPage();
  const denied = useCashflowStore((s) => s.denied);
  const [tableBox, setTableBox] = useState<HTMLDivElement | null>(null);
  // Where the nine columns do not fit (a large zoom, a small window), the
  // method goes under the status and the party under the description, so
  // that the amount is seen without scrolling sideways.
  const folded = useBoxNarrowerThan(tableBox, FOLD_BELOW);
  const { money } = page;
  const { tab } = page.kind;
  const filters = page.filters.values;
  const m = (v: unknown) => formatMoney(v, money.currencyLabel, money.precision);
  // The row buttons call the page's latest handlers; the columns themselves
  // change only with what they show, so a render of the page for its layout
  // (the table's height, its width) leaves the rows' cells as they were.
  const handlers = useRef(page);
  useEffect(() => {
    handlers.current = page;
  });
  const { currencyLabel, precision } = money;
  const tags = usePlainTags();
  const buttons = usePlainButtons();
  const tagClass = tags.classOf;
  const columns = useMemo<RecordColumns>(() => {
    const cellMoney = (v: unknown) => formatMoney(v, currencyLabel, precision);
    return [
      {
        title: 'شماره',
        key: 'number',
        width: folded ? 100 : 110,
        render: (_: unknown, r: CashflowRecord) => <LtrRun text={recordNumber(r, tab)} />,
      },
      {
        title: 'تاریخ',
        key: 'date',
        width: 100,
        render: (_: unknown, r: CashflowRecord) => toJalali(recordDate(r, tab)),
      },
      { title: 'دسته', dataIndex: 'category_name', key: 'category', width: folded ? 90 : undefined },
      {
        title: 'شرح',
        key: 'description',
        width: folded ? 160 : 200,
        ellipsis: folded ? false : { showTitle: false },
        render: (_: unknown, r: CashflowRecord) => {
          const line = descriptionLine(r);
          const party = folded ? partyName(r, tab) : '';
          const whole = [r.description, r.notes].filter(Boolean).join('\n');
          return (
            <>
              {line ? <span {...{ [TIP_ATTRIBUTE]: whole }}>{line}</span> : '—'}
              {party ? <div className="cashflow-folded-party">{party}</div> : null}
            </>
          );
        },
      },
      {
        title: 'مبلغ',
        dataIndex: 'total_amount',
        key: 'amount',
        align: 'center' as const,
        render: (v: unknown) => <span style={{ whiteSpace: 'nowrap' }}>{cellMoney(v)}</span>,
      },
      ...(folded
        ? []
        : [{ title: 'روش', dataIndex: 'payment_method', key: 'method', width: 90, render: paymentMethodLabel }]),
      {
        title: 'وضعیت',
        dataIndex: 'payment_status',
        key: 'status',
        width: 120,
        render: (v: string, r: CashflowRecord) => (
          <>
            <span className={tagClass(v === doneStatus(tab) ? 'green' : v === 'pending' ? 'orange' : 'default')}>
              {statusLabel(v, tab)}
            </span>
            {folded && r.payment_method ? (
              <div className="cashflow-folded-method">{paymentMethodLabel(r.payment_method)}</div>
            ) : null}
          </>
        ),
      },
      ...(folded
        ? []
        : [
            {
              title: tab === 'expense' ? 'تامین‌کننده' : 'مشتری',
              key: 'party',
              render: (_: unknown, r: CashflowRecord) => partyName(r, tab) || '—',
            },
          ]),
      {
        title: 'عملیات',
        key: 'actions',
        width: folded ? 70 : 100,
        render: (_: unknown, r: CashflowRecord) =>
          buttons.spaced(
            [
              buttons.link('ویرایش', () => handlers.current.editor.setForm({ kind: tab, recordId: r.id })),
              <DeleteButton
                key="delete"
                buttons={buttons}
                title={tab === 'expense' ? 'این هزینه حذف شود؟' : 'این درآمد حذف شود؟'}
                onConfirm={() => handlers.current.records.remove(tab, r.id)}
              />,
            ],
            4,
            folded,
          ),
      },
    ];
  }, [folded, tab, currencyLabel, precision, tagClass, buttons]);
  const patchFilters = page.filters.patch;
  const searchFor = useCallback((search: string) => patchFilters({ search }), [patchFilters]);
  if (denied) return <NoAccessState />;
  const shown = tab === 'expense' ? page.records.shownExpenses : page.records.shownIncomes;

  return (
    <div className="cashflow-page">
      {tags.styles}
      <Row gutter={12} style={{ marginBottom: 12 }}>
        <Col xs={24} md={8}>
          <Card size="small" className="cashflow-card-expenses">
            هزینه‌ها: <b style={{ color: '#cf1322' }}>{m(page.records.totals.expenses)}</b>{' '}
            <Popover
              trigger="click"
              title="لیست هزینه‌ها"
              content={<RecordList records={page.records.expenses} kind="expense" money={m} />}
            >
              <Button size="small" type="text" icon={<UnorderedListOutlined />} aria-label="لیست هزینه‌ها" />
            </Popover>
          </Card>
        </Col>
        <Col xs={24} md={8}>
          <Card size="small" className="cashflow-card-incomes">
            درآمدها: <b style={{ color: '#52c41a' }}>{m(page.records.totals.incomes)}</b>{' '}
            <Popover
              trigger="click"
              title="لیست درآمدها"
              content={<RecordList records={page.records.incomes} kind="income" money={m} />}
            >
              <Button size="small" type="text" icon={<UnorderedListOutlined />} aria-label="لیست درآمدها" />
            </Popover>
          </Card>
        </Col>
        <Col xs={24} md={8}>
          <Card size="small" className="cashflow-card-net">
            خالص:{' '}
            <b style={{ color: page.records.totals.profit ? '#52c41a' : '#ff4d4f' }}>
              {m(page.records.totals.net)} {page.records.totals.profit ? '(سود)' : '(زیان)'}
            </b>
          </Card>
        </Col>
      </Row>
      <Card size="small">
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
          <Tabs
            activeKey={tab}
            onChange={(k) => page.kind.setTab(k as CashflowKind)}
            items={[
              { key: 'expense', label: `هزینه‌ها (${page.records.shownExpenses.length})` },
              { key: 'income', label: `درآمدها (${page.records.shownIncomes.length})` },
            ]}
            style={{ flex: 1, marginBottom: 0 }}
          />
          <Button type="primary" onClick={() => page.editor.setForm({ kind: tab, recordId: null })}>
            {tab === 'expense' ? 'هزینه جدید' : 'درآمد جدید'}
          </Button>
          <Tooltip title="خروجی اکسل">
            <Button
              icon={<FileExcelOutlined />}
              loading={page.output.exporting}
              aria-label="خروجی اکسل"
              onClick={() => void page.output.exportWorkbook()}
            />
          </Tooltip>
          <DocHelpLink slug={HELP_SLUGS.cashflow} label="راهنمای هزینه و درآمد" />
        </div>
        <div className="cashflow-filters" style={{ display: 'flex', flexWrap: 'wrap', gap: 8, margin: '12px 0' }}>
          <SearchBox key={page.filters.searchKey} onChange={searchFor} />
          <CategoryFilter value={filters.categoryId} categories={page.kind.categories} patch={page.filters.patch} />
          <ChoiceFilters filters={filters} tab={tab} patch={page.filters.patch} clear={page.filters.clear} />
        </div>
        <RecordTableBox
          onBox={setTableBox}
          rows={shown}
          list={tab === 'expense' ? page.records.expenses : page.records.incomes}
          tab={tab}
          loading={page.records.loading}
          columns={columns}
          paging={page.filters.paging}
          setPaging={page.filters.setPaging}
        />
      </Card>
      {page.editor.form ? (
        <CashflowRecordForm
          open
          kind={page.editor.form.kind}
          recordId={page.editor.form.recordId}
          onClose={() => page.editor.setForm(null)}
          onSuccess={() =>
            void useCashflowStore
              .getState()
              .fetchAll()
              .catch(() => undefined)
          }
        />
      ) : null}
    </div>
  );
}

// Drawn again only by what it reads itself, not with the layout around it.
export default memo(CashflowPage);
