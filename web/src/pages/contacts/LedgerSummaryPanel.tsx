// The five cards over a contact's whole statement: balance, open invoices,
// cheques under way, the last transaction and a six-month trend.
import theme from 'antd/es/theme';
import { useMemo, useState } from 'react';
import type { ContactBalance } from '../../services/contacts';
import { toJalali } from '../../formatting/dates';
import { isDarkToken } from '../../components/FormSection';
import { formatMoney } from '../../formatting/numberFormat';
import { daysSince, directionText, isChequeRow, ledgerTrend, trendPoints, type BalancedRow } from './ledgerLogic';

type Props = {
  summary: ContactBalance | null;
  rows: readonly BalancedRow[];
  money: (v: unknown) => string;
  currencyLabel: string;
  precision: number;
};

function Card({ title, children, wide }: { title: string; children: React.ReactNode; wide?: boolean }) {
  return (
    <div
      className="ledger-card"
      style={{
        flex: wide ? 2 : 1,
        border: '1px solid var(--ant-color-border-secondary, #eee)',
        borderRadius: 10,
        padding: 10,
        minWidth: 0,
      }}
    >
      <div style={{ fontSize: 12, opacity: 0.75 }}>{title}</div>
      {children}
    </div>
  );
}

export function LedgerSummaryPanel({ summary, rows, money, currencyLabel, precision }: Props) {
  const { token } = theme.useToken();
  const dark = isDarkToken(token);
  const [hover, setHover] = useState<number | null>(null);
  const net = summary?.net_balance ?? 0;
  const open = rows.filter((r) => r.source === 'document' && (r.status === 'unpaid' || r.status === 'partial'));
  const pending = rows.filter((r) => isChequeRow(r) && ['pending', 'issued', 'delivered'].includes(String(r.status)));
  const last = rows.reduce<BalancedRow | null>((a, r) => (!a || r.transaction_date > a.transaction_date ? r : a), null);
  const days = last ? daysSince(last.transaction_date) : null;
  const months = useMemo(() => ledgerTrend(rows), [rows]);
  const largest = Math.max(1, ...months.map((m) => Math.max(m.debit, m.credit)));
  const debit = trendPoints(
    months.map((m) => m.debit),
    largest,
  );
  const credit = trendPoints(
    months.map((m) => m.credit),
    largest,
  );
  const path = (pts: { x: number; y: number }[]) => pts.map((p) => `${p.x},${p.y}`).join(' ');
  const area = (pts: { x: number; y: number }[]) => `2,96 ${path(pts)} 98,96`;
  const colour = net === 0 ? '#52c41a' : net > 0 ? '#cf1322' : '#389e0d';
  const background = net > 0 ? (dark ? '#2e1010' : '#fff1f0') : dark ? '#1a2e1a' : '#f0fdf4';
  const sum = (list: BalancedRow[], f: (r: BalancedRow) => number) => list.reduce((s, r) => s + f(r), 0);

  return (
    <div className="ledger-summary" style={{ display: 'flex', gap: 8, marginBottom: 12 }}>
      <div className="ledger-card" style={{ flex: 1, borderRadius: 10, padding: 10, background }}>
        <div style={{ fontSize: 12, color: dark ? '#ddd' : '#555' }}>مانده حساب</div>
        <div style={{ color: colour, fontWeight: 700, fontSize: 18 }}>
          {formatMoney(Math.abs(net), currencyLabel, precision)}
        </div>
        <div style={{ fontSize: 12, color: dark ? '#ddd' : '#555' }}>
          {directionText(net)}
          {(summary?.installment_debt ?? 0) > 0 ? ` · اقساط ${money(summary?.installment_debt)}` : ''}
        </div>
      </div>
      <Card title="فاکتورهای باز">
        {open.length ? (
          <div style={{ color: '#cf1322', fontWeight: 700 }}>{`${open.length} فاکتور`}</div>
        ) : (
          <div style={{ color: '#389e0d', fontWeight: 700 }}>تسویه</div>
        )}
        <div style={{ fontSize: 12 }}>{open.length ? money(sum(open, (r) => r.remaining_amount ?? 0)) : '—'}</div>
      </Card>
      <Card title="چک‌های در جریان">
        <div style={{ color: '#ad6800', fontWeight: 700 }}>{pending.length ? `${pending.length} چک` : '—'}</div>
        <div style={{ fontSize: 12 }}>{pending.length ? money(sum(pending, (r) => r.amount)) : '—'}</div>
      </Card>
      <Card title="آخرین تراکنش">
        <div style={{ fontWeight: 700 }}>{days === null ? '—' : days === 0 ? 'امروز' : `${days} روز پیش`}</div>
        <div style={{ fontSize: 12 }}>{last ? toJalali(last.transaction_date) : ''}</div>
      </Card>
      <Card title="روند ۶ ماه اخیر" wide>
        <div style={{ fontSize: 11 }}>
          <span style={{ color: '#cf1322' }}>● بدهکار</span> <span style={{ color: '#389e0d' }}>● بستانکار</span>
        </div>
        <div style={{ position: 'relative', height: 70 }}>
          <svg
            viewBox="0 0 100 100"
            preserveAspectRatio="none"
            width="100%"
            height="100%"
            className="ledger-trend"
            aria-hidden
          >
            <polygon points={area(debit)} fill="rgba(207,19,34,0.10)" />
            <polygon points={area(credit)} fill="rgba(82,196,26,0.12)" />
            <polyline
              points={path(debit)}
              fill="none"
              stroke="#cf1322"
              strokeWidth={1.6}
              vectorEffect="non-scaling-stroke"
            />
            <polyline
              points={path(credit)}
              fill="none"
              stroke="#389e0d"
              strokeWidth={1.6}
              vectorEffect="non-scaling-stroke"
            />
          </svg>
          {months.map((m, i) => (
            <div
              key={m.key}
              onMouseEnter={() => setHover(i)}
              onMouseLeave={() => setHover(null)}
              style={{
                position: 'absolute',
                top: 0,
                bottom: 0,
                left: `${debit[i].x - 50 / Math.max(1, months.length)}%`,
                width: `${100 / Math.max(1, months.length)}%`,
              }}
            >
              {[debit[i], credit[i]].map((p, k) => (
                <span
                  key={k}
                  style={{
                    position: 'absolute',
                    left: 'calc(50% - 3px)',
                    top: `calc(${p.y}% - 3px)`,
                    width: 6,
                    height: 6,
                    borderRadius: 3,
                    background: k ? '#389e0d' : '#cf1322',
                  }}
                />
              ))}
              {hover === i ? (
                <div
                  className="ledger-trend-tip"
                  style={{
                    position: 'absolute',
                    top: 0,
                    insetInlineStart: 0,
                    zIndex: 2,
                    background: token.colorBgElevated,
                    border: `1px solid ${token.colorBorder}`,
                    borderRadius: 6,
                    padding: 4,
                    fontSize: 11,
                    whiteSpace: 'nowrap',
                  }}
                >
                  <div>{m.label}</div>
                  <div>{`بدهکار: ${money(m.debit)}`}</div>
                  <div>{`بستانکار: ${money(m.credit)}`}</div>
                </div>
              ) : null}
            </div>
          ))}
        </div>
        <div style={{ display: 'flex', justifyContent: 'space-between', direction: 'ltr', fontSize: 10 }}>
          {months.map((m) => (
            <span key={m.key}>{m.label}</span>
          ))}
        </div>
      </Card>
    </div>
  );
}
