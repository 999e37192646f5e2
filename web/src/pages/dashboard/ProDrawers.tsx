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

type Side = 'receivables' | 'payables';
type SourceKey = 'invoice' | 'cheque' | 'manual';

// The receivables and payables drawers are one shape: what the side is made
// of by source, then its due dates; the receivables add what is overdue
// beside the invoices and the receivables' read error.
const DUES: Record<
  Side,
  {
    className: string;
    title: string;
    sourcesHead: string;
    sources: { key: SourceKey; label: string; unit: string }[];
    showsError: boolean;
    overdue?: (view: ProView) => ReactNode;
  }
> = {
  receivables: {
    className: 'pro-drawer drawer-receivables',
    title: 'ترکیب مطالبات',
    sourcesHead: 'منابع طلب',
    sources: [
      { key: 'invoice', label: 'طلب از فاکتورها', unit: 'مورد' },
      { key: 'cheque', label: 'چک‌های دریافتنی', unit: 'فقره' },
      { key: 'manual', label: 'بدهی‌های دستی', unit: 'مورد' },
    ],
    showsError: true,
    overdue: ({ data: { docs, installments }, m }) => (
      <>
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
      </>
    ),
  },
  payables: {
    className: 'pro-drawer drawer-payables',
    title: 'ترکیب تعهدات',
    sourcesHead: 'منابع بدهی',
    sources: [
      { key: 'invoice', label: 'بدهی بابت خرید', unit: 'فاکتور' },
      { key: 'cheque', label: 'چک‌های پرداختنی', unit: 'فقره' },
      { key: 'manual', label: 'بدهی‌های دستی', unit: 'مورد' },
    ],
    showsError: false,
  },
};

function DuesDrawer({ side, view }: { side: Side; view: ProView }) {
  const { pro, m } = view;
  const row = DUES[side];
  const dues = pro.dues[side];
  return (
    <div className={row.className}>
      <div className="pro-drawer-head">
        <b>{row.title}</b>
        <CloseDrawer pro={pro} />
      </div>
      {row.showsError && pro.dues.error ? (
        <div className="dashboard-error">
          {pro.dues.error}{' '}
          <Button size="small" onClick={pro.dues.retry}>
            تلاش دوباره
          </Button>
        </div>
      ) : null}
      <div className="drawer-section">
        <div className="drawer-section-head">
          {row.sourcesHead} <Link to="/receivables">صفحه مطالبات</Link>
        </div>
        {row.sources.map(({ key, label, unit }) => (
          <SourceRow
            key={key}
            label={label}
            amount={m(dues.sources[key].amount)}
            count={`${formatNumber(dues.sources[key].count)} ${unit}`}
            share={dues.sources[key].share}
          />
        ))}
      </div>
      <div className="drawer-section">
        <div className="drawer-section-head">وضعیت سررسید</div>
        <DueBar b={dues} m={m} />
        {row.overdue?.(view)}
      </div>
    </div>
  );
}

const DRAWERS: Record<Exclude<Drawer, null>, (view: ProView) => ReactNode> = {
  profit: ProfitDrawer,
  receivables: (view) => <DuesDrawer side="receivables" view={view} />,
  payables: (view) => <DuesDrawer side="payables" view={view} />,
};

/** The open drawer, if any. */
export function ProDrawer(view: ProView) {
  const open = view.pro.drawer.open;
  if (!open) return null;
  const Shown = DRAWERS[open];
  return <Shown {...view} />;
}
