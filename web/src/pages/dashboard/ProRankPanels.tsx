// The ranked panels of the pro layout: the period's best-selling products by
// the chosen measure, and its customers by amount and by count of purchases.
import Button from 'antd/es/button';
import Segmented from 'antd/es/segmented';
import Spin from 'antd/es/spin';
import type { ReactNode } from 'react';
import { Link, useNavigate } from 'react-router';
import { toJalali } from '../../formatting/dates';
import { formatNumber } from '../../formatting/numberFormat';
import type { CustomerGroup, ProductMeasure } from './dashboardLogic';
import { Empty, Panel, RankRow, type ProView, type RankRowProps } from './ProParts';

const useOpenCustomer = () => {
  const navigate = useNavigate();
  return (g: CustomerGroup) => navigate(g.contactId !== null ? `/contacts/${g.contactId}/ledger` : '/contacts');
};

// A ranked panel shows its first seven rows.
function RankList<T>({
  rows,
  empty,
  row,
}: {
  rows: T[];
  empty: string;
  row: (r: T) => Omit<RankRowProps, 'rank'> & { key: string | number };
}) {
  if (rows.length === 0) return <Empty text={empty} />;
  return rows.slice(0, 7).map((r, i) => {
    const { key, ...props } = row(r);
    return <RankRow key={key} rank={i + 1} {...props} />;
  });
}
export function TopProductsPanel({ pro, m, label }: ProView) {
  const navigate = useNavigate();
  const { report } = pro;
  const measureOptions: { value: ProductMeasure; label: string }[] = [
    { value: 'revenue', label: 'مبلغ فروش' },
    { value: 'quantity', label: 'تعداد' },
    ...(pro.mayReport ? [{ value: 'profit' as const, label: 'سود' }] : []),
  ];
  return (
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
            value={report.measure}
            options={measureOptions}
            onChange={(v) => report.setMeasure(v as ProductMeasure)}
          />
        </>
      }
      footer={<Link to="/products">گزارش کامل کالاها</Link>}
    >
      <Spin spinning={report.loading}>
        {report.error && !pro.drawer.open ? (
          <div className="dashboard-error">
            {report.error}{' '}
            <Button size="small" onClick={report.retry}>
              تلاش دوباره
            </Button>
          </div>
        ) : (
          <RankList
            rows={report.ranked}
            empty={report.loading ? 'در حال محاسبه…' : 'فروشی در این بازه ثبت نشده'}
            row={(r) => ({
              key: r.product_id,
              name: r.name,
              value: report.measure === 'quantity' ? `${formatNumber(r.quantity)} عدد` : m(r[report.measure]),
              meta: report.measure === 'quantity' ? m(r.revenue) : `${formatNumber(r.quantity)} فروش‌رفته`,
              sub: pro.mayReport ? `حاشیه ${formatNumber(Math.round(r.margin_percent))}٪` : r.code,
              share: r.share,
              onClick: () => navigate(`/products/edit/${r.product_id}`),
            })}
          />
        )}
      </Spin>
    </Panel>
  );
}

// The two customer rankings differ only in their order and the figures each
// row shows.
const CUSTOMER_RANKS: Record<
  'amount' | 'count',
  {
    title: string;
    className: string;
    sub: string;
    rows: (p: ProView['pro']['period']) => CustomerGroup[];
    figures: (g: CustomerGroup, m: ProView['m']) => { value: string; meta: string; sub: string };
    footer?: ReactNode;
  }
> = {
  amount: {
    title: 'مشتریان ارزشمند',
    className: 'panel-top-amount',
    sub: 'بیشترین مبلغ خرید در',
    rows: (p) => p.topByAmount,
    figures: (g, m) => ({
      value: m(g.amount),
      meta: `${formatNumber(g.count)} فاکتور`,
      sub: g.outstanding > 0 ? `بدهی ${m(g.outstanding)}` : 'تسویه کامل',
    }),
    footer: <Link to="/contacts">همه مشتریان</Link>,
  },
  count: {
    title: 'مشتریان وفادار',
    className: 'panel-top-count',
    sub: 'بیشترین تعداد خرید در',
    rows: (p) => p.topByCount,
    figures: (g, m) => ({
      value: `${formatNumber(g.count)} خرید`,
      meta: `میانگین ${m(g.average)}`,
      sub: g.lastDate ? `آخرین خرید ${toJalali(g.lastDate)}` : '',
    }),
  },
};

function CustomerRankPanel({ by, view: { pro, m, label } }: { by: 'amount' | 'count'; view: ProView }) {
  const openCustomer = useOpenCustomer();
  const rank = CUSTOMER_RANKS[by];
  return (
    <Panel title={rank.title} className={rank.className} sub={`${rank.sub} ${label}`} footer={rank.footer}>
      <RankList
        rows={rank.rows(pro.period)}
        empty="خریدی در این بازه ثبت نشده"
        row={(g) => ({
          key: g.key,
          name: g.name,
          ...rank.figures(g, m),
          share: g.share,
          onClick: () => openCustomer(g),
        })}
      />
    </Panel>
  );
}

export const TopByAmountPanel = (view: ProView) => <CustomerRankPanel by="amount" view={view} />;
export const TopByCountPanel = (view: ProView) => <CustomerRankPanel by="count" view={view} />;
