// A contact's statement as a table: date, kind, description with its details,
// debit and credit, the running balance and the row buttons, with the totals
// of the shown rows. It is drawn apart from the page, so typing in the search
// box, a dialog or the summary panel leaves its rows as they were. Its body
// rows are light rows with the kit's classes (LightRows), its tags plain spans
// with the kit's tag classes and its cells' tooltips the table's shared one:
// the kit's own cells, tags, tooltips and spaces made most of the time of a
// newly read statement's first page.
import { PLAIN_ICONS } from '../../components/icons';
import Pagination from 'antd/es/pagination';
import Table from 'antd/es/table';
import Tooltip from 'antd/es/tooltip';
import type { ColumnsType } from 'antd/es/table';
import { memo, useCallback, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import { useHeadCount } from '../../components/afterPaint';
import { KitStyleWarmer } from '../../components/KitStyleWarmer';
import { LIGHT_BODY, LIGHT_ROWS_CLASS, LightRows } from '../../components/LightRows';
import { MixedText } from '../../components/MixedText';
import { PastelRowButton } from '../../components/PastelIconButton';
import { usePlainTags } from '../../components/PlainTag';
import { SharedPopups, TIP_ATTRIBUTE } from '../../components/SharedPopups';
import { Sideways } from '../../components/Sideways';
import { tableLoading } from '../../components/tableLoading';
import { useToneTags, type TagTone } from '../../components/ToneTag';
import { toJalali } from '../../formatting/dates';
import {
  directionText,
  displayAmount,
  isChequeRow,
  LEDGER_PAGE_ROWS,
  ledgerDetailLine,
  ledgerRowTitle,
  ledgerTitleNote,
  ledgerSourceStyle,
  type LedgerRow,
  type NumberedRow,
} from './ledgerLogic';

// The kinds' colours as the theme's palettes, so that their tags take the dark
// theme's shades rather than a light patch drawn from a fixed colour.
const TONES: Record<string, TagTone> = {
  '#1677ff': 'blue',
  '#13c2c2': 'cyan',
  '#52c41a': 'green',
  '#722ed1': 'purple',
  '#d48806': 'gold',
  '#eb2f96': 'magenta',
  '#fa8c16': 'orange',
};

// A cell's tooltip, named for the table's shared one.
const tip = (text: string) => ({ [TIP_ATTRIBUTE]: text });

// Cell styles made once: every row's cells share them.
const DATE_STYLE: CSSProperties = { whiteSpace: 'nowrap', fontVariantNumeric: 'tabular-nums' };
const DETAIL_STYLE: CSSProperties = { fontSize: 12, opacity: 0.75 };
const NONE_STYLE: CSSProperties = { opacity: 0.45 };
const DEBIT_STYLE: CSSProperties = { color: '#cf1322' };
const CREDIT_STYLE: CSSProperties = { color: '#389e0d' };
const INSTALLMENT_STYLE: CSSProperties = { color: '#722ed1', opacity: 0.75 };
const INSTALLMENT_NOTE_STYLE: CSSProperties = { color: '#722ed1' };
const UNAPPLIED_STYLE: CSSProperties = { color: '#cf1322' };
const NO_EFFECT_STYLE: CSSProperties = { color: '#ad6800' };
// the kit's small space of the row buttons, as a plain box
const ROW_ACTIONS: CSSProperties = { display: 'inline-flex', alignItems: 'center', gap: 2 };
const NONE = <span style={NONE_STYLE}>—</span>;

const INSTALLMENT_TIP = 'سررسید قسط — تفکیک همان فاکتور است و روی مانده اثر جداگانه ندارد';
const DRAFT_TIP = 'فقط برای اطلاع — فاکتور پیش‌نویس یا لغوشده بدهی یا طلبی نمی‌سازد و در مانده نیامده است';
const UNAPPLIED_AMOUNT_TIP = 'این چک روی حساب طرف‌حساب اعمال نشده و در مانده نیامده است';
const NO_EFFECT_TIP = 'فقط برای اطلاع — اثر مالی این چک در ردیف دیگری ثبت شده یا چک برگشتی/باطل است';
const UNAPPLIED_TIP =
  'این چک نه به‌عنوان دریافت/پرداخت ثبت شده و نه فاکتوری را پرداخت کرده؛ پس در مانده حساب نیامده. از صفحه‌ی چک‌ها ویرایشش کنید و روی فاکتورها اعمالش کنید.';

export type LedgerRowActions = {
  settle: (row: LedgerRow) => void;
  remove: (row: LedgerRow) => void;
  go: (to: string, state?: unknown) => void;
};

type LedgerTableProps = {
  shown: NumberedRow[];
  /** How many rows are shown: `shown` may hold only the first page while the statement opens. */
  shownCount: number;
  /** The statement as read: a new one draws its rows in view first. */
  list: unknown;
  loading: boolean;
  totals: { debit: number; credit: number; installments: number };
  splits: Map<number, { count: number; sum: number }>;
  money: (v: unknown) => string;
  currencyLabel: string;
  actions: LedgerRowActions;
};

const LEDGER_LOCALE = { emptyText: 'تراکنشی ثبت نشده' };
const ledgerRowClass = (r: NumberedRow) =>
  [
    'ledger-row',
    `ledger-row--${r.flow}`,
    r.source === 'document' ? 'ledger-row--doc' : '',
    isChequeRow(r) ? 'ledger-row--cheque' : '',
  ]
    .filter(Boolean)
    .join(' ');

// The statement's table alone, so that a render of the page for the search box,
// a dialog or the summary panel leaves its rows and columns as they were.
export const LedgerTable = memo(function LedgerTable({
  shown,
  shownCount,
  list,
  loading,
  totals,
  splits,
  money,
  currencyLabel,
  actions,
}: LedgerTableProps) {
  const tags = usePlainTags();
  const { classOf, base } = tags;
  const tone = useToneTags().tag;
  const columns = useMemo<ColumnsType<NumberedRow>>(
    () => [
      {
        title: 'تاریخ',
        key: 'date',
        width: 100,
        render: (_v, r) => (
          <span style={DATE_STYLE}>
            {toJalali(isChequeRow(r) && r.cheque_due_date ? r.cheque_due_date : r.transaction_date)}
          </span>
        ),
      },
      {
        title: 'نوع',
        key: 'source',
        width: 180,
        render: (_v, r) => {
          const style = ledgerSourceStyle(r);
          return tone(
            TONES[style.color] ?? 'default',
            style.label,
            undefined,
            isChequeRow(r) ? PLAIN_ICONS.bank : PLAIN_ICONS.fileText,
          );
        },
      },
      {
        title: 'شرح',
        key: 'title',
        render: (_v, r) => {
          const detail = ledgerDetailLine(r, money);
          const split = r.manual_payment_id ? splits.get(r.manual_payment_id) : undefined;
          // A stored title that only repeats the row's name is not said twice.
          const note = ledgerTitleNote(r);
          return (
            <div>
              <b>
                <MixedText text={ledgerRowTitle(r)} />
              </b>
              {note ? (
                <>
                  {' — '}
                  <MixedText text={note} />
                </>
              ) : null}
              {detail ? (
                <div className="ledger-detail" style={DETAIL_STYLE}>
                  <MixedText text={detail} />
                </div>
              ) : null}
              {r.cheque_unapplied ? (
                <span className={classOf('red')} {...tip(UNAPPLIED_TIP)}>
                  به حساب اعمال نشده
                </span>
              ) : null}
              {split ? (
                <span
                  className={classOf('purple')}
                  {...tip(`بخشی از یک پرداخت واحد که بین ${split.count} ردیف تقسیم شده`)}
                >{`بخشی از #${r.manual_payment_id} — جمع ${money(split.sum)}`}</span>
              ) : null}
            </div>
          );
        },
      },
      {
        title: (
          <Tooltip title="فاکتور فروش یا هر رویدادی که بدهی طرف‌حساب به شما را افزایش می‌دهد">{`بدهکار (${currencyLabel})`}</Tooltip>
        ),
        key: 'debit',
        width: 145,
        render: (_v, r) => {
          const amount = money(displayAmount(r));
          if (r.source === 'installment') {
            return (
              <span style={INSTALLMENT_STYLE} {...tip(INSTALLMENT_TIP)}>
                {amount}
              </span>
            );
          }
          if (r.flow === 'debit') return <b style={DEBIT_STYLE}>{amount}</b>;
          if (r.flow === 'neutral') {
            const text =
              r.source === 'document' ? DRAFT_TIP : r.cheque_unapplied ? UNAPPLIED_AMOUNT_TIP : NO_EFFECT_TIP;
            return (
              <b style={r.cheque_unapplied ? UNAPPLIED_STYLE : NO_EFFECT_STYLE} {...tip(text)}>
                {amount}
              </b>
            );
          }
          return NONE;
        },
      },
      {
        title: (
          <Tooltip title="پرداخت دریافتی، فاکتور خرید یا هر رویدادی که بدهی طرف‌حساب را کاهش می‌دهد">{`بستانکار (${currencyLabel})`}</Tooltip>
        ),
        key: 'credit',
        width: 145,
        render: (_v, r) => {
          if (r.source === 'installment')
            return <small style={INSTALLMENT_NOTE_STYLE}>{r.remaining_amount === 0 ? 'پرداخت‌شده' : 'سررسید'}</small>;
          if (r.flow === 'credit') return <b style={CREDIT_STYLE}>{money(displayAmount(r))}</b>;
          if (r.flow === 'neutral')
            return (
              <small style={r.cheque_unapplied ? UNAPPLIED_STYLE : NO_EFFECT_STYLE}>
                {r.cheque_unapplied ? 'اعمال نشده' : 'بدون اثر'}
              </small>
            );
          return NONE;
        },
      },
      {
        title: `مانده (${currencyLabel})`,
        key: 'balance',
        width: 160,
        align: 'center',
        render: (_v, r) =>
          r._balance === 0 ? (
            <span className={base}>صفر</span>
          ) : (
            <span
              className={classOf(r._balance > 0 ? 'error' : 'success')}
            >{`${money(Math.abs(r._balance))} ${directionText(r._balance)}`}</span>
          ),
      },
      {
        title: 'عملیات',
        key: 'actions',
        width: 88,
        render: (_v, r) => <RowButtons row={r} actions={actions} />,
      },
    ],
    [currencyLabel, money, splits, actions, tone, classOf, base],
  );

  // Of a newly read statement, the rows in view are drawn first, and the rest
  // of the page, its totals and the pager under them from the frame after.
  const [paging, setPaging] = useState({ current: 1, pageSize: LEDGER_PAGE_ROWS });
  const current = Math.min(paging.current, Math.max(1, Math.ceil(shownCount / paging.pageSize)));
  const pageRows = useMemo(
    () => shown.slice((current - 1) * paging.pageSize, current * paging.pageSize),
    [shown, current, paging.pageSize],
  );
  const head = useHeadCount(list, undefined, pageRows.length > 0);
  const whole = head === null || pageRows.length <= head;

  const summary = useCallback(
    () =>
      shownCount === 0 ? null : (
        <Table.Summary>
          <Table.Summary.Row className="ledger-totals" style={{ fontWeight: 700 }}>
            <Table.Summary.Cell index={0} colSpan={3}>
              {`جمع (${shownCount} ردیف)`}
              {totals.installments > 0 ? ` · سررسید اقساط: ${money(totals.installments)}` : ''}
            </Table.Summary.Cell>
            <Table.Summary.Cell index={3}>
              <span style={DEBIT_STYLE}>{totals.debit ? money(totals.debit) : '—'}</span>
            </Table.Summary.Cell>
            <Table.Summary.Cell index={4}>
              <span style={CREDIT_STYLE}>{totals.credit ? money(totals.credit) : '—'}</span>
            </Table.Summary.Cell>
            <Table.Summary.Cell index={5} colSpan={2} />
          </Table.Summary.Row>
        </Table.Summary>
      ),
    [shownCount, totals, money],
  );
  const pagination = useMemo(
    () =>
      whole
        ? {
            current,
            pageSize: paging.pageSize,
            total: shownCount,
            showSizeChanger: true,
            onChange: (page: number, pageSize: number) => setPaging({ current: page, pageSize }),
          }
        : false,
    [whole, current, paging.pageSize, shownCount],
  );

  // the row buttons and the cells share one tooltip rather than mounting one each
  return (
    <SharedPopups>
      {tags.styles}
      <Sideways minWidth={980}>
        <LightRows columns={columns} sortedKey={null} rowClassName={ledgerRowClass} head={whole ? null : head}>
          <Table<NumberedRow>
            className={LIGHT_ROWS_CLASS}
            rowKey="row_key"
            size="small"
            {...tableLoading(loading, shownCount, LEDGER_LOCALE)}
            dataSource={pageRows}
            columns={columns}
            components={LIGHT_BODY}
            pagination={pagination}
            summary={whole ? summary : undefined}
          />
        </LightRows>
      </Sideways>
      {/* the pager under the rows, until the rows of a newly read statement
          are all drawn (the rows' own tags bring their styles with the table) */}
      <KitStyleWarmer active={(loading && shownCount === 0) || !whole}>{WARMED_PAGER}</KitStyleWarmer>
    </SharedPopups>
  );
});

// A row's buttons: settling an open invoice, the cheques, the invoice, and
// removing a manual payment or a cheque, in a box that stands, empty, in a
// row that has none, as the kit's space did.
function RowButtons({ row: r, actions }: { row: NumberedRow; actions: LedgerRowActions }) {
  const buttons: ReactNode[] = [];
  if (r.source === 'document' && (r.status === 'unpaid' || r.status === 'partial'))
    buttons.push(
      <PastelRowButton
        key="settle"
        variant="edit"
        title="تسویه"
        tooltip="تسویه این فاکتور"
        icon={PLAIN_ICONS.dollar}
        onClick={() => actions.settle(r)}
      />,
    );
  if (r.cheque_id)
    buttons.push(
      <PastelRowButton
        key="cheques"
        variant="blue"
        title="مشاهده چک‌ها"
        icon={PLAIN_ICONS.bank}
        onClick={() => actions.go('/cheques')}
      />,
    );
  if (r.document_id)
    buttons.push(
      <PastelRowButton
        key="document"
        variant="blue"
        title="مشاهده فاکتور"
        icon={PLAIN_ICONS.eye}
        onClick={() =>
          actions.go('/documents', {
            globalSearch: { entity: 'document', id: r.document_id, text: r.invoice_number ?? '' },
          })
        }
      />,
    );
  if ((r.source === 'manual' && r.manual_payment_id) || (isChequeRow(r) && r.cheque_id))
    buttons.push(
      <PastelRowButton
        key="remove"
        variant="delete"
        title="حذف / لغو"
        icon={PLAIN_ICONS.delete}
        onClick={() => actions.remove(r)}
      />,
    );
  return <div style={ROW_ACTIONS}>{buttons}</div>;
}

// The warmer's pager, made once: the render that brings the statement then
// leaves it as it was instead of drawing the pager and its size choice again.
const WARMED_PAGER = <Pagination size="small" total={1} showSizeChanger />;
