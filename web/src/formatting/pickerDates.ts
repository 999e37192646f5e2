// Date-picker values: dayjs instances in the Jalali calendar (jalaliday).
// Only picker values carry the Jalali calendar; every other dayjs instance of
// the page stays Gregorian, so no date sent to a command is computed in Jalali.
import dayjs, { type Dayjs } from 'dayjs';
import jalaliday from 'jalaliday/dayjs';
import { isValidJalaaliDate, toGregorian } from 'jalaali-js';
import { toLatinDigits, toPersianDigits } from './digits';
import { JALALI_MONTHS, STANDARD_PATTERN, formatJalaliPattern, platformLenient, readDate } from './dates';

dayjs.extend(jalaliday);

export type PickerValue = Dayjs;

export function jalaliPickerValue(date: Date): PickerValue {
  return dayjs(date).calendar('jalali');
}

export function toPickerDate(value: unknown): PickerValue | null {
  try {
    if (dayjs.isDayjs(value)) return value.isValid() ? value.calendar('jalali') : null;
    const date = readDate(value);
    if (date) return jalaliPickerValue(date);
    const lenient = platformLenient(value);
    return lenient ? jalaliPickerValue(lenient) : null;
  } catch {
    return null;
  }
}

export function formatPickedDate(value: PickerValue | null | undefined): string | null {
  if (!value || !dayjs.isDayjs(value) || !value.isValid()) return null;
  return toPersianDigits(formatJalaliPattern(value.toDate(), STANDARD_PATTERN));
}

/**
 * Reads typed picker text: only exactly ten characters, as a Jalali date in
 * one of the display formats (YYYY, MM and DD tokens; anything else literal).
 */
export function parseTypedJalali(text: string, formats: string[]): PickerValue | null {
  const latin = toLatinDigits(text ?? '');
  if (latin.length !== 10) return null;
  for (const format of formats) {
    const order: string[] = [];
    const source = format.replace(/YYYY|MM|DD|[.*+?^${}()|[\]\\]/g, (token) => {
      if (token === 'YYYY') {
        order.push('y');
        return '(\\d{4})';
      }
      if (token === 'MM') {
        order.push('m');
        return '(\\d{2})';
      }
      if (token === 'DD') {
        order.push('d');
        return '(\\d{2})';
      }
      return `\\${token}`;
    });
    if (order.length !== 3) continue;
    const match = new RegExp(`^${source}$`).exec(latin);
    if (!match) continue;
    const parts: Record<string, number> = {};
    order.forEach((key, i) => {
      parts[key] = Number(match[i + 1]);
    });
    if (!isValidJalaaliDate(parts.y, parts.m, parts.d)) continue;
    const g = toGregorian(parts.y, parts.m, parts.d);
    return jalaliPickerValue(new Date(g.gy, g.gm - 1, g.gd));
  }
  return null;
}

export const JALALI_SHORT_WEEKDAYS = ['ی', 'د', 'س', 'چ', 'پ', 'ج', 'ش']; // Sunday first
export { JALALI_MONTHS };
