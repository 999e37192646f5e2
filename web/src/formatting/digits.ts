// Digit and short-text helpers shared by every screen.

const PERSIAN_DIGITS = '۰۱۲۳۴۵۶۷۸۹';

export function toPersianDigits(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[0-9]/g, (d) => PERSIAN_DIGITS[Number(d)]);
}

/** Persian (U+06F0…) and Arabic-Indic (U+0660…) digits as Latin ones; everything else kept. */
export function toLatinDigits(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[۰-۹٠-٩]/g, (d) => {
    const code = d.charCodeAt(0);
    return String(code >= 0x06f0 ? code - 0x06f0 : code - 0x0660);
  });
}

export function truncateText(text: string | null | undefined, maximum = 50): string {
  if (!text) return '';
  if (text.length <= maximum) return text;
  return `${text.slice(0, maximum)}...`;
}

export function dashIfEmpty(value: unknown): string {
  if (value === null || value === undefined || value === '') return '—';
  return toPersianDigits(value);
}

export function normalizePhone(text: string | null | undefined): string {
  if (!text) return '';
  const digits = toLatinDigits(text).replace(/\D/g, '');
  if (!digits) return text.trim();
  if (digits.length === 10 && digits.startsWith('9')) return `0${digits}`;
  return digits;
}
