// The pieces the pro layout's panels and drawers are built of, and what every
// panel is given: the dashboard's figures, the pro layout's state, the money
// writer and the chosen period's name.
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { formatNumber } from '../../formatting/numberFormat';
import type { Breakdown } from './dashboardLogic';
import type { DashboardData } from './useDashboardData';
import type { ProState } from './useProDashboard';

export type ProView = {
  data: DashboardData;
  pro: ProState;
  m: (v: number) => string;
  label: string;
  current: { jy: number; jm: number };
};

export function Panel({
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

export const Empty = ({ text }: { text: string }) => <div className="dashboard-empty">{text}</div>;

export type RankRowProps = {
  rank: number;
  name: string;
  value: string;
  meta: string;
  sub: string;
  share: number;
  onClick: () => void;
};

export function RankRow({ rank, name, value, meta, sub, share, onClick }: RankRowProps) {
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

export function DueBar({ b, m }: { b: Breakdown; m: (v: number) => string }) {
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

export function SourceRow({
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
