// The period's headline figures as tiles: sales and the average invoice open
// the documents, profit, receivables and payables open their drawers.
import type { ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { ArrowDownOutlined, ArrowUpOutlined, CaretDownOutlined, CaretUpOutlined } from '../../components/icons';
import { formatNumber } from '../../formatting/numberFormat';
import { growthBadge } from './dashboardLogic';
import type { ProView } from './ProParts';
import type { Drawer } from './useProDashboard';

type Tile = {
  key: string;
  label: string;
  value: string;
  hint: ReactNode;
  accent: string;
  onClick: () => void;
  drawer?: Exclude<Drawer, null>;
};

export function ProTiles({ data, pro, m, label }: ProView) {
  const navigate = useNavigate();
  const { installments } = data;
  const p = pro.period;
  const growth = growthBadge(p.growth);
  const rec = pro.dues.receivables;
  const pay = pro.dues.payables;
  const overdueBadge = rec.overdueCount + installments.count;
  const caret = (d: Exclude<Drawer, null>) => (pro.drawer.open === d ? <CaretUpOutlined /> : <CaretDownOutlined />);

  const tiles: Tile[] = [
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
      value: pro.mayReport ? m(pro.report.profit.profit) : m(p.paid),
      hint: pro.mayReport ? `حاشیه ${formatNumber(Math.round(pro.report.profit.margin))}٪` : 'دریافت‌شده',
      accent: '#22c55e',
      onClick: () => pro.drawer.toggle('profit'),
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
      onClick: () => pro.drawer.toggle('receivables'),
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
      onClick: () => pro.drawer.toggle('payables'),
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

  return (
    <div className="pro-tiles">
      {tiles.map((t) => (
        <button
          type="button"
          key={t.key}
          className={`pro-tile tile-${t.key}${t.drawer && pro.drawer.open === t.drawer ? ' is-open' : ''}`}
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
  );
}
