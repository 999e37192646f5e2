// The manual debt documents with their payment, edit and removal.
import Button from 'antd/es/button';
import Popconfirm from '../../components/Popconfirm';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useNavigate } from 'react-router';
import type { ManualDebt } from '../../services/receivables';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { useReceivableStore } from '../../stores/receivableStore';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import type { DebtToPay } from './ManualDebtDialogs';
import { useKitApp } from '../../components/kitApp';

export function ManualDebtsTab({
  debts,
  loading,
  scrollY,
  moneyOpts,
  onPay,
  onEdit,
}: {
  debts: ManualDebt[];
  loading: boolean;
  scrollY: number | undefined;
  moneyOpts: MoneyOpts;
  onPay: (debt: DebtToPay) => void;
  onEdit: (debt: ManualDebt) => void;
}) {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const money = (v: unknown) => formatMoney(v, '', moneyOpts.precision);

  const removeDebt = async (id: number) => {
    try {
      await useReceivableStore.getState().deleteManualDebt(id);
      message.success('حذف شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا');
    }
  };

  const manualColumns: ColumnsType<ManualDebt> = [
    {
      title: 'نوع',
      key: 'type',
      width: 130,
      render: (_, d) => (
        <Space size={4}>
          {d.debt_type === 'receivable' ? <Tag color="#fa8c16">طلب</Tag> : <Tag color="#f5222d">بدهی</Tag>}
          {d.moves_money ? (
            <Tooltip title="هنگام ثبت، پول از حساب برداشت یا به حساب واریز شده است">
              <Tag>قرض</Tag>
            </Tooltip>
          ) : null}
        </Space>
      ),
    },
    {
      title: 'طرف حساب',
      key: 'contact',
      render: (_, d) =>
        !d.contact_id && d.contact_name ? (
          <Tooltip title="از لیست مخاطبین انتخاب نشده؛ برای صادر کردن صورتحساب، سند را ویرایش و طرف حساب را انتخاب کنید">
            <Typography.Text type="secondary">{d.contact_name}</Typography.Text>
          </Tooltip>
        ) : (
          d.contact_name || '—'
        ),
    },
    { title: 'شرح', key: 'desc', render: (_, d) => d.description || '—' },
    { title: 'تاریخ', key: 'date', width: 110, render: (_, d) => toJalali(d.issue_date) },
    { title: 'سررسید', key: 'due', width: 110, render: (_, d) => (d.due_date ? toJalali(d.due_date) : '—') },
    { title: 'مبلغ', key: 'amount', width: 130, render: (_, d) => money(d.amount) },
    {
      title: 'مانده',
      key: 'remaining',
      width: 140,
      render: (_, d) => (
        <b style={{ color: d.remaining_amount > 0 ? '#cf1322' : '#52c41a' }}>{money(d.remaining_amount)}</b>
      ),
    },
    {
      title: 'وضعیت',
      key: 'status',
      width: 100,
      render: (_, d) => (d.status === 'paid' ? <Tag color="success">تسویه</Tag> : <Tag>فعال</Tag>),
    },
    {
      title: 'عملیات',
      key: 'actions',
      width: 170,
      render: (_, d) => (
        <Space size={2} wrap>
          {d.contact_id ? (
            <Button size="small" type="link" onClick={() => navigate(`/contacts/${d.contact_id}/ledger`)}>
              صورتحساب طرف حساب
            </Button>
          ) : null}
          {d.status !== 'paid' && d.remaining_amount > 0 ? (
            <Button
              size="small"
              type="link"
              onClick={() => onPay({ id: d.id, debt_type: d.debt_type, remaining_amount: d.remaining_amount })}
            >
              پرداخت
            </Button>
          ) : null}
          <Button size="small" type="link" onClick={() => onEdit(d)}>
            ویرایش
          </Button>
          <Popconfirm title="آیا مطمئن هستید؟" okText="بله" cancelText="خیر" onConfirm={() => removeDebt(d.id)}>
            <Button size="small" type="link" danger>
              حذف
            </Button>
          </Popconfirm>
        </Space>
      ),
    },
  ];

  return (
    <Table<ManualDebt>
      rowKey="id"
      size="small"
      loading={loading}
      dataSource={debts}
      columns={manualColumns}
      pagination={{ defaultPageSize: 20, showSizeChanger: true }}
      scroll={{ x: 1200, y: scrollY }}
      locale={{ emptyText: 'وام/قرض دستی ثبت نشده' }}
    />
  );
}
