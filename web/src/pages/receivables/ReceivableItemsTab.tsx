// One side's open lines (what others owe, or what the business owes) grouped
// by contact, with the settlement an open line or a whole contact allows.
import { DollarOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useNavigate } from 'react-router';
import type { ReceivableItem } from '../../services/receivables';
import { toJalali } from '../../formatting/dates';
import { formatMoney } from '../../formatting/numberFormat';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import type { WizardRequest } from '../../widgets/money/useContactMoneyWizard';
import type { DebtToPay } from './ManualDebtDialogs';
import {
  AGING_STYLE,
  canSettle,
  isChequeLine,
  wizardNetBalance,
  type AgingBucket,
  type GroupRow,
} from './receivablesLogic';

type TableRow = GroupRow | ReceivableItem;
const isGroup = (r: TableRow): r is GroupRow => (r as GroupRow).isGroup === true;

const SOURCE_TAGS: Record<string, { color: string; label: string }> = {
  invoice: { color: '#1677ff', label: 'فاکتور' },
  cheque: { color: '#52c41a', label: 'چک' },
  manual: { color: '#fa8c16', label: 'دستی' },
};

export function ReceivableItemsTab({
  side,
  rows,
  loading,
  scrollY,
  moneyOpts,
  openWizard,
  onPay,
}: {
  side: 'receivables' | 'payables';
  rows: TableRow[];
  loading: boolean;
  scrollY: number | undefined;
  moneyOpts: MoneyOpts;
  openWizard: (request: WizardRequest) => void;
  onPay: (debt: DebtToPay) => void;
}) {
  const navigate = useNavigate();
  const money = (v: unknown) => formatMoney(v, '', moneyOpts.precision);

  const settle = (r: {
    contact_id?: number | null;
    contact_name?: string | null;
    remaining_amount: number;
    document_id?: number | null;
    source_type: string;
  }) =>
    openWizard({
      mode: side === 'payables' ? 'pay' : 'receive',
      contactId: r.contact_id!,
      contactName: r.contact_name ?? '',
      netBalance: wizardNetBalance(side, 0, r.remaining_amount),
      initialAmount: r.remaining_amount,
      preferDocumentId: r.source_type === 'invoice' ? (r.document_id ?? null) : null,
    });

  const statusTag = (r: TableRow) => {
    if (r.payment_status === 'paid' || r.payment_status === 'cashed') return <Tag color="success">تسویه</Tag>;
    if (r.aging_bucket === 'current') return <Tag color="#52c41a">جاری</Tag>;
    const style = AGING_STYLE[r.aging_bucket as AgingBucket];
    return (
      <Tooltip title={`${r.days_overdue} روز گذشته`}>
        <Tag color={style?.color}>{style?.label ?? r.aging_bucket}</Tag>
      </Tooltip>
    );
  };

  const itemColumns: ColumnsType<TableRow> = [
    {
      title: 'منبع',
      key: 'source',
      width: 80,
      render: (_, r) => {
        if (isGroup(r)) return <Tag>{`${r.children.length} مورد`}</Tag>;
        const t = SOURCE_TAGS[r.source_type];
        return t ? <Tag color={t.color}>{t.label}</Tag> : <Tag color="default">{r.source_type}</Tag>;
      },
    },
    {
      title: 'شماره/شرح',
      key: 'number',
      width: 140,
      render: (_, r) => {
        if (isGroup(r)) return <Typography.Text type="secondary">{`جمع ${r.children.length} سند`}</Typography.Text>;
        if (r.source_type === 'manual') return r.description || '—';
        return r.invoice_number || '—';
      },
    },
    {
      title: 'طرف حساب',
      key: 'contact',
      render: (_, r) => (isGroup(r) ? <b>{r.contact_name}</b> : r.contact_name || '—'),
    },
    { title: 'تاریخ', key: 'date', width: 110, render: (_, r) => (isGroup(r) ? '—' : toJalali(r.date)) },
    { title: 'سررسید', key: 'due', width: 110, render: (_, r) => (r.due_date ? toJalali(r.due_date) : '—') },
    { title: 'مبلغ کل', key: 'total', width: 130, render: (_, r) => money(r.total_amount) },
    {
      title: 'پرداخت شده',
      key: 'paid',
      width: 130,
      render: (_, r) => <span style={{ color: '#389e0d' }}>{money(r.paid_amount)}</span>,
    },
    {
      title: 'مانده',
      key: 'remaining',
      width: 140,
      render: (_, r) =>
        !isGroup(r) && isChequeLine(r) ? (
          '—'
        ) : (
          <b className="receivable-remaining" style={{ color: side === 'payables' ? '#fa541c' : '#cf1322' }}>
            {money(r.remaining_amount)}
          </b>
        ),
    },
    {
      title: side === 'payables' ? 'چک پاس‌نشده' : 'چک وصول‌نشده',
      key: 'pendingCheques',
      width: 130,
      render: (_, r) => {
        const amount = isGroup(r) ? r.pending_cheques : isChequeLine(r) ? r.remaining_amount : null;
        return amount === null ? '—' : <span className="receivable-pending-cheques">{money(amount)}</span>;
      },
    },
    { title: 'وضعیت', key: 'status', width: 110, render: (_, r) => statusTag(r) },
    {
      title: '',
      key: 'actions',
      width: 140,
      render: (_, r) => {
        if (isGroup(r)) {
          return canSettle(r) ? (
            <Tooltip title="تسویه با این مخاطب">
              <Button
                size="small"
                aria-label="تسویه با این مخاطب"
                icon={<DollarOutlined />}
                onClick={() => settle({ ...r, document_id: null })}
              />
            </Tooltip>
          ) : null;
        }
        if (r.source_type === 'invoice') {
          return (
            <Space size={4}>
              <Button size="small" type="link" onClick={() => navigate(`/documents/detail/${r.document_id}`)}>
                مشاهده فاکتور
              </Button>
              {canSettle(r) ? (
                <Button size="small" onClick={() => settle(r)}>
                  تسویه
                </Button>
              ) : null}
            </Space>
          );
        }
        if (r.source_type === 'manual' && r.remaining_amount > 0 && r.payment_status !== 'paid') {
          const payable = side === 'payables';
          return (
            <Button
              size="small"
              onClick={() =>
                onPay({
                  id: r.id,
                  debt_type: payable ? 'payable' : 'receivable',
                  remaining_amount: r.remaining_amount,
                })
              }
            >
              {payable ? 'پرداخت بدهی' : 'وصول طلب'}
            </Button>
          );
        }
        return null;
      },
    },
  ];

  return (
    <Table<TableRow>
      rowKey="id"
      size="small"
      loading={loading}
      dataSource={rows}
      columns={itemColumns}
      pagination={{ defaultPageSize: 20, showSizeChanger: true }}
      scroll={{ x: 1200, y: scrollY }}
      rowClassName={(r) => (r.aging_bucket === '90+' ? 'ant-table-row-overdue' : '')}
      locale={{ emptyText: side === 'payables' ? 'بدهی ثبت نشده' : 'طلبی ثبت نشده' }}
    />
  );
}
