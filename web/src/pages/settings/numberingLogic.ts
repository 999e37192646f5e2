// The rules of the invoice numbering editor. The native generator reads the
// same setting keys when a document is saved, so the preview here follows its
// reading of every key (sign, digits, white space, the yearly reset) to show
// exactly the number the next document will get.
import { getSetting } from '../../services/settings';
import { writeSetting } from '../../stores/settingsStore';

export const NUMBERING_MASTER_KEY = 'invoice_numbering_enabled';

export const NUMBERING_KINDS = [
  { kind: 'sale_invoice', title: 'فاکتور فروش', defaultPrefix: 'S-' },
  { kind: 'sale_proforma', title: 'پیش‌فاکتور فروش', defaultPrefix: 'PF-' },
  { kind: 'purchase_invoice', title: 'فاکتور خرید', defaultPrefix: 'P-' },
] as const;
export type NumberingKind = (typeof NUMBERING_KINDS)[number]['kind'];

/** The keys of one kind read together; `period` is the generator's own record of the year it last numbered in. */
export const KIND_FIELDS = ['enabled', 'prefix', 'suffix', 'pad', 'start', 'next', 'reset', 'period'] as const;
export type KindField = (typeof KIND_FIELDS)[number];

export type KindConfig = {
  enabled: boolean;
  prefix: string;
  suffix: string;
  pad: number;
  start: number;
  next: number;
  reset: 'none' | 'yearly';
  period: string;
};

export type NumberingState = { master: boolean; kinds: Record<NumberingKind, KindConfig> };

export const FALLBACK_YEAR = '1404';

export function numberingKey(kind: NumberingKind, field: KindField): string {
  return `numbering.${kind}.${field}`;
}

function defaultPrefix(kind: NumberingKind): string {
  return NUMBERING_KINDS.find((k) => k.kind === kind)!.defaultPrefix;
}

export function defaultKindConfig(kind: NumberingKind): KindConfig {
  return {
    enabled: false,
    prefix: defaultPrefix(kind),
    suffix: '',
    pad: 4,
    start: 1,
    next: 1,
    reset: 'none',
    period: '',
  };
}

export function defaultNumberingState(): NumberingState {
  return {
    master: false,
    kinds: Object.fromEntries(NUMBERING_KINDS.map((k) => [k.kind, defaultKindConfig(k.kind)])) as Record<
      NumberingKind,
      KindConfig
    >,
  };
}

// The generator's integers: white space around (the Unicode white space
// characters, so not the zero-width non-joiner), an optional sign, ASCII digits
// only. Anything else it treats as missing, and so must the preview.
const WS = '[\\t-\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]*';
const SIGNED = new RegExp(`^${WS}([+-]?[0-9]+)${WS}$`);
const UNSIGNED = new RegExp(`^${WS}\\+?([0-9]+)${WS}$`);
// the generator's widest padding
const MAX_PAD = 65535;

function signedInteger(text: string | null): number | null {
  if (text === null) return null;
  const m = SIGNED.exec(text);
  if (!m) return null;
  const n = Number(m[1]);
  return Number.isSafeInteger(n) ? n : null;
}

function unsignedInteger(text: string | null): number | null {
  if (text === null) return null;
  const m = UNSIGNED.exec(text);
  if (!m) return null;
  const n = Number(m[1]);
  return Number.isSafeInteger(n) ? n : null;
}

/** One kind's editor values from its stored texts (null: no row). */
export function readKindConfig(kind: NumberingKind, stored: Partial<Record<KindField, string | null>>): KindConfig {
  const at = (f: KindField) => stored[f] ?? null;
  const storedStart = signedInteger(at('start'));
  const start = storedStart === null || storedStart === 0 ? 1 : storedStart;
  const next = signedInteger(at('next'));
  return {
    enabled: at('enabled') === 'true',
    prefix: at('prefix') ?? defaultPrefix(kind),
    suffix: at('suffix') ?? '',
    // a stored pad the generator cannot read counts as 0 there, so here too
    pad: at('pad') === null ? 4 : Math.min(unsignedInteger(at('pad')) ?? 0, MAX_PAD),
    start,
    next: next ?? start,
    reset: at('reset') === 'yearly' ? 'yearly' : 'none',
    period: at('period') ?? '',
  };
}

/** Reads the master switch and every kind's keys; a failed read leaves the defaults. */
export async function loadNumbering(
  read: (key: string) => Promise<string | null> = getSetting,
): Promise<NumberingState> {
  const state = defaultNumberingState();
  try {
    state.master = (await read(NUMBERING_MASTER_KEY)) === 'true';
    for (const { kind } of NUMBERING_KINDS) {
      const texts = await Promise.all(KIND_FIELDS.map((f) => read(numberingKey(kind, f))));
      state.kinds[kind] = readKindConfig(kind, Object.fromEntries(KIND_FIELDS.map((f, i) => [f, texts[i]])));
    }
  } catch (error) {
    console.error(error);
    return defaultNumberingState();
  }
  return state;
}

/** The current Jalali year in Latin digits, from the platform's Persian calendar. */
export function jalaliYear(now: Date = new Date()): string {
  try {
    const parts = new Intl.DateTimeFormat('en-u-ca-persian-nu-latn', { year: 'numeric' }).formatToParts(now);
    const year = parts.find((p) => p.type === 'year')?.value ?? '';
    return /^\d+$/.test(year) ? year : FALLBACK_YEAR;
  } catch {
    return FALLBACK_YEAR;
  }
}

/** "{year}" becomes the year, then "{yy}" its last two characters (the whole year when shorter). */
export function expandYearPlaceholders(text: string, year: string): string {
  const chars = Array.from(year);
  const short = chars.length < 2 ? year : chars.slice(-2).join('');
  return text.split('{year}').join(year).split('{yy}').join(short);
}

/** The number part: zeros after any minus sign, up to `pad` characters in all. */
export function padNumber(n: number, pad: number): string {
  const digits = String(Math.abs(n));
  const sign = n < 0 ? '-' : '';
  if (pad <= 0) return sign + digits;
  return sign + digits.padStart(Math.max(0, pad - sign.length), '0');
}

/** The number the generator takes next: the start again once a yearly reset meets a new year. */
export function nextNumber(config: Pick<KindConfig, 'next' | 'start' | 'reset' | 'period'>, year: string): number {
  return config.reset === 'yearly' && config.period !== '' && config.period !== year ? config.start : config.next;
}

export function previewNumber(config: KindConfig, year: string): string {
  return (
    expandYearPlaceholders(config.prefix, year) +
    padNumber(nextNumber(config, year), config.pad) +
    expandYearPlaceholders(config.suffix, year)
  );
}

/** A whole number typed into a field; empty (or not a number) is null. */
function typed(value: number | string | null | undefined): number | null {
  if (value === null || value === undefined || value === '') return null;
  const n = Math.trunc(Number(value));
  return Number.isFinite(n) ? n : null;
}

export type KindWrite = { patch: Partial<KindConfig>; writes: [KindField, string][] };

/**
 * A new start number restarts the sequence: next takes the same value and the
 * generator's period is emptied, so that it does not reset again at once.
 */
export function startChange(value: number | string | null | undefined): KindWrite {
  const n = typed(value);
  const start = n === null || n === 0 ? 1 : n;
  return {
    patch: { start, next: start, period: '' },
    writes: [
      ['start', String(start)],
      ['next', String(start)],
      ['period', ''],
    ],
  };
}

export function padChange(value: number | string | null | undefined): KindWrite {
  const pad = Math.min(12, Math.max(0, typed(value) ?? 0));
  return { patch: { pad }, writes: [['pad', String(pad)]] };
}

export function nextChange(value: number | string | null | undefined): KindWrite {
  const next = Math.max(0, typed(value) ?? 0);
  return { patch: { next }, writes: [['next', String(next)]] };
}

/**
 * Turning a kind on also stores the values the editor shows for it: the
 * generator's own defaults for missing keys differ (no prefix, no padding),
 * and the first document must get the number the preview promised.
 */
export function enableChange(config: KindConfig, enabled: boolean): KindWrite {
  const writes: [KindField, string][] = [['enabled', enabled ? 'true' : 'false']];
  if (enabled) {
    writes.push(
      ['prefix', config.prefix],
      ['suffix', config.suffix],
      ['pad', String(config.pad)],
      ['start', String(config.start)],
      ['next', String(config.next)],
      ['reset', config.reset],
    );
  }
  return { patch: { enabled }, writes };
}

/** Starts the writes of one change; the settings store's watcher collects their outcome. */
export function applyKindWrite(kind: NumberingKind, change: KindWrite): Promise<(string | null)[]> {
  return Promise.all(change.writes.map(([field, value]) => writeSetting(numberingKey(kind, field), value)));
}

export const NUMBERING_TEXTS = {
  master: 'شماره‌گذاری خودکار فاکتورها',
  masterNote:
    'به‌صورت پیش‌فرض خاموش است و شماره‌ها مثل قبل تولید می‌شوند. با روشنکردن، می‌توانید برای هر نوع سند، پیشوند، عدد شروع و قالب دلخواه تعیین کنید.',
  prefix: 'پیشوند',
  suffix: 'پسوند',
  tokensTip: 'توکن‌های {year} و {yy} پشتیبانی می‌شوند',
  prefixPlaceholder: 'مثلاً S-{year}-',
  suffixPlaceholder: 'اختیاری',
  start: 'عدد شروع',
  startTip: 'تغییر آن، دنباله را از همین عدد آغاز می‌کند',
  pad: 'تعداد ارقام (صفرِ چپ)',
  padTip: 'مثلاً ۴ → 0001. صفر یعنی بدون صفرِ ابتدایی',
  reset: 'بازنشانی شماره',
  resetNone: 'هیچوقت (پیوسته)',
  resetYearly: 'ابتدای هر سال شمسی',
  next: 'شماره‌ی بعدی',
  closingNote: (year: string) =>
    `نمونهٔ بالا با سال شمسی ${year} نمایش داده می‌شود. شمارهٔ هر سند هنگام ذخیرهٔ نهایی قطعی می‌شود؛ اگر هنگام ساخت فاکتور شماره را دستی تغییر دهید، همان مقدار حفظ می‌شود و شمارنده دست‌نخورده می‌ماند.`,
} as const;
