// The pro layout: the period's sales, profit and receivables as tiles that
// open their drawers, ranked products and customers, the lists that need
// attention, the charts, and the quick invoice and full export of the hero.
import {
  ArrowDownOutlined,
  ArrowUpOutlined,
  CalendarOutlined,
  CaretDownOutlined,
  CaretUpOutlined,
} from '../../components/icons';
import Button from 'antd/es/button';
import Segmented from 'antd/es/segmented';
import Spin from 'antd/es/spin';
import Tooltip from 'antd/es/tooltip';
import type { ReactNode } from 'react';
import { Link, useNavigate } from 'react-router';
import { toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { borrowDialog } from '../../registry/lentDialogs';
import { AccountsPanel } from './AccountsPanel';
import { CashflowChart, NO_CASHFLOW_TEXT } from './CashflowChart';
import {
  daysGrade,
  dueDayText,
  growthBadge,
  PRO_RANGES,
  rangeLabel,
  saleStatus,
  type Breakdown,
  type CustomerGroup,
  type ProductMeasure,
} from './dashboardLogic';
import { DataErrors } from './DataErrors';
import { SalesTrendCard } from './SalesTrendCard';
import type { DashboardData } from './useDashboardData';
import { useProDashboard } from './useProDashboard';

const DocumentFormDialog = borrowDialog('documentFormDialog');

const STATUS_CHIPS = {
  paid: { text: 'تسویه', color: '#22c55e' },
  partial: { text: 'ناقص', color: '#f59e0b' },
  unpaid: { text: 'پرداخت‌نشده', color: '#ef4444' },
} as const;

function Panel({
  title,
  sub,
  footer,
  className,
  children,
}: {
  title: string;
  sub?: ReactNode;
  footer?: ReactNode;
  className?: string;
  children: ReactNode;
}) {
  return (
    <section className={`dashboard-panel ${className ?? ''}`}>
      <div className="dashboard-panel-head">
        <span className="dashboard-panel-title">{title}</span>
      </div>
      {sub ? <div className="dashboard-panel-sub">{sub}</div> : null}
      <div className="dashboard-panel-body">{children}</div>
      {footer ? <div className="dashboard-panel-foot">{footer}</div> : null}
    </section>
  );
}

const Empty = ({ text }: { text: string }) => <div className="dashboard-empty">{text}</div>;

function RankRow({
  rank,
  name,
  value,
  meta,
  sub,
  share,
  onClick,
}: {
  rank: number;
  name: string;
  value: string;
  meta: string;
  sub: string;
  share: number;
  onClick: () => void;
}) {
  const medal = rank === 1 ? 'gold' : rank === 2 ? 'silver' : rank === 3 ? 'bronze' : '';
  return (
    <button type="button" className="rank-row" onClick={onClick}>
      <span className={`rank-badge ${medal}`}>{formatNumber(rank)}</span>
      <span className="rank-main">
        <span className="rank-name">{name}</span>
        <span className="rank-sub">{sub}</span>
      </span>
      <span className="rank-figures">
        <b>{value}</b>
        <small>{meta}</small>
      </span>
      <span className="rank-bar">
        <span style={{ width: `${Math.max(3, share)}%` }} />
      </span>
    </button>
  );
}

function DueBar({ b, m }: { b: Breakdown; m: (v: number) => string }) {
  return (
    <>
      <div className="due-bar">
        <span className="due-overdue" style={{ width: `${b.overduePercent}%` }} />
      </div>
      <div className="due-legend">
        <span>{`معوق: ${m(b.overdue)} (${formatNumber(b.overdueCount)} مورد)`}</span>
        <span>{`جاری: ${m(b.current)}`}</span>
      </div>
    </>
  );
}

function SourceRow({
  label,
  amount,
  count,
  share,
  to,
}: {
  label: string;
  amount: string;
  count: string;
  share?: number;
  to?: string;
}) {
  const body = (
    <>
      <span className="source-label">{label}</span>
      <span className="source-count">{count}</span>
      <b className="source-amount">{amount}</b>
      {share === undefined ? null : (
        <span className="source-bar">
          <span style={{ width: `${Math.max(2, share)}%` }} />
        </span>
      )}
    </>
  );
  return to ? (
    <Link to={to} className="source-row">
      {body}
    </Link>
  ) : (
    <div className="source-row">{body}</div>
  );
}

export function ProDashboard({ data, current }: { data: DashboardData; current: { jy: number; jm: number } }) {
  const navigate = useNavigate();
  const pro = useProDashboard(data);
  const { money, docs, cash, cheques, installments, products, contactStats, isDark } = data;
  const m = (v: number) => formatMoney(v, money.currencyLabel, money.precision);
  const label = rangeLabel(pro.range);
  const p = pro.period;
  const growth = growthBadge(p.growth);
  const rec = pro.receivableBreakdown;
  const pay = pro.payableBreakdown;
  const overdueBadge = rec.overdueCount + installments.count;
  const caret = (d: 'profit' | 'receivables' | 'payables') =>
    pro.drawer === d ? <CaretUpOutlined /> : <CaretDownOutlined />;

  const tiles: {
    key: string;
    label: string;
    value: string;
    hint: ReactNode;
    accent: string;
    onClick: () => void;
    drawer?: 'profit' | 'receivables' | 'payables';
  }[] = [
    {
      key: 'sales',
      label: `فروش ${label}`,
      value: m(p.amount),
      hint: (
        <>
          {`${formatNumber(p.count)} فاکتور`}
          {growth ? (
            <span className={`growth-badge ${growth.up ? 'up' : 'down'}`}>
              {growth.up ? <ArrowUpOutlined /> : <ArrowDownOutlined />}
              {`${formatNumber(growth.value, growth.value % 1 ? 1 : 0)}٪`}
            </span>
          ) : null}
        </>
      ),
      accent: '#4f6ef7',
      onClick: () => navigate('/documents'),
    },
    {
      key: 'profit',
      label: pro.mayReport ? 'سود ناخالص' : 'وصولی بازه',
      value: pro.mayReport ? m(pro.profit.profit) : m(p.paid),
      hint: pro.mayReport ? `حاشیه ${formatNumber(Math.round(pro.profit.margin))}٪` : 'دریافت‌شده',
      accent: '#22c55e',
      onClick: () => pro.toggleDrawer('profit'),
      drawer: 'profit',
    },
    {
      key: 'receivables',
      label: 'مطالبات',
      value: m(rec.total),
      hint: (
        <>
          {`${formatNumber(rec.count)} مورد`}
          {overdueBadge > 0 ? <span className="overdue-badge">{`${formatNumber(overdueBadge)} معوق`}</span> : null}
        </>
      ),
      accent: '#f97316',
      onClick: () => pro.toggleDrawer('receivables'),
      drawer: 'receivables',
    },
    {
      key: 'payables',
      label: 'تعهدات',
      value: m(pay.total),
      hint: (
        <>
          {`${formatNumber(pay.count)} مورد`}
          {pay.overdueCount > 0 ? (
            <span className="overdue-badge">{`${formatNumber(pay.overdueCount)} معوق`}</span>
          ) : null}
        </>
      ),
      accent: '#dc2626',
      onClick: () => pro.toggleDrawer('payables'),
      drawer: 'payables',
    },
    {
      key: 'average',
      label: 'میانگین فاکتور',
      value: m(p.average),
      hint: `در ${label}`,
      accent: '#7c3aed',
      onClick: () => navigate('/documents'),
    },
  ];

  const close = (
    <Button size="small" onClick={pro.closeDrawer} className="drawer-close">
      بستن
    </Button>
  );

  const measureOptions: { value: ProductMeasure; label: string }[] = [
    { value: 'revenue', label: 'مبلغ فروش' },
    { value: 'quantity', label: 'تعداد' },
    ...(pro.mayReport ? [{ value: 'profit' as const, label: 'سود' }] : []),
  ];
  const openCustomer = (g: CustomerGroup) =>
    navigate(g.contactId !== null ? `/contacts/${g.contactId}/ledger` : '/contacts');

  return (
    <div className="dashboard pro-dashboard">
      <div className="pro-hero">
        <div>
          <h2 className="dashboard-greeting">{data.greeting}</h2>
          <div className="dashboard-date">
            <CalendarOutlined /> {data.jalaliDate}
          </div>
        </div>
        <div className="pro-range">
          <span>بازه تحلیل</span>
          <Segmented
            className="pro-range-control"
            aria-label="بازه تحلیل"
            value={pro.range}
            options={PRO_RANGES.map((r) => ({ value: r.key, label: r.label }))}
            onChange={(v) => pro.setRange(v as typeof pro.range)}
          />
        </div>
        <div className="pro-actions">
          <Button type="primary" onClick={pro.openQuick} className="quick-invoice">
            صدور فاکتور سریع
          </Button>
          {pro.mayExport ? (
            <Button loading={pro.exporting} disabled={pro.exporting} onClick={() => void pro.exportAll()}>
              {pro.exporting ? 'در حال تهیه خروجی…' : 'خروجی کامل اکسل'}
            </Button>
          ) : null}
        </div>
        <div className="pro-pills">
          <Link to="/products">{`${formatNumber(products.stats.total)} کالا و خدمت`}</Link>
          <Link to="/contacts">{`${formatNumber(contactStats.total)} طرف حساب`}</Link>
          <Link to="/documents">{`${formatNumber(p.count)} فاکتور در ${label}`}</Link>
          <Link to="/crm">{`${formatNumber(p.activeCustomers)} مشتری فعال`}</Link>
          {products.lowStock.count > 0 ? (
            <Link to="/products" className="pill-warning">
              {`${formatNumber(products.lowStock.count)} کالای رو به اتمام`}
            </Link>
          ) : null}
        </div>
      </div>
      <Spin spinning={data.loading}>
        <DataErrors errors={data.errors} />
        <div className="pro-tiles">
          {tiles.map((t) => (
            <button
              type="button"
              key={t.key}
              className={`pro-tile tile-${t.key}${t.drawer && pro.drawer === t.drawer ? ' is-open' : ''}`}
              style={{ borderTopColor: t.accent }}
              onClick={t.onClick}
            >
              <div className="pro-tile-label">
                {t.label} {t.drawer ? caret(t.drawer) : null}
              </div>
              <div className="pro-tile-value" style={{ color: t.accent }}>
                {t.value}
              </div>
              <div className="pro-tile-hint">{t.hint}</div>
            </button>
          ))}
        </div>

        {pro.drawer === 'profit' ? (
          <div className="pro-drawer drawer-profit">
            <div className="pro-drawer-head">
              <b>{pro.mayReport ? 'تحلیل سودآوری و گردش نقدی' : 'گردش نقدی بازه'}</b>
              {close}
            </div>
            {pro.mayReport ? (
              <div className="drawer-section">
                <div className="drawer-section-head">
                  {`سودآوری ${label}`} <Link to="/reports/profit-loss">گزارش سود و زیان</Link>
                </div>
                {pro.reportError ? (
                  <div className="dashboard-error">
                    {pro.reportError}{' '}
                    <Button size="small" onClick={pro.retryReport}>
                      تلاش دوباره
                    </Button>
                  </div>
                ) : (
                  <div className="drawer-figures">
                    <span>
                      فروش خالص<b>{m(pro.profit.revenue)}</b>
                    </span>
                    <span>
                      بهای تمام‌شده<b>{m(pro.profit.cost)}</b>
                    </span>
                    <span className="is-strong">
                      سود ناخالص<b>{m(pro.profit.profit)}</b>
                    </span>
                    <span>
                      حاشیه سود<b>{`${formatNumber(Math.round(pro.profit.margin))}٪`}</b>
                    </span>
                  </div>
                )}
              </div>
            ) : null}
            <div className="drawer-section">
              <div className="drawer-section-head">
                {`گردش نقدی ${label}`} <Link to="/cashflow">درآمد و هزینه</Link>
              </div>
              <div className="drawer-hint">از ماژول درآمد و هزینه — جدا از سود فاکتوری</div>
              <div className="drawer-figures">
                <span>
                  درآمد<b>{m(p.income.amount)}</b>
                  <small>{`${formatNumber(p.income.count)} مورد`}</small>
                </span>
                <span>
                  هزینه<b>{m(p.expense.amount)}</b>
                  <small>{`${formatNumber(p.expense.count)} مورد`}</small>
                </span>
                <span className="is-strong">
                  خالص نقدی
                  <b style={{ color: p.net >= 0 ? (isDark ? '#4ade80' : '#22c55e') : isDark ? '#fb923c' : '#f97316' }}>
                    {m(p.net)}
                  </b>
                </span>
              </div>
            </div>
          </div>
        ) : null}

        {pro.drawer === 'receivables' ? (
          <div className="pro-drawer drawer-receivables">
            <div className="pro-drawer-head">
              <b>ترکیب مطالبات</b>
              {close}
            </div>
            {pro.receivablesError ? (
              <div className="dashboard-error">
                {pro.receivablesError}{' '}
                <Button size="small" onClick={pro.retryReceivables}>
                  تلاش دوباره
                </Button>
              </div>
            ) : null}
            <div className="drawer-section">
              <div className="drawer-section-head">
                منابع طلب <Link to="/receivables">صفحه مطالبات</Link>
              </div>
              <SourceRow
                label="طلب از فاکتورها"
                amount={m(rec.sources.invoice.amount)}
                count={`${formatNumber(rec.sources.invoice.count)} مورد`}
                share={rec.sources.invoice.share}
              />
              <SourceRow
                label="چک‌های دریافتنی"
                amount={m(rec.sources.cheque.amount)}
                count={`${formatNumber(rec.sources.cheque.count)} فقره`}
                share={rec.sources.cheque.share}
              />
              <SourceRow
                label="بدهی‌های دستی"
                amount={m(rec.sources.manual.amount)}
                count={`${formatNumber(rec.sources.manual.count)} مورد`}
                share={rec.sources.manual.share}
              />
            </div>
            <div className="drawer-section">
              <div className="drawer-section-head">وضعیت سررسید</div>
              <DueBar b={rec} m={m} />
              <SourceRow
                label="اقساط معوق"
                amount={m(installments.amount)}
                count={`${formatNumber(installments.count)} قسط`}
                to="/installments"
              />
              <SourceRow
                label="فاکتورهای سررسیدگذشته"
                amount={m(docs.overdueInvoices.total)}
                count={`${formatNumber(docs.overdueInvoices.count)} فاکتور`}
                to="/receivables"
              />
            </div>
          </div>
        ) : null}

        {pro.drawer === 'payables' ? (
          <div className="pro-drawer drawer-payables">
            <div className="pro-drawer-head">
              <b>ترکیب تعهدات</b>
              {close}
            </div>
            <div className="drawer-section">
              <div className="drawer-section-head">
                منابع بدهی <Link to="/receivables">صفحه مطالبات</Link>
              </div>
              <SourceRow
                label="بدهی بابت خرید"
                amount={m(pay.sources.invoice.amount)}
                count={`${formatNumber(pay.sources.invoice.count)} فاکتور`}
                share={pay.sources.invoice.share}
              />
              <SourceRow
                label="چک‌های پرداختنی"
                amount={m(pay.sources.cheque.amount)}
                count={`${formatNumber(pay.sources.cheque.count)} فقره`}
                share={pay.sources.cheque.share}
              />
              <SourceRow
                label="بدهی‌های دستی"
                amount={m(pay.sources.manual.amount)}
                count={`${formatNumber(pay.sources.manual.count)} مورد`}
                share={pay.sources.manual.share}
              />
            </div>
            <div className="drawer-section">
              <div className="drawer-section-head">وضعیت سررسید</div>
              <DueBar b={pay} m={m} />
            </div>
          </div>
        ) : null}

        <div className="pro-row three">
          <Panel
            title="کالاهای پرفروش"
            className="panel-top-products"
            sub={
              <>
                {`۷ کالای برتر در ${label}`}
                <Segmented
                  size="small"
                  className="measure-control"
                  aria-label="سنجه کالاهای پرفروش"
                  value={pro.measure}
                  options={measureOptions}
                  onChange={(v) => pro.setMeasure(v as ProductMeasure)}
                />
              </>
            }
            footer={<Link to="/products">گزارش کامل کالاها</Link>}
          >
            <Spin spinning={pro.reportLoading}>
              {pro.reportError && !pro.drawer ? (
                <div className="dashboard-error">
                  {pro.reportError}{' '}
                  <Button size="small" onClick={pro.retryReport}>
                    تلاش دوباره
                  </Button>
                </div>
              ) : pro.ranked.length === 0 ? (
                <Empty text={pro.reportLoading ? 'در حال محاسبه…' : 'فروشی در این بازه ثبت نشده'} />
              ) : (
                pro.ranked
                  .slice(0, 7)
                  .map((r, i) => (
                    <RankRow
                      key={r.product_id}
                      rank={i + 1}
                      name={r.name}
                      value={pro.measure === 'quantity' ? `${formatNumber(r.quantity)} عدد` : m(r[pro.measure])}
                      meta={pro.measure === 'quantity' ? m(r.revenue) : `${formatNumber(r.quantity)} فروش‌رفته`}
                      sub={pro.mayReport ? `حاشیه ${formatNumber(Math.round(r.margin_percent))}٪` : r.code}
                      share={r.share}
                      onClick={() => navigate(`/products/edit/${r.product_id}`)}
                    />
                  ))
              )}
            </Spin>
          </Panel>
          <Panel
            title="مشتریان ارزشمند"
            className="panel-top-amount"
            sub={`بیشترین مبلغ خرید در ${label}`}
            footer={<Link to="/contacts">همه مشتریان</Link>}
          >
            {p.topByAmount.length === 0 ? (
              <Empty text="خریدی در این بازه ثبت نشده" />
            ) : (
              p.topByAmount
                .slice(0, 7)
                .map((g, i) => (
                  <RankRow
                    key={g.key}
                    rank={i + 1}
                    name={g.name}
                    value={m(g.amount)}
                    meta={`${formatNumber(g.count)} فاکتور`}
                    sub={g.outstanding > 0 ? `بدهی ${m(g.outstanding)}` : 'تسویه کامل'}
                    share={g.share}
                    onClick={() => openCustomer(g)}
                  />
                ))
            )}
          </Panel>
          <Panel title="مشتریان وفادار" className="panel-top-count" sub={`بیشترین تعداد خرید در ${label}`}>
            {p.topByCount.length === 0 ? (
              <Empty text="خریدی در این بازه ثبت نشده" />
            ) : (
              p.topByCount
                .slice(0, 7)
                .map((g, i) => (
                  <RankRow
                    key={g.key}
                    rank={i + 1}
                    name={g.name}
                    value={`${formatNumber(g.count)} خرید`}
                    meta={`میانگین ${m(g.average)}`}
                    sub={g.lastDate ? `آخرین خرید ${toJalali(g.lastDate)}` : ''}
                    share={g.share}
                    onClick={() => openCustomer(g)}
                  />
                ))
            )}
          </Panel>
        </div>

        <div className="pro-row three">
          <Panel
            title="آخرین فاکتورها"
            sub="جدیدترین فروش‌ها"
            className="panel-latest"
            footer={<Link to="/documents">همه فاکتورها</Link>}
          >
            {docs.recent.length === 0 ? (
              <Empty text="فاکتوری ثبت نشده" />
            ) : (
              docs.recent.slice(0, 8).map((r) => {
                const chip = STATUS_CHIPS[saleStatus(r)];
                return (
                  <button
                    type="button"
                    key={r.doc.id}
                    className="list-row"
                    onClick={() => navigate(`/documents/detail/${r.doc.id}`)}
                  >
                    <span>{r.doc.invoice_number || r.doc.id}</span>
                    <span className="list-main">{r.doc.contact_name || 'مشتری متفرقه'}</span>
                    <span>{toJalali(r.doc.date)}</span>
                    <b>{m(r.amount)}</b>
                    <span className="status-chip" style={{ color: chip.color, background: `${chip.color}1f` }}>
                      {chip.text}
                    </span>
                  </button>
                );
              })
            )}
          </Panel>
          <Panel
            title="اقساط معوق"
            className="panel-installments"
            sub={`${formatNumber(installments.count)} قسط • ${m(installments.amount)}`}
            footer={<Link to="/installments">مدیریت اقساط</Link>}
          >
            {installments.rows.length === 0 ? (
              <Empty text="قسط معوقی وجود ندارد" />
            ) : (
              installments.rows.map((r) => (
                <button type="button" key={r.key} className="list-row" onClick={() => navigate('/installments')}>
                  <span className="list-main">
                    {r.contactName}
                    <small>{`قسط ${formatNumber(r.number)} • فاکتور ${r.invoiceNumber} • ${toJalali(r.dueDate)}`}</small>
                  </span>
                  <b>{m(r.amount)}</b>
                  <span className={`days-badge ${daysGrade(r.days)}`}>{`${formatNumber(r.days)} روز`}</span>
                </button>
              ))
            )}
          </Panel>
          <Panel
            title="بدهی‌های معوق"
            className="panel-overdue-invoices"
            sub={`${formatNumber(docs.overdueInvoices.count)} فاکتور • ${m(docs.overdueInvoices.total)}`}
            footer={<Link to="/receivables">مطالبات</Link>}
          >
            {docs.overdueInvoices.rows.length === 0 ? (
              <Empty text="بدهی سررسیدگذشته‌ای نیست" />
            ) : (
              docs.overdueInvoices.rows.map((r) => (
                <button
                  type="button"
                  key={r.id}
                  className="list-row"
                  onClick={() => navigate(`/documents/detail/${r.id}`)}
                >
                  <span className="list-main">
                    {r.contactName}
                    <small>{`فاکتور ${r.invoiceNumber} • سررسید ${toJalali(r.dueDate)}`}</small>
                  </span>
                  <b>{m(r.remaining)}</b>
                  <span className={`days-badge ${daysGrade(r.days)}`}>{`${formatNumber(r.days)} روز`}</span>
                </button>
              ))
            )}
          </Panel>
        </div>

        <SalesTrendCard figures={docs} current={current} money={money} isDark={isDark} compact />

        <Panel
          title="درآمد و هزینه"
          className="panel-cashflow"
          sub={
            <>
              ۶ ماه گذشته{' '}
              <span
                className={`net-tag${cash.monthNet < 0 ? ' is-negative' : ''}`}
              >{`خالص ماه: ${m(cash.monthNet)}`}</span>
            </>
          }
        >
          {cash.hasAmount ? (
            <CashflowChart figures={cash} money={money} isDark={isDark} height={240} />
          ) : (
            <Empty text={NO_CASHFLOW_TEXT} />
          )}
        </Panel>

        <div className={`pro-row ${data.showAccounts ? 'three' : 'two'}`}>
          <Panel
            title="کالاهای رو به اتمام"
            className="panel-low-stock"
            sub={`${formatNumber(products.lowStock.count)} کالا زیر نقطه سفارش`}
            footer={<Link to="/products">انبار</Link>}
          >
            {products.lowStock.rows.length === 0 ? (
              <Empty text="موجودی همه کالاها مناسب است" />
            ) : (
              products.lowStock.rows.map((r) => (
                <button
                  type="button"
                  key={r.id}
                  className="list-row"
                  onClick={() => navigate(`/products/edit/${r.id}`)}
                >
                  <span className="list-main">
                    {r.name}
                    <small>{r.code}</small>
                  </span>
                  {r.stock <= 0 ? (
                    <span className="stock-out">ناموجود</span>
                  ) : (
                    <span>{`${formatNumber(r.stock)} ${r.unit}`}</span>
                  )}
                </button>
              ))
            )}
          </Panel>
          <Panel
            title="چک‌های پیش‌رو"
            className="panel-cheques"
            sub={
              <>
                سررسید تا ۳۰ روز آینده{' '}
                <Tooltip title="دریافتنی / پرداختنی">
                  <span className="cheque-soon">
                    <span style={{ color: '#22c55e' }}>{formatNumber(cheques.soon.receivedSoon)}</span>
                    {' / '}
                    <span style={{ color: '#f97316' }}>{formatNumber(cheques.soon.issuedSoon)}</span>
                  </span>
                </Tooltip>
              </>
            }
            footer={<Link to="/cheques">مدیریت چک‌ها</Link>}
          >
            {cheques.upcoming.rows.length === 0 ? (
              <Empty text="چکی در ۳۰ روز آینده سررسید ندارد" />
            ) : (
              cheques.upcoming.rows.map((c) => (
                <button type="button" key={c.key} className="list-row" onClick={() => navigate('/cheques')}>
                  <span className={`cheque-dir ${c.direction}`}>{c.direction === 'received' ? '↙' : '↗'}</span>
                  <span className="list-main">
                    {c.party}
                    <small>{`${toJalali(c.dueDate)} • ${toPersianDigits(dueDayText(c.days))}`}</small>
                  </span>
                  <b>{m(c.amount)}</b>
                </button>
              ))
            )}
          </Panel>
          {data.showAccounts ? (
            <AccountsPanel
              rows={data.accounts}
              totalBalance={data.totalBalance}
              accountCount={data.accountCount}
              money={money}
              compact
            />
          ) : null}
        </div>

        <div className="pro-footer">
          <span>{`پرفروش‌ترین کالا: ${pro.topByRevenue?.name ?? '—'}`}</span>
          <span>{`بهترین مشتری: ${p.topByAmount[0]?.name ?? '—'}`}</span>
          <span>{`مشتری فعال: ${formatNumber(p.activeCustomers)}`}</span>
          <span>{`کالا: ${formatNumber(products.stats.goods)} • خدمت: ${formatNumber(products.stats.services)}`}</span>
        </div>
      </Spin>
      {pro.quickOpen ? (
        <DocumentFormDialog
          key={pro.quickKey}
          open={pro.quickOpen}
          title="صدور فاکتور فروش جدید"
          onClose={pro.closeQuick}
          onSuccess={pro.closeQuick}
        />
      ) : null}
    </div>
  );
}
