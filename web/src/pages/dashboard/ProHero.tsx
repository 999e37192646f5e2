// The pro layout's head: the greeting and date, the period chosen for the
// figures below, the quick invoice and the full export, and pills that count
// what the business holds.
import Button from 'antd/es/button';
import Segmented from 'antd/es/segmented';
import { Link } from 'react-router';
import { CalendarOutlined } from '../../components/icons';
import { formatNumber } from '../../formatting/numberFormat';
import { PRO_RANGES, type ProRange } from './dashboardLogic';
import type { ProView } from './ProParts';

export function ProHero({ data, pro, label }: ProView) {
  const { products, contactStats } = data;
  const p = pro.period;
  return (
    <div className="pro-hero">
      <div>
        <h2 className="dashboard-greeting">{data.today.greeting}</h2>
        <div className="dashboard-date">
          <CalendarOutlined /> {data.today.jalaliDate}
        </div>
      </div>
      <div className="pro-range">
        <span>بازه تحلیل</span>
        <Segmented
          className="pro-range-control"
          aria-label="بازه تحلیل"
          value={pro.range.value}
          options={PRO_RANGES.map((r) => ({ value: r.key, label: r.label }))}
          onChange={(v) => pro.range.set(v as ProRange)}
        />
      </div>
      <div className="pro-actions">
        <Button type="primary" onClick={pro.quick.show} className="quick-invoice">
          صدور فاکتور سریع
        </Button>
        {pro.mayExport ? (
          <Button loading={pro.exporter.busy} disabled={pro.exporter.busy} onClick={() => void pro.exporter.run()}>
            {pro.exporter.busy ? 'در حال تهیه خروجی…' : 'خروجی کامل اکسل'}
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
  );
}
