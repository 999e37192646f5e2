import { describe, expect, it } from 'vitest';
import type { CalendarReminder, FinancialEvent } from '../../src/services/calendar';
import {
  accentColor,
  byDay,
  commitmentCards,
  cutTitle,
  dayDots,
  dayFacts,
  documentIdOf,
  firstCategory,
  monthGrid,
  monthRange,
  reminderInput,
  selectionForMonth,
  shiftMonth,
  sumAmounts,
} from '../../src/pages/calendar/calendarLogic';

function event(fields: Partial<FinancialEvent>): FinancialEvent {
  return { id: 'e', event_date: '2024-04-20', title: 't', event_type: 'sale', color: '', amount: 0, ...fields };
}
function reminder(fields: Partial<CalendarReminder>): CalendarReminder {
  return {
    id: 1,
    event_date: '2024-04-20',
    title: 'r',
    event_type: 'reminder',
    color: '#1677ff',
    is_completed: false,
    created_at: '',
    updated_at: '',
    ...fields,
  };
}

describe('month range and grid', () => {
  it.each([
    // Farvardin 1404 begins on a Friday, Ordibehesht 1403 on a Saturday, Farvardin 1403 on a Wednesday.
    [1404, 1, '2025-03-21', '2025-04-20', 6, 31],
    [1403, 2, '2024-04-20', '2024-05-20', 0, 31],
    [1403, 1, '2024-03-20', '2024-04-19', 4, 31],
    [1403, 7, '2024-09-22', '2024-10-21', 1, 30],
    // Esfand of a leap year has 30 days, of a common year 29.
    [1403, 12, '2025-02-19', '2025-03-20', 4, 30],
    [1402, 12, '2024-02-20', '2024-03-19', 3, 29],
  ])('%i/%i runs %s to %s with %i blanks and %i days', (jy, jm, start, end, blanks, days) => {
    expect(monthRange({ jy, jm })).toEqual({ startDate: start, endDate: end });
    const grid = monthGrid({ jy, jm }, [], [], '');
    expect(grid.slice(0, blanks).every((c) => c === null)).toBe(true);
    expect(grid[blanks]).toMatchObject({ day: 1, date: start });
    expect(grid.length - blanks).toBe(days);
    expect(grid[grid.length - 1]).toMatchObject({ day: days, date: end });
  });

  it('moves across the year at both ends', () => {
    expect(shiftMonth({ jy: 1403, jm: 12 }, 1)).toEqual({ jy: 1404, jm: 1 });
    expect(shiftMonth({ jy: 1404, jm: 1 }, -1)).toEqual({ jy: 1403, jm: 12 });
    expect(shiftMonth({ jy: 1403, jm: 5 }, 1)).toEqual({ jy: 1403, jm: 6 });
  });

  it('puts each entry on its own day and marks today', () => {
    const grid = monthGrid(
      { jy: 1403, jm: 2 },
      [reminder({ event_date: '2024-04-21' })],
      [event({ id: 'a', event_date: '2024-04-21' }), event({ id: 'b', event_date: '2024-04-22T00:00:00' })],
      '2024-04-22',
    );
    expect(grid[1]).toMatchObject({ day: 2, count: 2 });
    expect(grid[2]).toMatchObject({ day: 3, count: 1, isToday: true });
    expect(grid[0]).toMatchObject({ count: 0, isToday: false });
  });
});

describe('the entries of each day', () => {
  // ids in the order given, each with its date
  const list = (...dates: string[]) => dates.map((event_date, i) => event({ id: `e${i}`, event_date }));
  const ids = (days: Map<string, FinancialEvent[]>) =>
    Object.fromEntries([...days].map(([day, entries]) => [day, entries.map((e) => e.id)]));

  it.each([
    ['no entries', [], {}],
    ['one day', ['2024-04-21'], { '2024-04-21': ['e0'] }],
    [
      'runs of days in order, the last run kept',
      ['2024-04-20', '2024-04-20', '2024-04-21', '2024-04-23', '2024-04-23'],
      { '2024-04-20': ['e0', 'e1'], '2024-04-21': ['e2'], '2024-04-23': ['e3', 'e4'] },
    ],
    [
      'a day that comes back after another keeps its entries in their order',
      ['2024-04-22', '2024-04-20', '2024-04-22', '2024-04-22'],
      { '2024-04-22': ['e0', 'e2', 'e3'], '2024-04-20': ['e1'] },
    ],
    [
      'a day written with its time is the same day',
      ['2024-04-22T00:00:00', '2024-04-22', '2024-04-22T09:30:00', '2024-04-23 08:00'],
      { '2024-04-22': ['e0', 'e1', 'e2'], '2024-04-23': ['e3'] },
    ],
  ])('%s', (_, dates, expected) => {
    expect(ids(byDay(list(...dates)))).toEqual(expected);
  });

  it('gives a month of thousands of entries by day the counts and order of the entries', () => {
    // the days of the month over and over, as the long lists of a busy month
    const dates = Array.from(
      { length: 3000 },
      (_, i) => `2024-04-${String(1 + (Math.floor(i / 7) % 30)).padStart(2, '0')}`,
    );
    const days = byDay(list(...dates));
    expect([...days.keys()]).toHaveLength(30);
    for (const [day, entries] of days) {
      expect(entries.every((e) => e.event_date === day)).toBe(true);
      const order = entries.map((e) => Number(e.id.slice(1)));
      expect(order).toEqual([...order].sort((a, b) => a - b));
    }
    expect([...days.values()].reduce((n, entries) => n + entries.length, 0)).toBe(3000);
  });
});

describe('what a day shows', () => {
  it.each([
    [['sale', 'payable'], 0, '#f5222d'],
    [['sale', 'cheque_issued', 'receivable'], 0, '#ff4d4f'],
    [['income', 'purchase'], 0, '#722ed1'],
    [['income'], 1, '#13c2c2'],
    [[], 1, '#1677ff'],
    [[], 0, null],
  ])('types %j with %i reminders take the accent %s', (types, reminders, color) => {
    const cell = {
      events: types.map((event_type) => event({ event_type })),
      reminders: Array.from({ length: reminders }, () => reminder({})),
    };
    expect(accentColor(cell)).toBe(color);
  });

  it('shows one dot a kind, in the fixed order, reminders last', () => {
    const cell = {
      events: ['income', 'sale', 'sale', 'cheque_received'].map((event_type) => event({ event_type })),
      reminders: [reminder({})],
    };
    expect(dayDots(cell)).toEqual(['#1677ff', '#52c41a', '#13c2c2', '#1677ff']);
  });

  it.each([
    ['no events', [], [], 0, 0],
    [
      'sales and purchases summed apart, other kinds only named',
      [
        event({ event_type: 'sale', amount: 300 }),
        event({ event_type: 'cheque_issued', amount: 9000 }),
        event({ event_type: 'sale', amount: '45' as unknown as number }),
        event({ event_type: 'purchase', amount: 70 }),
        event({ event_type: 'sale', amount: null }),
      ],
      ['sale', 'cheque_issued', 'purchase'],
      345,
      70,
    ],
    ['purchases alone', [event({ event_type: 'purchase', amount: 5 })], ['purchase'], 0, 5],
  ])('a day of %s has its kinds and sums', (_, events, types, sales, purchases) => {
    const facts = dayFacts(events);
    expect([...facts.types]).toEqual(types);
    expect({ sales: facts.sales, purchases: facts.purchases }).toEqual({ sales, purchases });
  });

  it('reads the facts of each day from its own events', () => {
    const busy = [event({ event_type: 'sale', amount: 10 })];
    const quiet = [event({ event_type: 'income', amount: 10 })];
    expect(dayFacts(busy).sales).toBe(10);
    expect(dayFacts(quiet).sales).toBe(0);
    expect(accentColor({ events: quiet, reminders: [] })).toBe('#13c2c2');
    expect(dayDots({ events: busy, reminders: [] })).toEqual(['#1677ff']);
  });

  it('cuts a title beyond 18 characters', () => {
    const long = 'فاکتور فروش شماره ۱۲۳۴۵۶۷';
    expect(Array.from(long)).toHaveLength(25);
    expect(cutTitle(long)).toBe('فاکتور فروش شماره ...');
    expect(cutTitle('کوتاه')).toBe('کوتاه');
    expect(cutTitle('x'.repeat(18))).toBe('x'.repeat(18));
  });

  it('opens the first category holding something, else sales', () => {
    expect(firstCategory({ events: [event({ event_type: 'installment' })], reminders: [reminder({})] })).toBe(
      'installments',
    );
    expect(firstCategory({ events: [], reminders: [reminder({})] })).toBe('reminders');
    expect(firstCategory({ events: [event({ event_type: 'mystery' })], reminders: [] })).toBe('sales');
  });

  it.each([
    ['sale_12', 12],
    ['purchase_7', 7],
    ['purchase_x', null],
    ['sale_', null],
    ['cheque_3', null],
  ])('event %s opens document %s', (id, expected) => {
    expect(documentIdOf({ id })).toBe(expected);
  });
});

describe('commitments of the month', () => {
  it('sorts events into the four cards by type and status', () => {
    const events = [
      event({ id: '1', event_type: 'cheque_received', amount: 100 }),
      event({ id: '2', event_type: 'income', status: 'paid', amount: 1000 }),
      event({ id: '3', event_type: 'income', status: 'partial', amount: 10 }),
      event({ id: '4', event_type: 'installment', amount: null }),
      event({ id: '5', event_type: 'payable', amount: 40 }),
      event({ id: '6', event_type: 'expense', status: 'در انتظار', amount: 2 }),
      event({ id: '7', event_type: 'expense', status: 'paid', amount: 5000 }),
      event({ id: '8', event_type: 'sale', amount: 300 }),
      event({ id: '9', event_type: 'purchase', amount: 70 }),
      event({ id: '10', event_type: 'manual_receivable', amount: 1 }),
    ];
    const cards = Object.fromEntries(commitmentCards(events).map((c) => [c.key, c]));
    expect(cards.in.events.map((e) => e.id)).toEqual(['1', '3', '4', '10']);
    expect(sumAmounts(cards.in.events)).toBe(111);
    expect(cards.out.events.map((e) => e.id)).toEqual(['5', '6']);
    expect(sumAmounts(cards.sale.events)).toBe(300);
    expect(sumAmounts(cards.purchase.events)).toBe(70);
    // each card's shown sum is that of its own events
    expect(Object.fromEntries(Object.values(cards).map((c) => [c.key, c.sum]))).toEqual({
      in: 111,
      out: 42,
      sale: 300,
      purchase: 70,
    });
  });
});

describe('the selection when the month changes', () => {
  it('goes to today inside the month and to none outside it', () => {
    expect(selectionForMonth({ jy: 1403, jm: 2 }, '2024-05-20')).toBe('2024-05-20');
    expect(selectionForMonth({ jy: 1403, jm: 3 }, '2024-05-20')).toBeNull();
  });
});

describe('the reminder record', () => {
  const draft = { title: '  تماس  ', description: '   ', event_type: 'meeting', color: '#722ed1' };
  it('trims the texts and keeps the edited flag', () => {
    expect(reminderInput(draft, '2024-04-20', null)).toEqual({
      event_date: '2024-04-20',
      title: 'تماس',
      description: null,
      event_type: 'meeting',
      color: '#722ed1',
      is_completed: false,
    });
    expect(reminderInput(draft, '2024-04-20', { is_completed: true })?.is_completed).toBe(true);
  });
  it('sends nothing without a title or a day', () => {
    expect(reminderInput({ ...draft, title: '   ' }, '2024-04-20', null)).toBeNull();
    expect(reminderInput(draft, null, null)).toBeNull();
  });
});
