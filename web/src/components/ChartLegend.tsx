import type { LegendPayload } from 'recharts';

// The chart kit's own legend names each of its marks "<series> legend icon",
// in English, for screen readers. The series' name stands beside its mark,
// so here the mark is quiet and the name is read once.
export function ChartLegend({ payload }: { payload?: readonly LegendPayload[] }) {
  return (
    <ul className="recharts-default-legend" style={{ padding: 0, margin: 0, textAlign: 'center' }}>
      {payload?.map((entry) => (
        <li
          key={String(entry.value)}
          className="recharts-legend-item"
          style={{ display: 'inline-block', marginInlineEnd: 10 }}
        >
          <svg
            aria-hidden="true"
            width={14}
            height={14}
            viewBox="0 0 32 32"
            style={{ display: 'inline-block', verticalAlign: 'middle', marginInlineEnd: 4 }}
          >
            <rect y={4} width={32} height={24} fill={entry.color} />
          </svg>
          <span className="recharts-legend-item-text" style={{ color: entry.color }}>
            {entry.value}
          </span>
        </li>
      ))}
    </ul>
  );
}
