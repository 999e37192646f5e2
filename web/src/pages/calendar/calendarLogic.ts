// The rules of the financial calendar: the month's range and grid, what each
// day holds, the commitments of the month and the reminder record sent.
import { jalaaliMonthLength, toGregorian, toJalaali } from 'jalaali-js';
import type { CalendarReminder, CalendarReminderInput, FinancialEvent } from '../../services/calendar';
import { STATUS_WORDS } from '../../formatting/chequeStatuses';

export type YearMonth = { jy: number; jm: number };

export const KINDS: Record<string, { label: string; color: string }> = {
  reminder: { label: 'یادآوری', color: '#1677ff' },
  note: { label: 'یادداشت', color: '#8c8c8c' },
  holiday: { label: 'تعطیلی', color: '#ff4d4f' },
  meeting: { label: 'جلسه', color: '#722ed1' },
  cheque_received: { label: 'چک دریافتی', color: '#52c41a' },
  cheque_issued: { label: 'چک پرداختی', color: '#ff4d4f' },
  installment: { label: 'قسط', color: '#faad14' },
  expense: { label: 'هزینه', color: '#eb2f96' },
  income: { label: 'درآمد', color: '#13c2c2' },
  receivable: { label: 'طلب', color: '#fa8c16' },
  payable: { label: 'بدهی', color: '#f5222d' },
  manual_receivable: { label: 'طلب دستی', color: '#fa8c16' },
  manual_payable: { label: 'بدهی دستی', color: '#f5222d' },
  sale: { label: 'فروش', color: '#1677ff' },
  purchase: { label: 'خرید', color: '#722ed1' },
};

export const kindLabel = (type: string) => KINDS[type]?.label ?? type;
export const kindColor = (type: string) => KINDS[type]?.color ?? '#8c8c8c';

export const STATUS_LABELS = STATUS_WORDS;

export const statusLabel = (status: string | null | undefined) => (status ? (STATUS_LABELS[status] ?? status) : '');

export type CategoryKey = 'sales' | 'purchases' | 'receivables' | 'cheques' | 'installments' | 'cashflow' | 'reminders';

export const CATEGORIES: { key: CategoryKey; label: string; types: string[] }[] = [
  { key: 'sales', label: 'فروش', types: ['sale'] },
  { key: 'purchases', label: 'خرید', types: ['purchase'] },
  { key: 'receivables', label: 'طلب و بدهی', types: ['receivable', 'payable', 'manual_receivable', 'manual_payable'] },
  { key: 'cheques', label: 'چک', types: ['cheque_received', 'cheque_issued'] },
  { key: 'installments', label: 'اقساط', types: ['installment'] },
  { key: 'cashflow', label: 'درآمد و هزینه', types: ['income', 'expense'] },
  { key: 'reminders', label: 'یادآوری', types: [] },
];

export const REMINDER_TYPES = ['reminder', 'note', 'holiday', 'meeting'] as const;
export const REMINDER_COLORS = ['#1677ff', '#52c41a', '#ff4d4f', '#faad14', '#722ed1', '#13c2c2', '#eb2f96', '#8c8c8c'];
/** The reminder colours' names, read out for the colour buttons. */
export const REMINDER_COLOR_NAMES: Record<string, string> = {
  '#1677ff': 'رنگ آبی',
  '#52c41a': 'رنگ سبز',
  '#ff4d4f': 'رنگ قرمز',
  '#faad14': 'رنگ نارنجی',
  '#722ed1': 'رنگ بنفش',
  '#13c2c2': 'رنگ فیروزه‌ای',
  '#eb2f96': 'رنگ صورتی',
  '#8c8c8c': 'رنگ خاکستری',
};
export const WEEK_HEADERS = ['ش', 'ی', 'د', 'س', 'چ', 'پ', 'ج'];

const pad2 = (n: number) => String(n).padStart(2, '0');
const iso = (gy: number, gm: number, gd: number) => `${gy}-${pad2(gm)}-${pad2(gd)}`;

const monthLength = (jy: number, jm: number) => jalaaliMonthLength(jy, jm);

export function gregorianOf(jy: number, jm: number, jd: number): string {
  const g = toGregorian(jy, jm, jd);
  return iso(g.gy, g.gm, g.gd);
}

export function jalaliOf(date: Date): { jy: number; jm: number; jd: number } {
  return toJalaali(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

export function todayIso(now: Date = new Date()): string {
  return iso(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

export function monthRange({ jy, jm }: YearMonth): { startDate: string; endDate: string } {
  return { startDate: gregorianOf(jy, jm, 1), endDate: gregorianOf(jy, jm, monthLength(jy, jm)) };
}

export function shiftMonth({ jy, jm }: YearMonth, step: 1 | -1): YearMonth {
  const index = jy * 12 + (jm - 1) + step;
  return { jy: Math.floor(index / 12), jm: (index % 12) + 1 };
}

export type DayCell = {
  day: number;
  date: string;
  isToday: boolean;
  reminders: CalendarReminder[];
  events: FinancialEvent[];
  count: number;
};

const amountOf = (e: FinancialEvent) => Number(e.amount) || 0;

const NO_DATE = Symbol('no date');

/**
 * The entries of each day, in their order. The lists come ordered by day, so
 * an entry is looked up by its day only where the day changes and each day's
 * run is cut out of the list at once: a day's entries looked up one by one
 * were most of the work of drawing a month of thousands of them.
 */
export function byDay<T extends { event_date: string }>(list: readonly T[]): Map<string, T[]> {
  const days = new Map<string, T[]>();
  let start = 0;
  let key = '';
  let date: unknown = NO_DATE;
  for (let i = 0; i <= list.length; i += 1) {
    if (i < list.length && list[i].event_date === date) continue;
    if (i > start) {
      const known = days.get(key);
      if (!known) days.set(key, list.slice(start, i));
      else for (let k = start; k < i; k += 1) known.push(list[k]);
    }
    if (i === list.length) break;
    date = list[i].event_date;
    key = String(date).slice(0, 10);
    start = i;
  }
  return days;
}

/** The month as cells from Saturday: leading blanks (null), then one cell a day. */
export function monthGrid(
  month: YearMonth,
  reminders: readonly CalendarReminder[],
  events: readonly FinancialEvent[],
  today: string,
): (DayCell | null)[] {
  const reminderDays = byDay(reminders);
  const eventDays = byDay(events);
  const first = toGregorian(month.jy, month.jm, 1);
  const weekday = new Date(first.gy, first.gm - 1, first.gd).getDay();
  const cells: (DayCell | null)[] = Array.from({ length: (weekday + 1) % 7 }, () => null);
  const length = monthLength(month.jy, month.jm);
  for (let day = 1; day <= length; day += 1) {
    const date = gregorianOf(month.jy, month.jm, day);
    const dayReminders = reminderDays.get(date) ?? [];
    const dayEvents = eventDays.get(date) ?? [];
    cells.push({
      day,
      date,
      isToday: date === today,
      reminders: dayReminders,
      events: dayEvents,
      count: dayReminders.length + dayEvents.length,
    });
  }
  return cells;
}

const ACCENT_ORDER: [string, string][] = [
  ['payable', '#f5222d'],
  ['cheque_issued', '#ff4d4f'],
  ['receivable', '#fa8c16'],
  ['cheque_received', '#52c41a'],
  ['installment', '#faad14'],
  ['purchase', '#722ed1'],
  ['sale', '#1677ff'],
  ['expense', '#eb2f96'],
  ['income', '#13c2c2'],
];

/** What a day's events come to: their kinds, and the sums of its sales and purchases. */
export type DayFacts = { types: ReadonlySet<string>; sales: number; purchases: number };

// Each day's facts are read from its events once, in one pass: its accent with
// its count, its dots and sums with its lines a frame later.
const dayFactsMade = new WeakMap<readonly FinancialEvent[], DayFacts>();

export function dayFacts(events: readonly FinancialEvent[]): DayFacts {
  const known = dayFactsMade.get(events);
  if (known) return known;
  const types = new Set<string>();
  let sales = 0;
  let purchases = 0;
  for (const e of events) {
    types.add(e.event_type);
    if (e.event_type === 'sale') sales += amountOf(e);
    else if (e.event_type === 'purchase') purchases += amountOf(e);
  }
  const facts = { types, sales, purchases };
  dayFactsMade.set(events, facts);
  return facts;
}

const typesOf = (events: readonly FinancialEvent[]) => dayFacts(events).types;

export function accentColor(cell: Pick<DayCell, 'events' | 'reminders'>): string | null {
  const types = typesOf(cell.events);
  for (const [type, color] of ACCENT_ORDER) if (types.has(type)) return color;
  return cell.reminders.length > 0 ? '#1677ff' : null;
}

const DOT_ORDER: [string, string][] = [
  ['sale', '#1677ff'],
  ['purchase', '#722ed1'],
  ['cheque_received', '#52c41a'],
  ['cheque_issued', '#ff4d4f'],
  ['receivable', '#fa8c16'],
  ['payable', '#f5222d'],
  ['installment', '#faad14'],
  ['expense', '#eb2f96'],
  ['income', '#13c2c2'],
];

export function dayDots(cell: Pick<DayCell, 'events' | 'reminders'>): string[] {
  const types = typesOf(cell.events);
  const dots = DOT_ORDER.filter(([type]) => types.has(type)).map(([, color]) => color);
  if (cell.reminders.length > 0) dots.push('#1677ff');
  return dots;
}

export function cutTitle(title: string, limit = 18): string {
  const chars = Array.from(title ?? '');
  return chars.length > limit ? `${chars.slice(0, limit).join('')}...` : title;
}

export const sumAmounts = (events: readonly FinancialEvent[]) => events.reduce((s, e) => s + amountOf(e), 0);

const OPEN_STATUSES = new Set(['pending', 'در انتظار', 'unpaid', 'partial']);

export type CommitmentCard = {
  key: string;
  label: string;
  title: string;
  color: string;
  events: FinancialEvent[];
  /** The sum of the card's events' amounts. */
  sum: number;
};

const INCOMING_TYPES = new Set(['cheque_received', 'installment', 'receivable', 'manual_receivable']);
const OUTGOING_TYPES = new Set(['cheque_issued', 'payable', 'manual_payable']);

/** The month's four commitment cards, their events sorted out and summed in one pass over the month. */
export function commitmentCards(events: readonly FinancialEvent[]): CommitmentCard[] {
  const card = (key: string, label: string, title: string, color: string): CommitmentCard => ({
    key,
    label,
    title,
    color,
    events: [],
    sum: 0,
  });
  const incoming = card('in', 'تعهد دریافت:', 'جزئیات تعهد دریافت', '#52c41a');
  const outgoing = card('out', 'تعهد پرداخت:', 'جزئیات تعهد پرداخت', '#ef4444');
  const sales = card('sale', 'فروش ماه:', 'جزئیات فروش ماه', '#1677ff');
  const purchases = card('purchase', 'خرید ماه:', 'جزئیات خرید ماه', '#722ed1');
  for (const e of events) {
    const type = e.event_type;
    let into: CommitmentCard | null = null;
    if (INCOMING_TYPES.has(type) || (type === 'income' && OPEN_STATUSES.has(e.status ?? ''))) into = incoming;
    else if (OUTGOING_TYPES.has(type) || (type === 'expense' && OPEN_STATUSES.has(e.status ?? ''))) into = outgoing;
    else if (type === 'sale') into = sales;
    else if (type === 'purchase') into = purchases;
    if (!into) continue;
    into.events.push(e);
    into.sum += amountOf(e);
  }
  return [incoming, outgoing, sales, purchases];
}

export function categoryEntries(cell: Pick<DayCell, 'events' | 'reminders'>, key: CategoryKey): number {
  if (key === 'reminders') return cell.reminders.length;
  const types = CATEGORIES.find((c) => c.key === key)?.types ?? [];
  return cell.events.filter((e) => types.includes(e.event_type)).length;
}

/** The tab a chosen day opens on: the first category with something in it. */
export function firstCategory(cell: Pick<DayCell, 'events' | 'reminders'>): CategoryKey {
  return CATEGORIES.find((c) => categoryEntries(cell, c.key) > 0)?.key ?? 'sales';
}

/** The document a sale or purchase event stands for, or null when its id names none. */
export function documentIdOf(event: Pick<FinancialEvent, 'id'>): number | null {
  const match = /^(?:sale|purchase)_(\d+)$/.exec(String(event.id));
  return match ? Number(match[1]) : null;
}

/**
 * The day selected once the shown month changes: today when it lies in that
 * month, else none, so the panel never shows a day from the lists of another month.
 */
export function selectionForMonth(month: YearMonth, today: string): string | null {
  const { startDate, endDate } = monthRange(month);
  return today >= startDate && today <= endDate ? today : null;
}

export type ReminderDraft = { title: string; description: string; event_type: string; color: string };

export const NEW_REMINDER: ReminderDraft = { title: '', description: '', event_type: 'reminder', color: '#1677ff' };

/** The record sent, or null when the title is empty or no day is chosen. */
export function reminderInput(
  draft: ReminderDraft,
  day: string | null,
  editing: Pick<CalendarReminder, 'is_completed'> | null,
): CalendarReminderInput | null {
  const title = draft.title.trim();
  if (!title || !day) return null;
  const description = draft.description.trim();
  return {
    event_date: day,
    title,
    description: description || null,
    event_type: draft.event_type,
    color: draft.color,
    is_completed: editing ? Boolean(editing.is_completed) : false,
  };
}
