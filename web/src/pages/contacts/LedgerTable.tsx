// A contact's statement as a table: date, kind, description with its details,
// debit and credit, the running balance and the row buttons, with the totals
// of the shown rows. It is drawn apart from the page, so typing in the search
// box, a dialog or the summary panel leaves its rows as they were.
import { MixedText } from '../../components/MixedText';
import { ToneTag, type TagTone } from '../../components/ToneTag';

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
import { BankOutlined, DeleteOutlined, DollarOutlined, EyeOutlined, FileTextOutlined } from '../../components/icons';
import Pagination from 'antd/es/pagination';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import type { ColumnsType } from 'antd/es/table';
import { memo, useCallback, useMemo, useState } from 'react';
import { useHeadFirst } from '../../components/afterPaint';
import { KitStyleWarmer } from '../../components/KitStyleWarmer';
import { PastelRowButton } from '../../components/PastelIconButton';
import { SharedPopups } from '../../components/SharedPopups';
import { Sideways } from '../../components/Sideways';
import { tableLoading } from '../../components/tableLoading';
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
  const columns = useMemo<ColumnsType<NumberedRow>>(
    () => [
      {
        title: 'تاریخ',
        key: 'date',
        width: 100,
        render: (_v, r) => (
          <span style={{ whiteSpace: 'nowrap', fontVariantNumeric: 'tabular-nums' }}>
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
          return (
            <ToneTag
              color={TONES[style.color] ?? 'default'}
              icon={isChequeRow(r) ? <BankOutlined /> : <FileTextOutlined />}
            >
              {style.label}
            </ToneTag>
          );
        },
      },
      {
        title: 'شرح',
        key: 'title',
        render: (_v, r) => {
          const detail = ledgerDetailLine(r, money);
          const split = r.manual_payment_id ? splits.get(r.manual_payment_id) : undefined;
          return (
            <div>
              <b>
                <MixedText text={ledgerRowTitle(r)} />
              </b>
              {/* A stored title that only repeats the row's name is not said twice. */}
              {ledgerTitleNote(r) ? (
                <>
                  {' — '}
                  <MixedText text={ledgerTitleNote(r) ?? ''} />
                </>
              ) : null}
              {detail ? (
                <div className="ledger-detail" style={{ fontSize: 12, opacity: 0.75 }}>
                  <MixedText text={detail} />
                </div>
              ) : null}
              {r.cheque_unapplied ? (
                <Tooltip title="این چک نه به‌عنوان دریافت/پرداخت ثبت شده و نه فاکتوری را پرداخت کرده؛ پس در مانده حساب نیامده. از صفحه‌ی چک‌ها ویرایشش کنید و روی فاکتورها اعمالش کنید.">
                  <Tag color="red">به حساب اعمال نشده</Tag>
                </Tooltip>
              ) : null}
              {split ? (
                <Tooltip title={`بخشی از یک پرداخت واحد که بین ${split.count} ردیف تقسیم شده`}>
                  <Tag color="purple">{`بخشی از #${r.manual_payment_id} — جمع ${money(split.sum)}`}</Tag>
                </Tooltip>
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
              <Tooltip title="سررسید قسط — تفکیک همان فاکتور است و روی مانده اثر جداگانه ندارد">
                <span style={{ color: '#722ed1', opacity: 0.75 }}>{amount}</span>
              </Tooltip>
            );
          }
          if (r.flow === 'debit') return <b style={{ color: '#cf1322' }}>{amount}</b>;
          if (r.flow === 'neutral') {
            return (
              <Tooltip
                title={
                  r.source === 'document'
                    ? 'فقط برای اطلاع — فاکتور پیش‌نویس یا لغوشده بدهی یا طلبی نمی‌سازد و در مانده نیامده است'
                    : r.cheque_unapplied
                      ? 'این چک روی حساب طرف‌حساب اعمال نشده و در مانده نیامده است'
                      : 'فقط برای اطلاع — اثر مالی این چک در ردیف دیگری ثبت شده یا چک برگشتی/باطل است'
                }
              >
                <b style={{ color: r.cheque_unapplied ? '#cf1322' : '#ad6800' }}>{amount}</b>
              </Tooltip>
            );
          }
          return <span style={{ opacity: 0.45 }}>—</span>;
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
            return <small style={{ color: '#722ed1' }}>{r.remaining_amount === 0 ? 'پرداخت‌شده' : 'سررسید'}</small>;
          if (r.flow === 'credit') return <b style={{ color: '#389e0d' }}>{money(displayAmount(r))}</b>;
          if (r.flow === 'neutral')
            return (
              <small style={{ color: r.cheque_unapplied ? '#cf1322' : '#ad6800' }}>
                {r.cheque_unapplied ? 'اعمال نشده' : 'بدون اثر'}
              </small>
            );
          return <span style={{ opacity: 0.45 }}>—</span>;
        },
      },
      {
        title: `مانده (${currencyLabel})`,
        key: 'balance',
        width: 160,
        align: 'center',
        render: (_v, r) =>
          r._balance === 0 ? (
            <Tag>صفر</Tag>
          ) : (
            <Tag
              color={r._balance > 0 ? 'error' : 'success'}
            >{`${money(Math.abs(r._balance))} ${directionText(r._balance)}`}</Tag>
          ),
      },
      {
        title: 'عملیات',
        key: 'actions',
        width: 88,
        render: (_v, r) => (
          <Space size={2} wrap={false}>
            {r.source === 'document' && (r.status === 'unpaid' || r.status === 'partial') ? (
              <PastelRowButton
                variant="edit"
                title="تسویه"
                tooltip="تسویه این فاکتور"
                icon={<DollarOutlined />}
                onClick={() => actions.settle(r)}
              />
            ) : null}
            {r.cheque_id ? (
              <PastelRowButton
                variant="blue"
                title="مشاهده چک‌ها"
                icon={<BankOutlined />}
                onClick={() => actions.go('/cheques')}
              />
            ) : null}
            {r.document_id ? (
              <PastelRowButton
                variant="blue"
                title="مشاهده فاکتور"
                icon={<EyeOutlined />}
                onClick={() =>
                  actions.go('/documents', {
                    globalSearch: { entity: 'document', id: r.document_id, text: r.invoice_number ?? '' },
                  })
                }
              />
            ) : null}
            {(r.source === 'manual' && r.manual_payment_id) || (isChequeRow(r) && r.cheque_id) ? (
              <PastelRowButton
                variant="delete"
                title="حذف / لغو"
                icon={<DeleteOutlined />}
                onClick={() => actions.remove(r)}
              />
            ) : null}
          </Space>
        ),
      },
    ],
    [currencyLabel, money, splits, actions],
  );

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
              <span style={{ color: '#cf1322' }}>{totals.debit ? money(totals.debit) : '—'}</span>
            </Table.Summary.Cell>
            <Table.Summary.Cell index={4}>
              <span style={{ color: '#389e0d' }}>{totals.credit ? money(totals.credit) : '—'}</span>
            </Table.Summary.Cell>
            <Table.Summary.Cell index={5} colSpan={2} />
          </Table.Summary.Row>
        </Table.Summary>
      ),
    [shownCount, totals, money],
  );

  // Of a newly read statement, the rows in view are drawn first and the rest
  // of the page from the frame after.
  const [paging, setPaging] = useState({ current: 1, pageSize: LEDGER_PAGE_ROWS });
  const current = Math.min(paging.current, Math.max(1, Math.ceil(shownCount / paging.pageSize)));
  const pageRows = useMemo(
    () => shown.slice((current - 1) * paging.pageSize, current * paging.pageSize),
    [shown, current, paging.pageSize],
  );
  const drawn = useHeadFirst(pageRows, list, undefined);
  const pagination = useMemo(
    () => ({
      current,
      pageSize: paging.pageSize,
      total: shownCount,
      showSizeChanger: true,
      onChange: (page: number, pageSize: number) => setPaging({ current: page, pageSize }),
    }),
    [current, paging.pageSize, shownCount],
  );

  // the row buttons share one tooltip rather than mounting one each
  return (
    <SharedPopups>
      <Sideways minWidth={980}>
        <Table<NumberedRow>
          rowKey="row_key"
          size="small"
          {...tableLoading(loading, shownCount, LEDGER_LOCALE)}
          dataSource={drawn}
          columns={columns}
          pagination={pagination}
          rowClassName={ledgerRowClass}
          summary={summary}
        />
      </Sideways>
      {/* a row's tags and buttons and the pager under the rows, while the statement is on the way */}
      <KitStyleWarmer active={loading && shownCount === 0}>
        <ToneTag color="blue" icon={<FileTextOutlined />}>
          —
        </ToneTag>
        <Tag color="error" />
        <Space size={2} wrap={false}>
          <EyeOutlined />
        </Space>
        <Pagination size="small" total={1} showSizeChanger />
      </KitStyleWarmer>
    </SharedPopups>
  );
});
