// The drawer a tile opens under the tiles, one at a time: the period's profit
// and cash flow, and what makes up the receivables and the payables.
import Button from 'antd/es/button';
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { formatNumber } from '../../formatting/numberFormat';
import { DueBar, SourceRow, type ProView } from './ProParts';
import type { Drawer } from './useProDashboard';

function CloseDrawer({ pro }: Pick<ProView, 'pro'>) {
  return (
    <Button size="small" onClick={pro.drawer.close} className="drawer-close">
      بستن
    </Button>
  );
}

function ProfitDrawer({ data, pro, m, label }: ProView) {
  const { isDark } = data;
  const p = pro.period;
  return (
    <div className="pro-drawer drawer-profit">
      <div className="pro-drawer-head">
        <b>{pro.mayReport ? 'تحلیل سودآوری و گردش نقدی' : 'گردش نقدی بازه'}</b>
        <CloseDrawer pro={pro} />
      </div>
      {pro.mayReport ? (
        <div className="drawer-section">
          <div className="drawer-section-head">
            {`سودآوری ${label}`} <Link to="/reports/profit-loss">گزارش سود و زیان</Link>
          </div>
          {pro.report.error ? (
            <div className="dashboard-error">
              {pro.report.error}{' '}
              <Button size="small" onClick={pro.report.retry}>
                تلاش دوباره
              </Button>
            </div>
          ) : (
            <div className="drawer-figures">
              <span>
                فروش خالص<b>{m(pro.report.profit.revenue)}</b>
              </span>
              <span>
                بهای تمام‌شده<b>{m(pro.report.profit.cost)}</b>
              </span>
              <span className="is-strong">
                سود ناخالص<b>{m(pro.report.profit.profit)}</b>
              </span>
              <span>
                حاشیه سود<b>{`${formatNumber(Math.round(pro.report.profit.margin))}٪`}</b>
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
  );
}

function ReceivablesDrawer({ data, pro, m }: ProView) {
  const { docs, installments } = data;
  const rec = pro.dues.receivables;
  return (
    <div className="pro-drawer drawer-receivables">
      <div className="pro-drawer-head">
        <b>ترکیب مطالبات</b>
        <CloseDrawer pro={pro} />
      </div>
      {pro.dues.error ? (
        <div className="dashboard-error">
          {pro.dues.error}{' '}
          <Button size="small" onClick={pro.dues.retry}>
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
  );
}

function PayablesDrawer({ pro, m }: ProView) {
  const pay = pro.dues.payables;
  return (
    <div className="pro-drawer drawer-payables">
      <div className="pro-drawer-head">
        <b>ترکیب تعهدات</b>
        <CloseDrawer pro={pro} />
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
  );
}

const DRAWERS: Record<Exclude<Drawer, null>, (view: ProView) => ReactNode> = {
  profit: ProfitDrawer,
  receivables: ReceivablesDrawer,
  payables: PayablesDrawer,
};

/** The open drawer, if any. */
export function ProDrawer(view: ProView) {
  const open = view.pro.drawer.open;
  if (!open) return null;
  const Shown = DRAWERS[open];
  return <Shown {...view} />;
}
