// Number and money display in the Persian number format (Persian digits,
// U+066C between thousands, U+066B before decimals).
import { DEFAULT_CURRENCY_LABEL } from './constants';
import { toLatinDigits } from './digits';

function asNumber(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (!trimmed) return null;
    const n = Number(trimmed);
    return Number.isFinite(n) ? n : null;
  }
  if (typeof value === 'bigint') return Number(value);
  return null;
}

const formatters = new Map<string, Intl.NumberFormat>();
function persianFormat(n: number, minDecimals: number, maxDecimals: number): string {
  const key = `${minDecimals}:${maxDecimals}`;
  let f = formatters.get(key);
  if (!f) {
    f = new Intl.NumberFormat('fa-IR', {
      minimumFractionDigits: minDecimals,
      maximumFractionDigits: maxDecimals,
    });
    formatters.set(key, f);
  }
  return f.format(n);
}

/**
 * Makes the formatters of whole numbers and money ahead of their first use.
 * The first Persian number format of a page load costs tens of milliseconds
 * (the locale's number data is read then); a screen that calls this while its
 * commands are still on the way paints its first table without that wait.
 */
export function warmNumberFormats(): void {
  for (const [min, max] of [
    [0, 0],
    [0, 2],
    [2, 2],
  ])
    persianFormat(0, min, max);
}

export function formatNumber(value: unknown, decimals?: number): string {
  const n = asNumber(value);
  if (n === null) return '-';
  let max: number;
  if (decimals === undefined || decimals === null || !Number.isFinite(decimals)) {
    max = Math.abs(n - Math.round(n)) < 1e-9 ? 0 : 2;
  } else {
    max = Math.max(0, Math.min(20, Math.floor(decimals)));
  }
  return persianFormat(n, 0, max);
}

export function formatMoney(
  value: unknown,
  currencyLabel: string | null | undefined = DEFAULT_CURRENCY_LABEL,
  precision: number | string = 0,
): string {
  const n = asNumber(value);
  if (n === null) return '—';
  const digits = Number(precision) === 2 ? 2 : 0;
  const text = persianFormat(n, digits, digits);
  const label = currencyLabel ?? DEFAULT_CURRENCY_LABEL;
  return label ? `${text} ${label}` : text;
}

export function formatMillions(value: unknown): string {
  const n = asNumber(value);
  if (n === null) return '—';
  const millions = n / 1_000_000;
  const abs = Math.abs(millions);
  return `${formatNumber(millions, abs > 0 && abs < 10 ? 1 : 0)}m`;
}

/**
 * A decimal input's display: the Persian decimal separator «٫» in place of
 * the point (the page's font draws the digits Persian, but a point stays
 * Latin), read back with either separator and either digits. The kit leaves a
 * formatted input's places to its formatter, so `places` are written here.
 */
export function persianDecimalInput(places = 0) {
  return {
    formatter: (v: unknown, info?: { userTyping: boolean; input: string }) => {
      if (info?.userTyping) return info.input;
      const text = `${v ?? ''}`;
      const n = Number(text);
      return (text !== '' && Number.isFinite(n) && places > 0 ? n.toFixed(places) : text).replace('.', '٫');
    },
    // The kit reads the parser's text as a decimal; its types ask for a number.
    parser: (v: string | undefined) => toLatinDigits(v ?? '').replace(/٫/g, '.') as unknown as number,
  };
}
