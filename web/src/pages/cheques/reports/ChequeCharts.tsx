// The two charts of the cheque report, drawn as SVG in the page's theme: a pie
// of money by kind and status, and monthly columns grouped by kind. Each
// slice and column names itself and its money in its tooltip.
import theme from 'antd/es/theme';
import { formatNumber } from '../../../formatting/numberFormat';
import type { MonthlySeries, Slice } from './chequeReportsLogic';

const COLOURS = [
  '#1677ff',
  '#52c41a',
  '#faad14',
  '#f5222d',
  '#722ed1',
  '#13c2c2',
  '#eb2f96',
  '#fa8c16',
  '#2f54eb',
  '#a0d911',
];
const HEIGHT = 280;
// A kind keeps its colour whether or not the other kind is in the range.
const KIND_COLOURS: Record<string, string> = { دریافتی: '#52c41a', پرداختی: '#1677ff' };
const seriesColour = (name: string, i: number) => KIND_COLOURS[name] ?? COLOURS[i % COLOURS.length];
const MAX_BAR = 48;

type Money = (value: number) => string;

/** The path of a pie slice from angle a0 to a1 (radians, clockwise from the top). */
export function slicePath(cx: number, cy: number, r: number, a0: number, a1: number): string {
  if (a1 - a0 >= Math.PI * 2 - 1e-9) {
    return `M ${cx} ${cy - r} A ${r} ${r} 0 1 1 ${cx - 0.001} ${cy - r} Z`;
  }
  const p = (a: number) => `${cx + r * Math.sin(a)} ${cy - r * Math.cos(a)}`;
  const large = a1 - a0 > Math.PI ? 1 : 0;
  return `M ${cx} ${cy} L ${p(a0)} A ${r} ${r} 0 ${large} 1 ${p(a1)} Z`;
}

function Legend({ names, colour }: { names: string[]; colour: (i: number) => string }) {
  return (
    <div
      className="chart-legend"
      style={{ display: 'flex', flexWrap: 'wrap', gap: '4px 12px', justifyContent: 'center', fontSize: 12 }}
    >
      {names.map((n, i) => (
        <span key={n} style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
          <span style={{ width: 10, height: 10, borderRadius: 2, background: colour(i), display: 'inline-block' }} />
          {n}
        </span>
      ))}
    </div>
  );
}

export function StatusPie({ slices, money }: { slices: Slice[]; money: Money }) {
  const { token } = theme.useToken();
  const total = slices.reduce((s, x) => s + x.value, 0);
  const size = HEIGHT - 60;
  const r = (size / 2) * 0.85;
  const c = size / 2;
  let angle = 0;
  return (
    <div className="cheque-status-pie" style={{ height: HEIGHT, color: token.colorText }}>
      <svg width="100%" height={size} viewBox={`0 0 ${size} ${size}`} role="img" aria-label="توزیع وضعیت">
        {slices.map((s, i) => {
          const a0 = angle;
          angle += (s.value / total) * Math.PI * 2;
          return (
            <path
              key={s.name}
              d={slicePath(c, c, r, a0, angle)}
              fill={COLOURS[i % COLOURS.length]}
              stroke={token.colorBgContainer}
              strokeWidth={1}
            >
              <title>{`${s.name}: ${money(s.value)}`}</title>
            </path>
          );
        })}
      </svg>
      <Legend names={slices.map((s) => s.name)} colour={(i) => COLOURS[i % COLOURS.length]} />
    </div>
  );
}

export function MonthlyColumns({ data, money }: { data: MonthlySeries; money: Money }) {
  const { token } = theme.useToken();
  const width = 560;
  const plot = { left: 70, right: 10, top: 30, bottom: 30 };
  const innerW = width - plot.left - plot.right;
  const innerH = HEIGHT - plot.top - plot.bottom;
  const max = Math.max(1, ...data.series.flatMap((s) => s.values));
  const groupW = innerW / Math.max(1, data.months.length);
  const barW = Math.min(MAX_BAR, Math.max(2, (groupW * 0.7) / Math.max(1, data.series.length)));
  const groupPad = (groupW - barW * data.series.length) / 2;
  const ticks = [0, 0.25, 0.5, 0.75, 1].map((f) => f * max);
  const y = (v: number) => plot.top + innerH - (v / max) * innerH;
  return (
    <div className="cheque-monthly-columns" style={{ color: token.colorText }}>
      <Legend names={data.series.map((s) => s.name)} colour={(i) => seriesColour(data.series[i].name, i)} />
      <svg
        width="100%"
        height={HEIGHT - 20}
        viewBox={`0 0 ${width} ${HEIGHT}`}
        role="img"
        aria-label="روند ماهانه"
        style={{ direction: 'ltr' }}
      >
        {ticks.map((t) => (
          <g key={t}>
            <line x1={plot.left} x2={width - plot.right} y1={y(t)} y2={y(t)} stroke={token.colorBorderSecondary} />
            <text x={plot.left - 6} y={y(t) + 4} textAnchor="end" fontSize={11} fill={token.colorTextSecondary}>
              {formatNumber(Math.round(t))}
            </text>
          </g>
        ))}
        {data.months.map((m, mi) => (
          <g key={m}>
            {data.series.map((s, si) => {
              const v = s.values[mi];
              if (!v) return null;
              const x = plot.left + mi * groupW + groupPad + si * barW;
              return (
                <rect
                  key={s.name}
                  x={x}
                  y={y(v)}
                  width={barW - 1}
                  height={plot.top + innerH - y(v)}
                  fill={seriesColour(s.name, si)}
                  data-month={m}
                  data-kind={s.name}
                >
                  <title>{`${s.name}: ${money(v)}`}</title>
                </rect>
              );
            })}
            <text
              x={plot.left + mi * groupW + groupW / 2}
              y={HEIGHT - 10}
              textAnchor="middle"
              fontSize={11}
              fill={token.colorTextSecondary}
            >
              {m}
            </text>
          </g>
        ))}
      </svg>
    </div>
  );
}
