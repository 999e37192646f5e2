// The sales trend: days of a month, months of a year or the years, newest at
// the left. A click on a year's bar opens its months, a month's bar its days;
// the tag of a drilled month or year goes back up one level.
import { BarChartOutlined } from '../../components/icons';
import Card from 'antd/es/card';
import Segmented from 'antd/es/segmented';
import Tag from 'antd/es/tag';
import { startTransition, useEffect, useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Cell, LabelList, ResponsiveContainer, Tooltip, XAxis } from 'recharts';
import { formatMillions, formatMoney } from '../../formatting/numberFormat';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import {
  dailySeries,
  monthLabel,
  monthsOfYearSeries,
  yearlySeries,
  type DocumentFigures,
  type SalesPoint,
} from './dashboardLogic';
import { readSalesMode, storeSalesMode, type SalesMode } from './dashboardStorage';

const LIGHT = [
  '#4f6ef7',
  '#7c3aed',
  '#0ea5e9',
  '#22c55e',
  '#eab308',
  '#f97316',
  '#ec4899',
  '#06b6d4',
  '#6366f1',
  '#10b981',
  '#f59e0b',
  '#ef4444',
];
const DARK = [
  '#6b8aff',
  '#a78bfa',
  '#38bdf8',
  '#4ade80',
  '#fbbf24',
  '#fb923c',
  '#f472b6',
  '#22d3ee',
  '#818cf8',
  '#34d399',
  '#fcd34d',
  '#f87171',
];
const MODES: { value: SalesMode; label: string }[] = [
  { value: 'daily', label: 'روزانه' },
  { value: 'monthly', label: 'ماهانه' },
  { value: 'yearly', label: 'سالانه' },
];

/**
 * `value` as it was one task ago: the chart's new bars are drawn in a task of
 * their own after the rest of the dashboard's figures, since drawing the chart
 * is the heaviest part of a change of them and together they made one long
 * task that held every click and paint.
 */
function useNextTask<T>(value: T): T {
  const [drawn, setDrawn] = useState(value);
  useEffect(() => {
    if (drawn === value) return;
    const timer = setTimeout(() => startTransition(() => setDrawn(value)));
    return () => clearTimeout(timer);
  }, [value, drawn]);
  return drawn;
}

type Props = {
  figures: DocumentFigures;
  current: { jy: number; jm: number };
  money: MoneyOpts;
  isDark: boolean;
  compact?: boolean;
};

export function SalesTrendCard({ figures, current, money, isDark, compact }: Props) {
  const [mode, setModeState] = useState<SalesMode>(readSalesMode);
  const [drill, setDrill] = useState(current);
  const setMode = (next: SalesMode, to = current) => {
    storeSalesMode(next);
    setModeState(next);
    setDrill(to);
  };
  const latest = useMemo<SalesPoint[]>(() => {
    const series =
      mode === 'daily'
        ? dailySeries(figures, drill.jy, drill.jm)
        : mode === 'monthly'
          ? monthsOfYearSeries(figures, drill.jy)
          : yearlySeries(figures);
    return [...series].reverse();
  }, [figures, mode, drill]);
  const points = useNextTask(latest);
  const hasData = points.some((p) => p.amount > 0);
  const drilled =
    mode === 'daily'
      ? drill.jy !== current.jy || drill.jm !== current.jm
        ? { text: monthLabel(drill.jy, drill.jm), up: () => setMode('monthly', { jy: drill.jy, jm: current.jm }) }
        : null
      : mode === 'monthly' && drill.jy !== current.jy
        ? { text: `سال ${drill.jy}`, up: () => setMode('yearly') }
        : null;
  const subtitle =
    mode === 'daily'
      ? `روزانه — ${monthLabel(drill.jy, drill.jm)}`
      : mode === 'monthly'
        ? `ماهانه — سال ${drill.jy}`
        : 'سالانه (شمسی)';
  const onBar = (p: SalesPoint) => {
    if (mode === 'yearly') {
      storeSalesMode('monthly');
      setModeState('monthly');
      setDrill({ jy: p.jYear, jm: current.jm });
    } else if (mode === 'monthly' && p.jMonth) {
      storeSalesMode('daily');
      setModeState('daily');
      setDrill({ jy: p.jYear, jm: p.jMonth });
    }
  };
  const colors = isDark ? DARK : LIGHT;
  const height = compact ? 230 : 300;
  const clickable = mode !== 'daily';
  const tag = drilled ? (
    <Tag
      className="sales-trend-drill"
      color="blue"
      closable
      onClose={(e) => {
        e.preventDefault();
        drilled.up();
      }}
    >
      {drilled.text}
    </Tag>
  ) : null;
  const chart = hasData ? (
    <div className="sales-trend-chart" style={{ height }}>
      <ResponsiveContainer width="100%" height={height}>
        <BarChart data={points} margin={{ top: 22, left: 4, right: 4 }}>
          <CartesianGrid vertical={false} strokeOpacity={0.15} />
          <XAxis
            dataKey="label"
            interval={mode === 'yearly' ? 0 : 'preserveEnd'}
            angle={mode === 'yearly' ? 0 : -35}
            textAnchor={mode === 'yearly' ? 'middle' : 'end'}
            height={mode === 'yearly' ? 30 : 50}
            tick={{ fill: isDark ? '#ccc' : '#666', fontSize: 11 }}
          />
          <Tooltip
            formatter={(v) => [formatMoney(v, money.currencyLabel, money.precision), 'فروش']}
            cursor={{ fillOpacity: 0.08 }}
          />
          <Bar
            dataKey="amount"
            radius={[10, 10, 0, 0]}
            isAnimationActive={false}
            cursor={clickable ? 'pointer' : undefined}
            onClick={(entry) => onBar((entry as unknown as { payload: SalesPoint }).payload)}
          >
            {points.map((p, i) => (
              <Cell key={p.label} fill={colors[i % colors.length]} className="sales-trend-bar" />
            ))}
            <LabelList
              dataKey="amount"
              position="top"
              formatter={(v: unknown) => (Number(v) > 0 ? formatMillions(v) : '')}
              style={{ fontSize: 10, fill: isDark ? '#ddd' : '#555' }}
            />
          </Bar>
        </BarChart>
      </ResponsiveContainer>
    </div>
  ) : (
    <div className="dashboard-empty" style={{ height, display: 'grid', placeItems: 'center' }}>
      داده‌ای برای نمایش وجود ندارد
    </div>
  );
  const control = (
    <Segmented
      size="small"
      className="sales-trend-mode"
      aria-label="بازه روند فروش"
      value={mode}
      options={MODES}
      onChange={(v) => setMode(v as SalesMode)}
    />
  );
  if (compact) {
    return (
      <div className="dashboard-panel sales-trend sales-trend-compact">
        <div className="dashboard-panel-head">
          <span className="dashboard-panel-title">روند فروش</span>
          {tag}
          <span style={{ flex: 1 }} />
          {control}
        </div>
        <div className="dashboard-panel-sub">{subtitle}</div>
        {chart}
      </div>
    );
  }
  return (
    <Card
      className="sales-trend"
      style={{ marginBottom: 16 }}
      title={
        <span>
          <BarChartOutlined /> روند فروش <small className="dashboard-panel-sub">{subtitle}</small> {tag}
        </span>
      }
      extra={control}
    >
      {chart}
    </Card>
  );
}
