// Jalali (Solar Hijri) dates for display and Gregorian YYYY-MM-DD for commands.
// The arithmetic is jalaali-js (33-year cycles, Jalali years -61 to 3177); the
// readers below are our own, so nothing here depends on a global calendar switch.
import { isValidJalaaliDate, toGregorian, toJalaali } from 'jalaali-js';
import { toLatinDigits, toPersianDigits } from './digits';

export const JALALI_MONTHS = [
  'فروردین',
  'اردیبهشت',
  'خرداد',
  'تیر',
  'مرداد',
  'شهریور',
  'مهر',
  'آبان',
  'آذر',
  'دی',
  'بهمن',
  'اسفند',
];
// Sunday first, as Date.getDay() counts.
export const WEEKDAYS = ['یکشنبه', 'دوشنبه', 'سه‌شنبه', 'چهارشنبه', 'پنج‌شنبه', 'جمعه', 'شنبه'];
export const STANDARD_PATTERN = 'jYYYY/jMM/jDD';

type Fields = {
  y: number;
  m: number;
  d: number;
  hh?: number;
  mi?: number;
  ss?: number;
  ms?: number;
  offset?: string; // "Z" or "+hh:mm"
};

function daysInGregorianMonth(y: number, m: number): number {
  return new Date(Date.UTC(y, m, 0)).getUTCDate();
}

function gregorianDate(f: Fields): Date | null {
  const { y, m, d, hh = 0, mi = 0, ss = 0, ms = 0 } = f;
  if (m < 1 || m > 12 || d < 1 || d > daysInGregorianMonth(y, m)) return null;
  if (hh > 23 || mi > 59 || ss > 59) return null;
  if (f.offset !== undefined) {
    let t = Date.UTC(y, m - 1, d, hh, mi, ss, ms);
    if (f.offset !== 'Z') {
      const sign = f.offset[0] === '-' ? -1 : 1;
      const [oh, om] = f.offset.slice(1).split(':').map(Number);
      t -= sign * (oh * 60 + om) * 60_000;
    }
    const date = new Date(t);
    return Number.isNaN(date.getTime()) ? null : date;
  }
  const date = new Date(y, m - 1, d, hh, mi, ss, ms);
  date.setFullYear(y); // years below 100 would otherwise land in the 1900s
  return Number.isNaN(date.getTime()) ? null : date;
}

const N = '(\\d{2})';
const UNPADDED = '([1-9]\\d?)';
const TIME = `${N}:${N}:${N}`;
const OFFSET = '(Z|[+-]\\d{2}:\\d{2})';

// Strict Gregorian patterns, in the order they are tried.
const GREGORIAN_PATTERNS: { re: RegExp; read: (m: RegExpExecArray) => Fields }[] = [
  { re: new RegExp(`^(\\d{4})/${N}/${N}$`), read: (m) => ({ y: +m[1], m: +m[2], d: +m[3] }) },
  { re: new RegExp(`^(\\d{4})/${UNPADDED}/${UNPADDED}$`), read: (m) => ({ y: +m[1], m: +m[2], d: +m[3] }) },
  { re: new RegExp(`^(\\d{4})-${N}-${N}$`), read: (m) => ({ y: +m[1], m: +m[2], d: +m[3] }) },
  {
    re: new RegExp(`^(\\d{4})-${N}-${N} ${TIME}$`),
    read: (m) => ({ y: +m[1], m: +m[2], d: +m[3], hh: +m[4], mi: +m[5], ss: +m[6] }),
  },
  {
    re: new RegExp(`^(\\d{4})-${N}-${N}T${TIME}$`),
    read: (m) => ({ y: +m[1], m: +m[2], d: +m[3], hh: +m[4], mi: +m[5], ss: +m[6] }),
  },
  {
    re: new RegExp(`^(\\d{4})-${N}-${N}T${TIME}${OFFSET}$`),
    read: (m) => ({ y: +m[1], m: +m[2], d: +m[3], hh: +m[4], mi: +m[5], ss: +m[6], offset: m[7] }),
  },
  {
    re: new RegExp(`^(\\d{4})-${N}-${N}T${TIME}\\.(\\d{3})${OFFSET}$`),
    read: (m) => ({
      y: +m[1],
      m: +m[2],
      d: +m[3],
      hh: +m[4],
      mi: +m[5],
      ss: +m[6],
      ms: +m[7],
      offset: m[8],
    }),
  },
];

const JALALI_PATTERNS = [new RegExp(`^(-?\\d{4})/${N}/${N}$`), new RegExp(`^(-?\\d{4})/${UNPADDED}/${UNPADDED}$`)];

function strictGregorian(text: string): Date | null {
  for (const p of GREGORIAN_PATTERNS) {
    const m = p.re.exec(text);
    if (!m) continue;
    const date = gregorianDate(p.read(m));
    if (date) return date;
  }
  return null;
}

// The usual ISO 8601 forms: a date with optional time, local unless it names its offset.
const LENIENT_LOCAL = /^(\d{4})[-/]?(\d{1,2})?[-/]?(\d{0,2})[Tt\s]*(\d{1,2})?:?(\d{1,2})?:?(\d{1,2})?[.:]?(\d+)?$/;
const LENIENT_OFFSET =
  /^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})$/i;

function lenientIso(text: string): Date | null {
  if (!text) return null;
  let m = LENIENT_OFFSET.exec(text);
  if (m) {
    const offset = m[8].toUpperCase() === 'Z' ? 'Z' : `${m[8].slice(0, 3)}:${m[8].slice(-2)}`;
    return gregorianDate({
      y: +m[1],
      m: +m[2],
      d: +m[3],
      hh: +m[4],
      mi: +m[5],
      ss: +(m[6] ?? 0),
      ms: m[7] ? Math.floor(Number(`0.${m[7]}`) * 1000) : 0,
      offset,
    });
  }
  m = LENIENT_LOCAL.exec(text);
  if (m) {
    return gregorianDate({
      y: +m[1],
      m: m[2] ? +m[2] : 1,
      d: m[3] ? +m[3] : 1,
      hh: m[4] ? +m[4] : 0,
      mi: m[5] ? +m[5] : 0,
      ss: m[6] ? +m[6] : 0,
      ms: m[7] ? Number(m[7].slice(0, 3).padEnd(3, '0')) : 0,
    });
  }
  return null;
}

function strictJalali(text: string): Date | null {
  for (const re of JALALI_PATTERNS) {
    const m = re.exec(text);
    if (!m) continue;
    const jy = +m[1],
      jm = +m[2],
      jd = +m[3];
    if (jy < -61 || jy > 3177 || !isValidJalaaliDate(jy, jm, jd)) continue;
    const g = toGregorian(jy, jm, jd);
    const date = gregorianDate({ y: g.gy, m: g.gm, d: g.gd });
    if (date) return date;
  }
  return null;
}

type Texts = { raw: string; normalized: string };

function textsOf(value: unknown): Texts {
  const trimmed = String(value).trim();
  const raw = toLatinDigits(trimmed);
  const normalized = raw.replace(/[.-]/g, '/').replace(/\s+/g, '');
  return { raw, normalized };
}

function looksGregorian({ raw, normalized }: Texts): boolean {
  const text = (normalized || raw).replace(/\//g, '-');
  const m = /^(\d{4})[-/]/.exec(text);
  if (!m) return false;
  const year = Number(m[1]);
  return year >= 1700 && year <= 2200;
}

function readGregorian({ raw, normalized }: Texts): Date | null {
  for (const text of [raw, normalized]) {
    if (!text) continue;
    const date = strictGregorian(text);
    if (date) return date;
  }
  return lenientIso(raw);
}

/** Years a Gregorian reading may give when the text did not look Gregorian to begin with. */
export function isPlausibleGregorianYear(date: Date): boolean {
  const year = date.getFullYear();
  return year >= 1700 && year <= 2200;
}

function isDateLike(value: unknown): value is { toDate: () => Date; isValid?: () => boolean } {
  return typeof value === 'object' && value !== null && typeof (value as { toDate?: unknown }).toDate === 'function';
}

/** Reads a date given in either calendar; null when it cannot be read. */
export function readDate(value: unknown): Date | null {
  if (value === null || value === undefined) return null;
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (isDateLike(value)) {
    if (value.isValid && !value.isValid()) return null;
    const date = value.toDate();
    return Number.isNaN(date.getTime()) ? null : date;
  }
  const texts = textsOf(value);
  if (!texts.raw) return null;
  // A text that looks Gregorian but names no real Gregorian day is not taken as a
  // Jalali date far in the future, and a Jalali-looking text that is no Jalali day
  // is taken as Gregorian only when that gives a year of this era.
  if (looksGregorian(texts)) return readGregorian(texts);
  const jalali = strictJalali(texts.normalized);
  if (jalali) return jalali;
  const gregorian = readGregorian(texts);
  return gregorian && isPlausibleGregorianYear(gregorian) ? gregorian : null;
}

function jalaliParts(date: Date): { jy: number; jm: number; jd: number } | null {
  try {
    return toJalaali(date.getFullYear(), date.getMonth() + 1, date.getDate());
  } catch {
    return null; // outside the years the Jalali arithmetic covers
  }
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/** Formats a date with a pattern of Jalali (jYYYY, jMM, jMMMM…) and time tokens, in Latin digits. */
export function formatJalaliPattern(date: Date, pattern: string): string {
  const j = jalaliParts(date);
  if (!j) return '';
  return pattern.replace(/jYYYY|jYY|jMMMM|jMM|jM|jDD|jD|dddd|YYYY|MM|DD|HH|H|mm|ss/g, (token) => {
    switch (token) {
      case 'jYYYY':
        return String(j.jy);
      case 'jYY':
        return String(j.jy).slice(-2);
      case 'jMMMM':
        return JALALI_MONTHS[j.jm - 1];
      case 'jMM':
        return pad2(j.jm);
      case 'jM':
        return String(j.jm);
      case 'jDD':
        return pad2(j.jd);
      case 'jD':
        return String(j.jd);
      case 'dddd':
        return WEEKDAYS[date.getDay()];
      case 'YYYY':
        return String(date.getFullYear());
      case 'MM':
        return pad2(date.getMonth() + 1);
      case 'DD':
        return pad2(date.getDate());
      case 'HH':
        return pad2(date.getHours());
      case 'H':
        return String(date.getHours());
      case 'mm':
        return pad2(date.getMinutes());
      case 'ss':
        return pad2(date.getSeconds());
      default:
        return token;
    }
  });
}

/** The platform's own lenient reading, kept to years of this era. */
export function platformLenient(value: unknown): Date | null {
  if (typeof value !== 'string' || !value.trim()) return null;
  const text = toLatinDigits(value.trim());
  // Numeric dates were read strictly above; the platform would roll an impossible day over.
  if (/^\d{1,4}[-/.]\d{1,2}[-/.]\d{1,2}/.test(text)) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) || !isPlausibleGregorianYear(date) ? null : date;
}

export function toJalali(value: unknown, pattern = STANDARD_PATTERN): string {
  const date = readDate(value) ?? platformLenient(value);
  if (!date) return '';
  const text = formatJalaliPattern(date, pattern);
  if (!text || text === 'Invalid date') return '';
  return toPersianDigits(text);
}

export function toJalaliDateOnly(value: unknown): string {
  const date = readDate(value);
  return date ? toPersianDigits(formatJalaliPattern(date, STANDARD_PATTERN)) : '';
}

/** The Gregorian calendar date of a value as YYYY-MM-DD, Latin digits; '' when unreadable. */
export function toIsoDate(value: unknown): string {
  const date = readDate(value);
  if (!date) return '';
  const y = date.getFullYear();
  if (y < 0 || y > 9999) return '';
  return `${String(y).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function todayJalali(pattern = STANDARD_PATTERN): string {
  return toPersianDigits(formatJalaliPattern(new Date(), pattern));
}

export function longJalali(date: Date): string {
  const j = jalaliParts(date);
  if (!j) return '';
  return toPersianDigits(`${WEEKDAYS[date.getDay()]} ${j.jd} ${JALALI_MONTHS[j.jm - 1]} ${j.jy}`);
}

export function todayLongJalali(): string {
  return longJalali(new Date());
}

/** Whole days from now to the date, negative in the past; null for an empty or unreadable date. */
export function daysFromToday(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const date = readDate(value);
  if (!date) return null;
  return Math.trunc((date.getTime() - Date.now()) / 86_400_000);
}

export function formatDateTime(value: unknown): string {
  if (value === null || value === undefined || value === '') return '-';
  const date = readDate(value) ?? platformLenient(value);
  if (!date) return toPersianDigits(String(value));
  return date.toLocaleString('fa-IR');
}

// ---------- times the database stamps itself ----------
//
// One rule for every stored time: the database's own stamps (CURRENT_TIMESTAMP
// and datetime('now'), in the created_at and updated_at columns and the SMS
// log's sent_at) are UTC written without an offset, "YYYY-MM-DD HH:MM:SS";
// times the program writes itself (a campaign recipient's sent_at, the last
// backup) are local. Both are shown in the user's local time and the Persian
// calendar, so a UTC stamp is read as UTC here, once, for every screen,
// workbook and file name.

const SQL_UTC_STAMP = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3})\d*)?)?$/;

/** The columns whose values the database stamps in UTC. */
export const UTC_STAMP_COLUMNS: ReadonlySet<string> = new Set(['created_at', 'updated_at', 'used_at', 'repaired_at']);

/** A database stamp as the moment it names; a text with an offset as it says, a bare day as that day. */
export function readUtcStamp(value: unknown): Date | null {
  if (typeof value === 'string') {
    const m = SQL_UTC_STAMP.exec(toLatinDigits(value.trim()));
    if (m) {
      return gregorianDate({
        y: +m[1],
        m: +m[2],
        d: +m[3],
        hh: +m[4],
        mi: +m[5],
        ss: +(m[6] ?? 0),
        ms: m[7] ? Number(m[7].padEnd(3, '0')) : 0,
        offset: 'Z',
      });
    }
  }
  return readDate(value);
}

/** A database stamp in local time and the Persian calendar ("۱۴۰۵/۰۹/۲۷ ۰۱:۵۹"); '' when unreadable. */
export function toJalaliFromUtc(value: unknown, pattern = 'jYYYY/jMM/jDD HH:mm'): string {
  const date = readUtcStamp(value);
  if (!date) return '';
  const text = formatJalaliPattern(date, pattern);
  return text ? toPersianDigits(text) : '';
}

/** Today's Persian date in local time for file names, Latin digits: "1405-09-27". */
export function localFileStamp(now: Date = new Date()): string {
  return formatJalaliPattern(now, 'jYYYY-jMM-jDD') || now.toISOString().slice(0, 10);
}
