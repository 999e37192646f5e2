// The two charts of the profit and loss page: the monthly profit as grouped
// columns labelled in millions, and the categories as a pie.
import Empty from 'antd/es/empty';
import { ChartLegend } from '../../components/ChartLegend';
import {
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  LabelList,
  Legend,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import {
  millionsLabel,
  monthlyChartData,
  SERIES_COLORS,
  type ProfitLossReport,
  categoryChartData,
} from './profitLossLogic';

const NO_DATA = 'داده‌ای برای نمودار نیست';
const HEIGHT = 280;
const PIE_COLORS = ['#1677ff', '#faad14', '#52c41a', '#eb2f96', '#722ed1', '#13c2c2', '#fa541c', '#a0d911'];

type Props = { report: ProfitLossReport | null; ready: boolean; dark: boolean; money: MoneyOpts };

// A bound a little past the largest bar, rounded up to a half step of its
// size, so that the axis ends on a round figure with room for the bar's label.
function roomAbove(max: number): number {
  if (!(max > 0)) return 0;
  const wanted = max * 1.15;
  const half = 10 ** Math.floor(Math.log10(wanted)) / 2;
  return Math.ceil(wanted / half) * half;
}

export function MonthlyChart({ report, ready, dark, money }: Props) {
  const points = monthlyChartData(report);
  if (!ready || points.length === 0) return <Empty description={NO_DATA} />;
  const rows: Record<string, string | number>[] = [];
  for (const p of points) {
    let row = rows.find((r) => r.month === p.month);
    if (!row) rows.push((row = { month: p.month }));
    row[p.series] = p.value;
  }
  const money_ = (v: unknown) => formatMoney(v, money.currencyLabel, money.precision);
  return (
    <div className="profit-loss-monthly-chart" style={{ height: HEIGHT }}>
      <ResponsiveContainer width="100%" height={HEIGHT}>
        <BarChart data={rows}>
          <CartesianGrid strokeDasharray="3 3" stroke={dark ? '#333' : '#eee'} />
          <XAxis dataKey="month" reversed tick={{ fill: dark ? '#ccc' : '#666' }} />
          {/* Room above the tallest bar for its label, which the legend would
              cover; the figures run left to right from the axis, not back over
              the bars as a right-to-left page would draw them. */}
          <YAxis
            orientation="right"
            domain={[(min: number) => -roomAbove(-min), roomAbove]}
            tickFormatter={(v) => formatNumber(v)}
            tick={{ fill: dark ? '#ccc' : '#666', direction: 'ltr' }}
            width={90}
          />
          <Tooltip formatter={(v, name) => [money_(v), name]} />
          <Legend verticalAlign="top" content={ChartLegend} />
          {Object.entries(SERIES_COLORS).map(([series, color]) => (
            <Bar key={series} dataKey={series} name={series} fill={color} isAnimationActive={false}>
              <LabelList
                dataKey={series}
                position="top"
                formatter={(v: unknown) => millionsLabel(Number(v))}
                style={{ fontSize: 10, fill: dark ? '#ccc' : '#666' }}
              />
            </Bar>
          ))}
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}

export function CategoryChart({ report, ready, money }: Props) {
  const slices = categoryChartData(report);
  if (!ready || slices.length === 0) return <Empty description={NO_DATA} />;
  return (
    <div className="profit-loss-category-chart" style={{ height: HEIGHT }}>
      <ResponsiveContainer width="100%" height={HEIGHT}>
        <PieChart>
          <Pie data={slices} dataKey="value" nameKey="name" outerRadius="85%" isAnimationActive={false} label={false}>
            {slices.map((s, i) => (
              <Cell key={s.name} fill={PIE_COLORS[i % PIE_COLORS.length]} />
            ))}
          </Pie>
          <Tooltip formatter={(v, name) => [formatMoney(v, money.currencyLabel, money.precision), name]} />
          <Legend verticalAlign="bottom" content={ChartLegend} />
        </PieChart>
      </ResponsiveContainer>
    </div>
  );
}
