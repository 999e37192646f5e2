import DatePicker, { type DatePickerProps } from 'antd/es/date-picker';
import dayjs, { type Dayjs } from 'dayjs';
import { useMemo } from 'react';
import { toPersianDigits } from '../formatting/digits';
import {
  JALALI_MONTHS,
  JALALI_SHORT_WEEKDAYS,
  parseTypedJalali,
  toPickerDate,
  type PickerValue,
} from '../formatting/pickerDates';

type GenerateConfig = Parameters<typeof DatePicker.generatePicker<Dayjs>>[0];

const jalali = (d: Dayjs) => ((d as unknown as { $C?: string }).$C === 'jalali' ? d : d.calendar('jalali'));

// The kit's picker over dayjs instances in the Jalali calendar; the week starts on Saturday.
const jalaliConfig: GenerateConfig = {
  getNow: () => dayjs().calendar('jalali'),
  getFixedDate: (fixed) => dayjs(fixed).calendar('jalali'),
  getEndDate: (d) => jalali(d).endOf('month'),
  getWeekDay: (d) => d.day(),
  getYear: (d) => jalali(d).year(),
  getMonth: (d) => jalali(d).month(),
  getDate: (d) => jalali(d).date(),
  getHour: (d) => d.hour(),
  getMinute: (d) => d.minute(),
  getSecond: (d) => d.second(),
  getMillisecond: (d) => d.millisecond(),
  addYear: (d, diff) => jalali(d).add(diff, 'year'),
  addMonth: (d, diff) => jalali(d).add(diff, 'month'),
  addDate: (d, diff) => jalali(d).add(diff, 'day'),
  setYear: (d, year) => jalali(d).year(year),
  setMonth: (d, month) => jalali(d).month(month),
  setDate: (d, date) => jalali(d).date(date),
  setHour: (d, hour) => jalali(d).hour(hour),
  setMinute: (d, minute) => jalali(d).minute(minute),
  setSecond: (d, second) => jalali(d).second(second),
  setMillisecond: (d, ms) => jalali(d).millisecond(ms),
  isAfter: (a, b) => a.isAfter(b),
  isValidate: (d) => d.isValid(),
  locale: {
    getWeekFirstDay: () => 6,
    getWeekFirstDate: (_locale, d) => jalali(d).subtract((d.day() + 1) % 7, 'day'),
    getWeek: (_locale, d) => {
      const start = jalali(d).startOf('year');
      const offset = (start.day() + 1) % 7;
      return Math.floor((d.diff(start, 'day') + offset) / 7) + 1;
    },
    getShortWeekDays: () => JALALI_SHORT_WEEKDAYS,
    getShortMonths: () => JALALI_MONTHS,
    // The panel's year (its header and the year cells) in Persian digits: a
    // bare year is a Latin run to the page's font. The typed field keeps its
    // YYYY/MM/DD, which that font already draws in Persian shapes.
    format: (_locale, d, format) => {
      const text = jalali(d).locale('fa').format(format);
      return format === 'YYYY' ? toPersianDigits(text) : text;
    },
    parse: (_locale, text, formats) => parseTypedJalali(text, formats),
  },
};

export const JalaliPicker = DatePicker.generatePicker<Dayjs>(jalaliConfig);

export type JalaliDatePickerProps = Omit<DatePickerProps, 'value' | 'onChange'> & {
  value?: unknown;
  onChange?: (value: PickerValue | null) => void;
};

export function JalaliDatePicker({ value, onChange, placeholder, style, ...rest }: JalaliDatePickerProps) {
  const shown = useMemo(() => {
    if (value === null || value === undefined || value === '') return null;
    return toPickerDate(value);
  }, [value]);
  return (
    <JalaliPicker
      {...(rest as object)}
      value={shown}
      format="YYYY/MM/DD"
      placeholder={placeholder ?? 'انتخاب تاریخ'}
      style={{ width: '100%', ...style }}
      onChange={(next) => onChange?.(next ? (next as Dayjs) : null)}
    />
  );
}

export default JalaliDatePicker;
