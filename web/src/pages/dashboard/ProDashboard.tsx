// The pro layout: the period's sales, profit and receivables as tiles that
// open their drawers, ranked products and customers, the lists that need
// attention, the charts, and the quick invoice and full export of the hero.
import Spin from 'antd/es/spin';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { borrowDialog } from '../../registry/lentDialogs';
import { rangeLabel } from './dashboardLogic';
import { DataErrors } from './DataErrors';
import { ProDrawer } from './ProDrawers';
import { ProHero } from './ProHero';
import { ProPanelRows } from './proPanels';
import type { ProView } from './ProParts';
import { ProTiles } from './ProTiles';
import type { DashboardData } from './useDashboardData';
import { useProDashboard } from './useProDashboard';

const DocumentFormDialog = borrowDialog('documentFormDialog');

export function ProDashboard({ data, current }: { data: DashboardData; current: { jy: number; jm: number } }) {
  const pro = useProDashboard(data);
  const { money, products } = data;
  const view: ProView = {
    data,
    pro,
    m: (v: number) => formatMoney(v, money.currencyLabel, money.precision),
    label: rangeLabel(pro.range.value),
    current,
  };
  const p = pro.period;

  return (
    <div className="dashboard pro-dashboard">
      <ProHero {...view} />
      <Spin spinning={data.reads.loading}>
        <DataErrors errors={data.reads.errors} />
        <ProTiles {...view} />
        <ProDrawer {...view} />
        <ProPanelRows {...view} />
        <div className="pro-footer">
          <span>{`پرفروش‌ترین کالا: ${pro.report.topByRevenue?.name ?? '—'}`}</span>
          <span>{`بهترین مشتری: ${p.topByAmount[0]?.name ?? '—'}`}</span>
          <span>{`مشتری فعال: ${formatNumber(p.activeCustomers)}`}</span>
          <span>{`کالا: ${formatNumber(products.stats.goods)} • خدمت: ${formatNumber(products.stats.services)}`}</span>
        </div>
      </Spin>
      {pro.quick.open ? (
        <DocumentFormDialog
          key={pro.quick.key}
          open={pro.quick.open}
          title="صدور فاکتور فروش جدید"
          onClose={pro.quick.close}
          onSuccess={pro.quick.close}
        />
      ) : null}
    </div>
  );
}
