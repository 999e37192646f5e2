// The ranked panels of the pro layout: the period's best-selling products by
// the chosen measure, and its customers by amount and by count of purchases.
import Button from 'antd/es/button';
import Segmented from 'antd/es/segmented';
import Spin from 'antd/es/spin';
import { Link, useNavigate } from 'react-router';
import { toJalali } from '../../formatting/dates';
import { formatNumber } from '../../formatting/numberFormat';
import type { CustomerGroup, ProductMeasure } from './dashboardLogic';
import { Empty, Panel, RankRow, type ProView } from './ProParts';

const useOpenCustomer = () => {
  const navigate = useNavigate();
  return (g: CustomerGroup) => navigate(g.contactId !== null ? `/contacts/${g.contactId}/ledger` : '/contacts');
};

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
        ) : report.ranked.length === 0 ? (
          <Empty text={report.loading ? 'در حال محاسبه…' : 'فروشی در این بازه ثبت نشده'} />
        ) : (
          report.ranked
            .slice(0, 7)
            .map((r, i) => (
              <RankRow
                key={r.product_id}
                rank={i + 1}
                name={r.name}
                value={report.measure === 'quantity' ? `${formatNumber(r.quantity)} عدد` : m(r[report.measure])}
                meta={report.measure === 'quantity' ? m(r.revenue) : `${formatNumber(r.quantity)} فروش‌رفته`}
                sub={pro.mayReport ? `حاشیه ${formatNumber(Math.round(r.margin_percent))}٪` : r.code}
                share={r.share}
                onClick={() => navigate(`/products/edit/${r.product_id}`)}
              />
            ))
        )}
      </Spin>
    </Panel>
  );
}

export function TopByAmountPanel({ pro, m, label }: ProView) {
  const openCustomer = useOpenCustomer();
  const p = pro.period;
  return (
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
  );
}

export function TopByCountPanel({ pro, m, label }: ProView) {
  const openCustomer = useOpenCustomer();
  const p = pro.period;
  return (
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
  );
}
