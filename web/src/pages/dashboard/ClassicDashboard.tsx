// The classic layout: gradient key figures, four small cards, the accounts,
// the sales trend, income against expense, the latest sales and a strip of
// counts. It loads nothing itself; every figure follows the stores.
import { InfoCircleOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Spin from 'antd/es/spin';
import Table from 'antd/es/table';
import Tooltip from 'antd/es/tooltip';
import type { ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { toJalali } from '../../formatting/dates';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { AccountsPanel } from './AccountsPanel';
import { CashflowChart } from './CashflowChart';
import { changeBadge, type SaleRow } from './dashboardLogic';
import { DataErrors } from './DataErrors';
import { SalesTrendCard } from './SalesTrendCard';
import type { DashboardData } from './useDashboardData';

type KeyCard = { title: string; value: string; sub: ReactNode; from: string; to: string; className: string };

export function ClassicDashboard({ data, current }: { data: DashboardData; current: { jy: number; jm: number } }) {
  const navigate = useNavigate();
  const { money, docs, cash, cheques, installments, products, contactStats, isDark } = data;
  const m = (v: number) => formatMoney(v, money.currencyLabel, money.precision);
  const k = docs.salesKpis;
  const badge = changeBadge(k.monthDeltaPct);
  // Only what is past due: the invoices past their due date and the overdue
  // installments. What is merely unpaid has its own card.
  const overdueAmount = docs.overdueInvoices.total + installments.amount;
  const keyCards: KeyCard[] = [
    {
      className: 'kpi-month',
      title: 'فروش ماه جاری',
      value: m(k.monthAmount),
      sub: (
        <>
          {`${formatNumber(k.monthCount)} فاکتور`}
          {badge ? (
            <Tooltip
              title={`مقایسه هم‌دوره — ${k.prevMonthLabel} تا روز ${formatNumber(k.compareThroughDay)}: ${m(
                k.prevMonthToDateAmount,
              )} (${formatNumber(k.prevMonthToDateCount)} فاکتور) · کل ${k.prevMonthLabel}: ${m(k.prevMonthAmount)}`}
            >
              <span className="change-badge">{`${badge.arrow} ${formatNumber(badge.value, 1)}٪`}</span>
            </Tooltip>
          ) : null}
        </>
      ),
      from: '#4f6ef7',
      to: '#7b93ff',
    },
    {
      className: 'kpi-total',
      title: 'جمع فروش کل',
      value: m(k.totalAmount),
      sub: `${formatNumber(k.totalCount)} فاکتور`,
      from: '#7c3aed',
      to: '#a78bfa',
    },
    {
      className: 'kpi-overdue',
      title: 'مطالبات معوق',
      value: m(overdueAmount),
      sub: `${formatNumber(docs.overdueInvoices.count)} فاکتور سررسیدگذشته • ${formatNumber(installments.count)} قسط معوق`,
      from: '#f97316',
      to: '#fb923c',
    },
    {
      className: 'kpi-outstanding',
      title: 'مانده تسویه‌نشده',
      value: m(docs.unpaid.totalOutstanding),
      sub: `${formatNumber(docs.unpaid.totalOutstandingCount)} فاکتور تسویه نشده`,
      from: '#0ea5e9',
      to: '#38bdf8',
    },
  ];
  if (docs.proforma.count > 0) {
    keyCards.push({
      className: 'kpi-proforma',
      title: 'پیش‌فاکتور',
      value: m(docs.proforma.amount),
      sub: `${formatNumber(docs.proforma.count)} پیش‌فاکتور`,
      from: '#d97706',
      to: '#fbbf24',
    });
  }
  const small = [
    {
      className: 'small-income',
      title: 'درآمد ماه',
      value: m(cash.monthIncome),
      hint: 'مجموع دریافت‌ها (نه سود)',
      tip: 'جمع دریافت‌های ثبت‌شده در صندوق/حساب‌ها طی این ماه. این مقدار سود خالص نیست.',
      to: '/cashflow',
      color: '#22c55e',
    },
    {
      className: 'small-expense',
      title: 'هزینه ماه',
      value: m(cash.monthExpense),
      hint: 'مجموع پرداخت‌ها (نه زیان)',
      tip: 'جمع پرداخت‌های ثبت‌شده از صندوق/حساب‌ها طی این ماه. این مقدار زیان خالص نیست.',
      to: '/cashflow',
      color: '#f97316',
    },
    {
      className: 'small-cheques',
      title: 'چک سررسید (۷ روز)',
      value: `${formatNumber(cheques.soon.receivedSoon + cheques.soon.issuedSoon)} فقره`,
      hint: 'چک‌های ۷ روز آینده',
      tip: 'مجموع چک‌های دریافتی و پرداختی که تاریخ سررسیدشان در ۷ روز آینده است.',
      to: '/cheques',
      color: '#0ea5e9',
    },
    {
      className: 'small-installments',
      title: 'اقساط معوق',
      value: `${formatNumber(installments.count)} قسط`,
      hint: 'سررسید گذشته و تسویه‌نشده',
      tip: 'تعداد اقساطی که تاریخ سررسیدشان گذشته و هنوز پرداخت نشده‌اند.',
      to: '/installments',
      color: '#ef4444',
    },
  ];
  const strip = [
    { label: 'کالا', value: products.stats.goods, to: '/products' },
    { label: 'خدمات', value: products.stats.services, to: '/products' },
    { label: 'مشتریان', value: contactStats.customers + contactStats.both, to: '/contacts' },
    { label: 'ناموجود', value: products.stats.outOfStock, to: '/products' },
    { label: 'چک دریافتی سررسید', value: cheques.soon.receivedSoon, to: '/cheques' },
    { label: 'تامین‌کنندگان', value: contactStats.suppliers, to: '/contacts' },
  ];
  return (
    <div className="dashboard classic-dashboard">
      <div className="dashboard-header">
        <div>
          <h2 className="dashboard-greeting">{`${data.today.greeting} 👋`}</h2>
          <div className="dashboard-date">{data.today.jalaliDate}</div>
        </div>
        <span style={{ flex: 1 }} />
        <Button onClick={() => navigate('/products')}>{`${formatNumber(products.stats.total)} کالا/خدمت`}</Button>
        <Button onClick={() => navigate('/contacts')}>{`${formatNumber(contactStats.total)} شخص`}</Button>
        <Button onClick={() => navigate('/documents')}>{`${formatNumber(k.totalCount)} فاکتور`}</Button>
      </div>
      <Spin spinning={data.reads.loading}>
        <DataErrors errors={data.reads.errors} />
        <div className={`key-cards cols-${keyCards.length > 4 ? 5 : 4}`}>
          {keyCards.map((c) => (
            <button
              type="button"
              key={c.title}
              className={`key-card ${c.className}`}
              style={isDark ? undefined : { background: `linear-gradient(135deg, ${c.from}, ${c.to})` }}
              onClick={() => navigate('/documents')}
            >
              <div className="key-card-title">{c.title}</div>
              <div className="key-card-value">{c.value}</div>
              <div className="key-card-sub">{c.sub}</div>
            </button>
          ))}
        </div>
        <div className="small-cards">
          {small.map((c) => (
            <button
              type="button"
              key={c.title}
              className={`small-card ${c.className}`}
              style={{ borderTopColor: c.color }}
              onClick={() => navigate(c.to)}
            >
              <div className="small-card-title">
                {c.title}
                <Tooltip title={c.tip}>
                  <InfoCircleOutlined
                    className="small-card-info"
                    onClick={(e) => e.stopPropagation()}
                    style={{ marginInlineStart: 6 }}
                  />
                </Tooltip>
              </div>
              <div className="small-card-value" style={{ color: c.color }}>
                {c.value}
              </div>
              <div className="small-card-hint">{c.hint}</div>
            </button>
          ))}
        </div>
        {data.accounts.shown ? (
          <AccountsPanel
            rows={data.accounts.rows}
            totalBalance={data.accounts.totalBalance}
            accountCount={data.accounts.count}
            money={money}
          />
        ) : null}
        <SalesTrendCard figures={docs} current={current} money={money} isDark={isDark} />
        <div className="dashboard-pair">
          <Card title="درآمد و هزینه" extra={<small>۶ ماه اخیر</small>} className="cashflow-card">
            <CashflowChart figures={cash} money={money} isDark={isDark} />
          </Card>
          <Card title="آخرین فاکتورهای فروش" extra={<small>۵ فاکتور اخیر</small>} className="recent-card">
            <Table<SaleRow>
              size="small"
              pagination={false}
              rowKey={(r) => r.doc.id}
              dataSource={docs.recent.slice(0, 5)}
              locale={{ emptyText: 'فاکتوری ثبت نشده' }}
              onRow={(r) => ({ onClick: () => navigate(`/documents/edit/${r.doc.id}`), style: { cursor: 'pointer' } })}
              columns={[
                { title: 'شماره', render: (_, r) => r.doc.invoice_number || r.doc.id },
                { title: 'مشتری', render: (_, r) => r.doc.contact_name || '—' },
                { title: 'تاریخ', render: (_, r) => toJalali(r.doc.date) },
                { title: 'مبلغ', render: (_, r) => m(r.amount) },
              ]}
            />
          </Card>
        </div>
        <div className="summary-strip">
          {strip.map((s) => (
            <button type="button" key={s.label} className="summary-item" onClick={() => navigate(s.to)}>
              <span>{s.label}</span>
              <b>{formatNumber(s.value)}</b>
            </button>
          ))}
        </div>
      </Spin>
    </div>
  );
}
