import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  daysFromToday,
  formatDateTime,
  toIsoDate,
  toJalali,
  toJalaliDateOnly,
  todayJalali,
  todayLongJalali,
  toJalaliFromUtc,
} from '../../src/formatting/dates';
import { todayStamp } from '../../src/output/excelStyle';
import { formatPickedDate, parseTypedJalali, toPickerDate } from '../../src/formatting/pickerDates';

// Gregorian and Jalali dates that name the same day, around both calendars' leap days.
const SAME_DAYS: [string, string][] = [
  ['2024-03-20', '1403/01/01'], // Nowruz of the Jalali leap year 1403
  ['2025-03-20', '1403/12/30'], // last day of the Jalali leap year 1403
  ['2025-03-21', '1404/01/01'],
  ['2024-03-19', '1402/12/29'], // last day of the common Jalali year 1402
  ['2021-03-20', '1399/12/30'], // Jalali leap year 1399
  ['2021-03-21', '1400/01/01'],
  ['2024-02-29', '1402/12/10'], // Gregorian leap day
  ['2000-02-29', '1378/12/10'], // Gregorian leap day of a century year
  ['1999-12-31', '1378/10/10'],
  ['2023-09-23', '1402/07/01'], // first day of the 30-day months
  ['2023-09-22', '1402/06/31'], // last 31-day month day
];

const persian = (s: string) => s.replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);

describe('Gregorian and Jalali dates', () => {
  it.each(SAME_DAYS)('%s is %s both ways', (gregorian, jalali) => {
    expect(toJalali(gregorian)).toBe(persian(jalali));
    expect(toIsoDate(jalali)).toBe(gregorian);
    expect(toIsoDate(persian(jalali))).toBe(gregorian);
    expect(toIsoDate(gregorian)).toBe(gregorian);
  });

  it.each([
    ['1403-1-1', '2024-03-20'], // year below 1700: read as Jalali
    ['1403.01.01', '2024-03-20'],
    ['۱۴۰۳/۱/۱', '2024-03-20'],
    ['2024/03/20', '2024-03-20'],
    ['2024/3/20', '2024-03-20'],
    ['2024-03-20 10:15:00', '2024-03-20'],
    ['2024-03-20T23:59:59', '2024-03-20'],
    ['۲۰۲۴-۰۳-۲۰', '2024-03-20'],
  ])('toIsoDate(%j) = %j', (text, expected) => {
    expect(toIsoDate(text)).toBe(expected);
  });

  // 1402/12/30 is not a Jalali day (1402 is common); it must not turn into the Gregorian year 1402,
  // nor 2023-02-29 into the Jalali year 2023.
  it.each(['1402/12/30', '2023-02-29', '2024-13-01', '1403/13/01', '1403-01-01 10:00:00', 'abc', '', '   '])(
    'an impossible or unreadable date %j gives empty text',
    (text) => {
      expect(toIsoDate(text)).toBe('');
      expect(toJalali(text)).toBe('');
      expect(toJalaliDateOnly(text)).toBe('');
    },
  );

  it('formats with other patterns, in Persian digits', () => {
    expect(toJalali('2024-03-20 10:15:00')).toBe('۱۴۰۳/۰۱/۰۱');
    expect(toJalali('2024-03-20', 'jYYYY-jM-jD')).toBe('۱۴۰۳-۱-۱');
    expect(toJalali('2024-03-20', 'jD jMMMM jYYYY')).toBe('۱ فروردین ۱۴۰۳');
    expect(toJalali('2024-03-20T08:05:09', 'jYYYY/jMM/jDD HH:mm')).toBe('۱۴۰۳/۰۱/۰۱ ۰۸:۰۵');
  });

  it('reads an instant with its offset in local time', () => {
    const instant = '2024-03-20T10:00:00.000Z';
    const local = new Date(Date.UTC(2024, 2, 20, 10));
    const expected = `${local.getFullYear()}-${String(local.getMonth() + 1).padStart(2, '0')}-${String(local.getDate()).padStart(2, '0')}`;
    expect(toIsoDate(instant)).toBe(expected);
  });
});

describe('today and relative days', () => {
  afterEach(() => vi.useRealTimers());

  it('names today in the long Jalali form and the short one', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2024, 2, 20, 9, 0, 0)); // a Wednesday
    expect(todayLongJalali()).toBe('چهارشنبه ۱ فروردین ۱۴۰۳');
    expect(todayJalali()).toBe('۱۴۰۳/۰۱/۰۱');
  });

  it('counts whole days, negative in the past, fractions dropped', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2024, 2, 20, 12, 0, 0));
    expect(daysFromToday('2024-03-25')).toBe(4); // 4.5 days from noon
    expect(daysFromToday('1403/01/06')).toBe(4);
    expect(daysFromToday('2024-03-10')).toBe(-10);
    expect(daysFromToday('')).toBeNull();
    expect(daysFromToday(null)).toBeNull();
  });

  it('shows date and time in the Persian calendar, "-" for nothing', () => {
    expect(formatDateTime('')).toBe('-');
    expect(formatDateTime(null)).toBe('-');
    expect(formatDateTime('2024-03-20 10:15:00')).toContain('۱۴۰۳');
  });
});

describe('date picker values', () => {
  it('accepts typed text of exactly ten characters only', () => {
    expect(parseTypedJalali('1403/1/1', ['YYYY/MM/DD'])).toBeNull();
    expect(parseTypedJalali('1402/12/30', ['YYYY/MM/DD'])).toBeNull(); // 1402 is not a leap year
    const picked = parseTypedJalali('۱۴۰۳/۰۱/۰۱', ['YYYY/MM/DD']);
    expect(picked).not.toBeNull();
    expect(toIsoDate(formatPickedDate(picked))).toBe('2024-03-20');
  });

  it('turns stored dates into Jalali picker values and back', () => {
    const value = toPickerDate('2025-03-20');
    expect(value?.year()).toBe(1403);
    expect(value?.month()).toBe(11);
    expect(value?.date()).toBe(30);
    expect(formatPickedDate(value)).toBe('۱۴۰۳/۱۲/۳۰');
    expect(toPickerDate('not a date')).toBeNull();
    expect(formatPickedDate(null)).toBeNull();
  });
});

describe('times the database stamps in UTC', () => {
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it('reads them in local time on the Persian calendar, and file names carry the local day', () => {
    vi.stubEnv('TZ', 'Asia/Tehran');
    // 22:29 UTC on 17 December is 01:59 on 27 Azar in Tehran
    expect(toJalaliFromUtc('2026-12-17 22:29:00')).toBe('۱۴۰۵/۰۹/۲۷ ۰۱:۵۹');
    expect(toJalaliFromUtc('2026-12-17T22:29:00')).toBe('۱۴۰۵/۰۹/۲۷ ۰۱:۵۹');
    expect(toJalaliFromUtc('2026-12-17 22:29:00', 'jYYYY/jMM/jDD')).toBe('۱۴۰۵/۰۹/۲۷');
    // a time that names its offset, and a bare day, are read as they say
    expect(toJalaliFromUtc('2026-12-17T22:29:00+03:30')).toBe('۱۴۰۵/۰۹/۲۶ ۲۲:۲۹');
    expect(toJalaliFromUtc('2026-12-17', 'jYYYY/jMM/jDD')).toBe('۱۴۰۵/۰۹/۲۶');
    expect(toJalaliFromUtc('')).toBe('');
    expect(todayStamp(new Date('2026-12-17T22:29:00Z'))).toBe('1405-09-27');
    // a time the program wrote itself is local already
    expect(toJalali('2026-12-18 01:59:00', 'jYYYY/jMM/jDD HH:mm')).toBe('۱۴۰۵/۰۹/۲۷ ۰۱:۵۹');
  });
});
