// The document list's table: the sortable columns, the optional ones the
// settings switch on, the row buttons and the totals per document type under
// it. It is drawn apart from the screen, so a key typed in the search box or a
// dialog opened leaves the rows as they were. Its rows mount no tooltip or
// confirmation of their own (one shared pair serves the whole table) and their
// buttons are plain ones with the kit's look: the kit's button, tooltip and
// confirmation were most of what a page of 100 rows cost to draw. Its tags
// are plain spans with the kit's tag classes, resolved once for the table.
//
// The body's rows are light rows with the kit's classes (LightRows): the
// kit's own cells made most of the time of a page of 100 rows.
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import { memo, useCallback, useMemo, useState, type MouseEvent } from 'react';
import type { Document } from '../../services/documents';
import { LIGHT_BODY, LIGHT_ROWS_CLASS, LightRows, useSortedColumn } from '../../components/LightRows';
import { usePlainTags } from '../../components/PlainTag';
import { PRESSABLE } from '../../components/pressable';
import { SharedPopups, TIP_ATTRIBUTE, useSharedPopups } from '../../components/SharedPopups';
import { readDate, toJalali } from '../../formatting/dates';
import { toPersianDigits, truncateText } from '../../formatting/digits';
import {
  documentTypeColor,
  documentTypeLabel,
  invoiceKindColor,
  invoiceKindLabel,
  paymentStatusColor,
  paymentStatusLabel,
} from '../../formatting/labels';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import type { DetailTab } from './DocumentDetailModal';
import { isProforma, PAGE_SIZE_KEY, readPageSize, remainingOfRow, rowType, type TypeTotals } from './documentListLogic';

const collator = new Intl.Collator('fa');
const numeric = new Intl.Collator('fa', { numeric: true });
const time = (d: Document) => readDate(d.date)?.getTime() ?? 0;
const amount = (v: number, d: Document) => formatNumber(v, Number(d.currency_precision) === 2 ? 2 : 0);

// Styles made once: every cell of a column shares its object.
const POINTER = { cursor: 'pointer' } as const;
const GREEN = { color: '#389e0d' } as const;
const RED = { color: '#cf1322' } as const;
const GREY = { color: '#8c8c8c' } as const;
const TABLE_SCROLL = { x: true } as const;
const SORTER_TOOLTIP = { title: 'مرتب‌سازی' };
const tip = (text: string) => ({ [TIP_ATTRIBUTE]: text });

const DELETE_CONFIRM = { title: 'حذف فاکتور؟', okText: 'بله', cancelText: 'خیر' };

/** A small link-style button of a row; its look is the style sheet's (.row-link-button). */
function RowButton({
  danger,
  onClick,
  children,
}: {
  danger?: boolean;
  onClick: (e: MouseEvent<HTMLButtonElement>) => void;
  children: string;
}) {
  return (
    <button type="button" className={danger ? 'row-link-button row-link-danger' : 'row-link-button'} onClick={onClick}>
      {children}
    </button>
  );
}

// A row's link is a plain anchor: the router's own link reads the location and
// resolves its path as it is drawn, which a page of 100 rows pays for 100
// times. A plain click goes through the screen's navigation; a click with a
// modifier key is left to the browser, as the router's link leaves it.
function followLink(e: MouseEvent<HTMLAnchorElement>, go: () => void) {
  if (e.button !== 0 || e.metaKey || e.altKey || e.ctrlKey || e.shiftKey) return;
  e.preventDefault();
  go();
}

function DeleteButton({ onConfirm }: { onConfirm: () => void }) {
  const shared = useSharedPopups();
  return (
    <RowButton danger onClick={(e) => shared?.confirm(e.currentTarget, { ...DELETE_CONFIRM, onConfirm })}>
      حذف
    </RowButton>
  );
}

export type DocumentRowActions = {
  /** A type or kind tag clicked: that filter, or back to all when it is already set. */
  toggleType: (type: string) => void;
  toggleKind: (kind: string) => void;
  openDetail: (id: number, tab: DetailTab) => void;
  /** The contact's ledger screen. */
  openLedger: (contactId: number) => void;
  print: (id: number) => void;
  edit: (id: number) => void;
  remove: (id: number) => void;
};

export type ListTotals = { byType: TypeTotals[]; currencyLabel: string; precision: number };

type Props = {
  shown: Document[];
  totals: ListTotals;
  optional: { discount?: boolean; tax?: boolean; profit?: boolean } | null | undefined;
  highlight: number | null;
  actions: DocumentRowActions;
};

export const DocumentTable = memo(function DocumentTable({ shown, totals, optional, highlight, actions }: Props) {
  // The kept page size is the table's own: choosing another redraws the rows
  // and nothing else of the screen.
  const [pageSize, setPageSize] = useState(() => readPageSize(localStorage));
  const cur = totals.currencyLabel;
  const discount = !!optional?.discount;
  const tax = !!optional?.tax;
  const profit = !!optional?.profit;
  const tags = usePlainTags();
  const tag = tags.classOf;

  const columns = useMemo<ColumnsType<Document>>(
    () => [
      {
        title: 'عملیات سند',
        key: 'type',
        sorter: (a, b) => collator.compare(documentTypeLabel(rowType(a)), documentTypeLabel(rowType(b))),
        render: (_, d) => (
          <span
            {...PRESSABLE}
            className={tag(documentTypeColor(rowType(d)))}
            style={POINTER}
            onClick={() => actions.toggleType(rowType(d))}
          >
            {documentTypeLabel(rowType(d))}
          </span>
        ),
      },
      {
        title: 'نوع',
        key: 'kind',
        sorter: (a, b) => collator.compare(invoiceKindLabel(a.invoice_kind), invoiceKindLabel(b.invoice_kind)),
        render: (_, d) => (
          <span
            {...PRESSABLE}
            className={tag(invoiceKindColor(d.invoice_kind))}
            style={POINTER}
            onClick={() => actions.toggleKind(d.invoice_kind)}
          >
            {invoiceKindLabel(d.invoice_kind)}
          </span>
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
            <span className={tag(paymentStatusColor(d.payment_status))}>{paymentStatusLabel(d.payment_status)}</span>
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
            <a
              href={`/contacts/${d.contact_id}/ledger`}
              onClick={(e) => followLink(e, () => actions.openLedger(d.contact_id!))}
              {...tip(`${rowType(d) === 'sale' ? 'خریدار' : 'فروشنده'} — مشاهده ریز دریافت و پرداخت`)}
            >
              {d.contact_name}
            </a>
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
          d.description ? <span {...tip(d.description)}>{truncateText(d.description, 36)}</span> : '—',
      },
      { title: 'تاریخ', key: 'date', sorter: (a, b) => time(a) - time(b), render: (_, d) => toJalali(d.date) },
      {
        title: `قابل پرداخت (${cur})`,
        key: 'payable',
        sorter: (a, b) => a.payable_amount - b.payable_amount,
        render: (_, d) => amount(d.payable_amount, d),
      },
      ...(discount
        ? [
            {
              title: `تخفیف (${cur})`,
              key: 'discount',
              sorter: (a: Document, b: Document) => a.discount_value - b.discount_value,
              render: (_: unknown, d: Document) => amount(d.discount_value, d),
            },
          ]
        : []),
      ...(tax
        ? [
            {
              title: `مالیات (${cur})`,
              key: 'tax',
              sorter: (a: Document, b: Document) => a.tax_value - b.tax_value,
              render: (_: unknown, d: Document) => amount(d.tax_value, d),
            },
          ]
        : []),
      ...(profit
        ? [
            {
              title: `سود (${cur})`,
              key: 'profit',
              sorter: (a: Document, b: Document) => a.profit_amount - b.profit_amount,
              render: (_: unknown, d: Document) => (
                <span style={d.profit_amount < 0 ? RED : GREEN}>{amount(d.profit_amount, d)}</span>
              ),
            },
          ]
        : []),
      {
        title: `پرداخت شده (${cur})`,
        key: 'paid',
        sorter: (a, b) => a.paid_amount - b.paid_amount,
        render: (_, d) =>
          d.paid_amount > 0 ? <span style={GREEN}>{amount(d.paid_amount, d)}</span> : <span style={GREY}>—</span>,
      },
      {
        title: `باقیمانده (${cur})`,
        key: 'remaining',
        sorter: (a, b) => a.remaining_amount - b.remaining_amount,
        render: (_, d) => {
          const r = remainingOfRow(d);
          return r === 0 ? <span style={GREEN}>تسویه</span> : <span style={RED}>{amount(r, d)}</span>;
        },
      },
      {
        title: 'وضعیت',
        key: 'state',
        render: (_, d) =>
          remainingOfRow(d) === 0 ? (
            <span className={tag('green')}>تسویه</span>
          ) : d.paid_amount > 0 ? (
            <span className={tag('gold')}>جزئی</span>
          ) : (
            <span className={tag('red')}>پرداخت‌نشده</span>
          ),
      },
      {
        title: 'اقساط',
        key: 'installments',
        render: (_, d) =>
          (d.installment_count ?? 0) >= 2 ? (
            <a {...PRESSABLE} onClick={() => actions.openDetail(d.id, 'installments')}>
              {formatNumber(d.installment_count)} قسط
            </a>
          ) : null,
      },
      {
        title: 'عملیات',
        key: 'actions',
        fixed: 'right',
        render: (_, d) => (
          <div className="row-link-buttons">
            <RowButton onClick={() => actions.openDetail(d.id, 'items')}>جزئیات</RowButton>
            <RowButton onClick={() => actions.print(d.id)}>چاپ</RowButton>
            <RowButton onClick={() => actions.edit(d.id)}>ویرایش</RowButton>
            <DeleteButton onConfirm={() => actions.remove(d.id)} />
          </div>
        ),
      },
    ],
    [cur, discount, tax, profit, actions, tag],
  );

  const [sortedKey, onChange] = useSortedColumn<Document>();
  const rowClassName = useCallback(
    (d: Document) => (d.id === highlight ? 'global-search-highlight-row' : ''),
    [highlight],
  );
  const pagination = useMemo(
    () => ({
      pageSize,
      showSizeChanger: true,
      onShowSizeChange: (_: number, size: number) => {
        setPageSize(size);
        localStorage.setItem(PAGE_SIZE_KEY, String(size));
      },
    }),
    [pageSize],
  );
  const columnCount = columns.length;
  const summary = useCallback(
    () => (
      <Table.Summary fixed>
        <Table.Summary.Row>
          <Table.Summary.Cell index={0} colSpan={columnCount}>
            <Space size="large" wrap className="document-list-totals">
              {(totals.byType.length ? totals.byType : [{ type: '', label: '', total: 0, remaining: 0 }]).map((t) => {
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
              })}
            </Space>
          </Table.Summary.Cell>
        </Table.Summary.Row>
      </Table.Summary>
    ),
    [columnCount, totals, cur],
  );

  return (
    <SharedPopups>
      {tags.styles}
      <LightRows columns={columns} sortedKey={sortedKey} rowClassName={rowClassName}>
        <Table<Document>
          className={LIGHT_ROWS_CLASS}
          rowKey="id"
          size="small"
          dataSource={shown}
          columns={columns}
          components={LIGHT_BODY}
          scroll={TABLE_SCROLL}
          tableLayout="auto"
          showSorterTooltip={SORTER_TOOLTIP}
          pagination={pagination}
          summary={summary}
          onChange={onChange}
        />
      </LightRows>
    </SharedPopups>
  );
});
