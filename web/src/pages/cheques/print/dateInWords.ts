// A cheque's due date written out in Persian words, as the bank's leaf asks
// for it beside the date in digits: "پانزدهم مهر سال یک هزار و چهارصد و پنج".
import { JALALI_MONTHS } from '../../../formatting/dates';
import { toLatinDigits } from '../../../formatting/digits';
import { belowThousandInWords, digitWord } from '../../../formatting/numberWords';

export const MONTH_NAMES = JALALI_MONTHS;

const FIRST_ORDINALS = ['اول', 'دوم', 'سوم', 'چهارم', 'پنجم', 'ششم', 'هفتم', 'هشتم', 'نهم'];
const TEEN_ORDINALS = [
  'دهم',
  'یازدهم',
  'دوازدهم',
  'سیزدهم',
  'چهاردهم',
  'پانزدهم',
  'شانزدهم',
  'هفدهم',
  'هجدهم',
  'نوزدهم',
];
/** The day of the month as an ordinal ("بیست و اول"); '' outside 1 to 31. */
export function dayOrdinal(day: number): string {
  if (!Number.isInteger(day) || day < 1 || day > 31) return '';
  if (day < 10) return FIRST_ORDINALS[day - 1];
  if (day < 20) return TEEN_ORDINALS[day - 10];
  if (day === 20) return 'بیستم';
  if (day === 30) return 'سیام';
  if (day === 31) return `سی و ${FIRST_ORDINALS[0]}`;
  return `بیست و ${FIRST_ORDINALS[day - 21]}`;
}

/** A four-digit year in words ("یک هزار و چهارصد و پنج"); '' outside 1000 to 9999. */
export function yearInWords(year: number): string {
  if (!Number.isInteger(year) || year < 1000 || year > 9999) return '';
  const thousands = Math.floor(year / 1000);
  let text = thousands === 1 ? 'یک هزار' : `${digitWord(thousands)} هزار`;
  const rest = belowThousandInWords(year % 1000);
  if (rest) text += ` و ${rest}`;
  return text;
}

/**
 * "jYYYY/jMM/jDD" (Persian or Latin digits) in words: day ordinal, month name,
 * "سال" and the year. Anything that is not three readable parts with a month
 * of 1 to 12 and a day of 1 to 31 gives '' (the field then prints nothing).
 */
export function jalaliDateInWords(text: unknown): string {
  const parts = toLatinDigits(String(text ?? ''))
    .trim()
    .split('/');
  if (parts.length !== 3) return '';
  const [year, month, day] = parts.map((p) => (/^\d+$/.test(p.trim()) ? Number(p.trim()) : NaN));
  if (!Number.isFinite(year) || !Number.isFinite(month) || !Number.isFinite(day)) return '';
  if (month < 1 || month > 12 || day < 1 || day > 31) return '';
  const words = yearInWords(year);
  if (!words) return '';
  return `${dayOrdinal(day)} ${MONTH_NAMES[month - 1]} سال ${words}`;
}
