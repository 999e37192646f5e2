// What others owe the business and what it owes them, from invoices, cheques
// and manual debt documents, grouped by contact with the worst aging of each;
// the manual debt documents themselves; settlement through the wizard.
import { DollarOutlined, InfoCircleOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import Popconfirm from '../../components/Popconfirm';
import Popover from 'antd/es/popover';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import type { ManualDebt, ReceivableItem } from '../../services/receivables';
import { DocHelpLink } from '../../components/DocHelpLink';
import { useListTableScrollY } from '../../components/useListTableScrollY';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { HELP_SLUGS } from '../../components/help';
import { useContactStore } from '../../stores/contactStore';
import { useReceivableStore } from '../../stores/receivableStore';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import { useContactMoneyWizard } from '../../widgets/money/useContactMoneyWizard';
import { ManualDebtModal, PayDebtModal } from './ManualDebtDialogs';
import {
  AGING_FILTERS,
  AGING_STYLE,
  canSettle,
  isChequeLine,
  filterItems,
  filterManualDebts,
  groupByContact,
  isOverdueOpen,
  popoverTitle,
  SOURCE_FILTERS,
  summaryBalance,
  wizardNetBalance,
  type AgingBucket,
  type GroupRow,
} from './receivablesLogic';
import { NoAccessState } from '../../components/NoAccessState';
import { useKitApp } from '../../components/kitApp';

type Tab = 'receivables' | 'payables' | 'manual';
type TableRow = GroupRow | ReceivableItem;
const isGroup = (r: TableRow): r is GroupRow => (r as GroupRow).isGroup === true;

const SOURCE_TAGS: Record<string, { color: string; label: string }> = {
  invoice: { color: '#1677ff', label: 'فاکتور' },
  cheque: { color: '#52c41a', label: 'چک' },
  manual: { color: '#fa8c16', label: 'دستی' },
};

export function ReceivablesPage() {
  const denied = useReceivableStore((s) => s.denied);
  const { message } = useKitApp();
  const navigate = useNavigate();
  const moneyOpts = useMoneyOpts();
  const { receivables, payables, manualDebts, summary, loading } = useReceivableStore();
  const [tab, setTab] = useState<Tab>('receivables');
  const [search, setSearch] = useState('');
  const [source, setSource] = useState('all');
  const [aging, setAging] = useState('all');
  const [debtModal, setDebtModal] = useState<{ editing: ManualDebt | null } | null>(null);
  const [paying, setPaying] = useState<{ id: number; debt_type: string; remaining_amount: number } | null>(null);
  const { wrapperRef, scrollY } = useListTableScrollY(0, tab);
  const fetchAll = useCallback(
    () =>
      useReceivableStore
        .getState()
        .fetchAll()
        .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری')),
    [message],
  );
  const wizard = useContactMoneyWizard(fetchAll);

  useEffect(() => {
    void fetchAll();
    useContactStore
      .getState()
      .fetchContacts()
      .catch(() => undefined);
  }, [fetchAll]);

  const shownReceivables = useMemo(
    () => filterItems(receivables, aging, source, search),
    [receivables, aging, source, search],
  );
  const shownPayables = useMemo(() => filterItems(payables, aging, source, search), [payables, aging, source, search]);
  const shownManual = useMemo(() => filterManualDebts(manualDebts, search), [manualDebts, search]);
  const groups = useMemo(
    () => groupByContact(tab === 'payables' ? shownPayables : shownReceivables),
    [tab, shownPayables, shownReceivables],
  );

  const money = (v: unknown) => formatMoney(v, '', moneyOpts.precision);
  const moneyLabel = (v: unknown) => formatMoney(v, moneyOpts.currencyLabel, moneyOpts.precision);
  const balance = summaryBalance(summary);

  const settle = (r: {
    contact_id?: number | null;
    contact_name?: string | null;
    remaining_amount: number;
    document_id?: number | null;
    source_type: string;
  }) =>
    wizard.open({
      mode: tab === 'payables' ? 'pay' : 'receive',
      contactId: r.contact_id!,
      contactName: r.contact_name ?? '',
      netBalance: wizardNetBalance(tab === 'payables' ? 'payables' : 'receivables', 0, r.remaining_amount),
      initialAmount: r.remaining_amount,
      preferDocumentId: r.source_type === 'invoice' ? (r.document_id ?? null) : null,
    });

  const cards: { label: string; color: string; amount: number; title?: string; items?: ReceivableItem[] }[] = [
    {
      label: 'طلب‌ها:',
      color: '#fa8c16',
      amount: summary?.total_receivables ?? 0,
      title: 'جزئیات طلب‌ها',
      items: receivables,
    },
    {
      label: 'بدهی‌ها:',
      color: '#f5222d',
      amount: summary?.total_payables ?? 0,
      title: 'جزئیات بدهی‌ها',
      items: payables,
    },
    {
      label: 'طلب معوق:',
      color: '#cf1322',
      amount: summary?.overdue_receivables ?? 0,
      title: 'جزئیات طلب‌های معوق',
      items: receivables.filter(isOverdueOpen),
    },
    {
      label: 'بدهی معوق:',
      color: '#ff7a45',
      amount: summary?.overdue_payables ?? 0,
      title: 'جزئیات بدهی‌های معوق',
      items: payables.filter(isOverdueOpen),
    },
  ];

  const popover = (items: ReceivableItem[], color: string) =>
    items.length === 0 ? (
      <Typography.Text type="secondary">موردی یافت نشد</Typography.Text>
    ) : (
      <div style={{ maxWidth: 380, maxHeight: 360, overflow: 'auto' }}>
        {items.map((r) => (
          <div
            key={`${r.source_type}-${r.id}`}
            style={{
              display: 'flex',
              justifyContent: 'space-between',
              gap: 12,
              padding: '4px 0',
              borderBottom: '1px solid #f0f0f0',
            }}
          >
            <div>
              <div>{popoverTitle(r)}</div>
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                {r.contact_name || '—'}
              </Typography.Text>
            </div>
            <span style={{ color, whiteSpace: 'nowrap' }}>{money(r.remaining_amount)}</span>
          </div>
        ))}
      </div>
    );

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
          <b className="receivable-remaining" style={{ color: tab === 'payables' ? '#fa541c' : '#cf1322' }}>
            {money(r.remaining_amount)}
          </b>
        ),
    },
    {
      title: tab === 'payables' ? 'چک پاس‌نشده' : 'چک وصول‌نشده',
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
          const payable = tab === 'payables';
          return (
            <Button
              size="small"
              onClick={() =>
                setPaying({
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
              onClick={() => setPaying({ id: d.id, debt_type: d.debt_type, remaining_amount: d.remaining_amount })}
            >
              پرداخت
            </Button>
          ) : null}
          <Button size="small" type="link" onClick={() => setDebtModal({ editing: d })}>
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

  const pagination = { defaultPageSize: 20, showSizeChanger: true };
  if (denied) return <NoAccessState />;
  return (
    <div className="receivables-page">
      <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        {cards.map((c) => (
          <Card key={c.label} size="small" style={{ flex: 1, minWidth: 160 }}>
            <Space>
              <span>{c.label}</span>
              <b style={{ color: c.color }} data-testid={`card-${c.label}`}>
                {moneyLabel(c.amount)}
              </b>
              <Popover trigger="click" title={c.title} content={popover(c.items ?? [], c.color)}>
                <InfoCircleOutlined style={{ cursor: 'pointer', color: c.color }} />
              </Popover>
            </Space>
          </Card>
        ))}
        <Card size="small" style={{ flex: 1, minWidth: 160 }}>
          <Space>
            <span>تراز:</span>
            <b style={{ color: balance.color }}>{`${moneyLabel(balance.amount)} ${balance.label}`}</b>
          </Space>
        </Card>
      </div>
      <Space wrap style={{ marginBottom: 8 }}>
        <Input
          allowClear
          aria-label="جستجو"
          placeholder="جستجو..."
          style={{ width: 220 }}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <Select aria-label="منبع" style={{ width: 130 }} value={source} onChange={setSource} options={SOURCE_FILTERS} />
        <Select
          style={{ width: 150 }}
          placeholder="فیلتر سنی"
          aria-label="فیلتر سنی"
          value={aging}
          onChange={setAging}
          options={AGING_FILTERS}
        />
        <Button loading={loading} onClick={() => void fetchAll()}>
          بروزرسانی
        </Button>
        <Button type="primary" onClick={() => setDebtModal({ editing: null })}>
          ثبت طلب/بدهی دستی
        </Button>
        <DocHelpLink slug={HELP_SLUGS.receivables} label="راهنمای طلب و بدهی" />
      </Space>
      <Tabs
        activeKey={tab}
        onChange={(k) => setTab(k as Tab)}
        items={[
          { key: 'receivables', label: `طلب‌ها (${shownReceivables.length})` },
          { key: 'payables', label: `بدهی‌ها (${shownPayables.length})` },
          { key: 'manual', label: `طلب و بدهی دستی (${shownManual.length})` },
        ]}
      />
      <div ref={wrapperRef}>
        {tab === 'manual' ? (
          <Table<ManualDebt>
            rowKey="id"
            size="small"
            loading={loading}
            dataSource={shownManual}
            columns={manualColumns}
            pagination={pagination}
            scroll={{ x: 1200, y: scrollY }}
            locale={{ emptyText: 'وام/قرض دستی ثبت نشده' }}
          />
        ) : (
          <Table<TableRow>
            rowKey="id"
            size="small"
            loading={loading}
            dataSource={groups}
            columns={itemColumns}
            pagination={pagination}
            scroll={{ x: 1200, y: scrollY }}
            rowClassName={(r) => (r.aging_bucket === '90+' ? 'ant-table-row-overdue' : '')}
            locale={{ emptyText: tab === 'payables' ? 'بدهی ثبت نشده' : 'طلبی ثبت نشده' }}
          />
        )}
      </div>
      {wizard.element}
      <ManualDebtModal
        open={debtModal !== null}
        editing={debtModal?.editing ?? null}
        onClose={() => setDebtModal(null)}
        moneyOpts={moneyOpts}
      />
      <PayDebtModal debt={paying} onClose={() => setPaying(null)} moneyOpts={moneyOpts} />
    </div>
  );
}

export default ReceivablesPage;
