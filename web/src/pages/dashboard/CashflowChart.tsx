// Income against expense for the last six Jalali months, as grouped columns.
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { ChartLegend } from '../../components/ChartLegend';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import type { CashflowFigures } from './dashboardLogic';

export const NO_CASHFLOW_TEXT = 'درآمد یا هزینه‌ای ثبت نشده';

export function CashflowChart({
  figures,
  money,
  isDark,
  height = 300,
}: {
  figures: CashflowFigures;
  money: MoneyOpts;
  isDark: boolean;
  height?: number;
}) {
  if (!figures.hasAmount) {
    return (
      <div className="dashboard-empty" style={{ height, display: 'grid', placeItems: 'center' }}>
        {NO_CASHFLOW_TEXT}
      </div>
    );
  }
  const rows: { month: string; درآمد: number; هزینه: number }[] = [];
  for (let i = 0; i < figures.series.length; i += 2) {
    rows.push({ month: figures.series[i].month, درآمد: figures.series[i].amount, هزینه: figures.series[i + 1].amount });
  }
  const tick = { fill: isDark ? '#ccc' : '#666', fontSize: 11 };
  return (
    <div className="cashflow-chart" style={{ height }}>
      <ResponsiveContainer width="100%" height={height}>
        <BarChart data={rows}>
          <CartesianGrid vertical={false} strokeOpacity={0.15} />
          <XAxis dataKey="month" reversed tick={tick} />
          <YAxis orientation="right" width={80} tick={tick} tickFormatter={(v) => formatNumber(v)} />
          <Tooltip formatter={(v, name) => [formatMoney(v, money.currencyLabel, money.precision), name]} />
          <Legend verticalAlign="top" content={ChartLegend} />
          <Bar dataKey="درآمد" fill={isDark ? '#4ade80' : '#22c55e'} radius={[8, 8, 0, 0]} isAnimationActive={false} />
          <Bar dataKey="هزینه" fill={isDark ? '#fb923c' : '#f97316'} radius={[8, 8, 0, 0]} isAnimationActive={false} />
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}
