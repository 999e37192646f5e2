import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { FinancialCalendarPage } from '../../src/pages/calendar/FinancialCalendarPage';
import { jalaliOf, monthRange, todayIso } from '../../src/pages/calendar/calendarLogic';
import type { FinancialEvent } from '../../src/services/calendar';
import { useCalendarStore } from '../../src/stores/calendarStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

const today = todayIso();
const events: FinancialEvent[] = [
  { id: 'sale_7', event_date: today, title: 'فاکتور فروش ۷', event_type: 'sale', color: '', amount: 2500 },
  { id: 'cr_1', event_date: today, title: 'چک دریافتی R1', event_type: 'cheque_received', color: '', amount: 900 },
];
const firstEvents = events.length;

/** A host whose month's events wait for `answer`; its reminders answer at once. */
function heldMonthHost() {
  let answer!: () => void;
  const held = new Promise<void>((resolve) => (answer = resolve));
  installFakeHost(async (cmd) => {
    if (cmd === 'get_financial_events') {
      await held;
      return events;
    }
    if (cmd === 'get_calendar_reminders') return [];
    return null;
  });
  return { answer: () => act(async () => answer()) };
}

const panel = () => document.querySelector<HTMLElement>('.calendar-day-panel')!;
const todayCell = () => document.querySelector<HTMLElement>(`.calendar-day[data-date="${today}"]`)!;

afterEach(() => {
  cleanup();
  removeFakeHost();
  signOutForTests();
  useCalendarStore.setState({ reminders: [], financialEvents: [], loading: false, error: null });
  events.length = firstEvents;
});

describe('the financial calendar page', () => {
  it("draws a day's count before its lines, and the chosen day's panel after them once the month is read", async () => {
    signInForTests();
    const host = heldMonthHost();
    render(
      <ConfigProvider direction="rtl">
        <AntApp>
          <MemoryRouter initialEntries={['/calendar']}>
            <FinancialCalendarPage />
          </MemoryRouter>
        </AntApp>
      </ConfigProvider>,
    );
    // while the month is read the panel is its card alone: no tabs of a day
    // whose events are not known yet, and no call to choose a day
    await waitFor(() => expect(useCalendarStore.getState().loading).toBe(true));
    expect(panel().textContent).toBe('جزئیات روز');
    expect(panel().querySelector('[role="tab"]')).toBeNull();

    // what today's box and the panel hold when the count first comes, and
    // the panel when the day's lines first come: the tabs follow them
    // (and the month's incoming commitments, which come with the lines)
    const incoming = () => document.querySelector('[data-card="in"] strong')?.textContent;
    let first: { lines: number; tabs: number; incoming?: string | null } | null = null;
    let withLines: { tabs: number; incoming?: string | null } | null = null;
    const seen = new MutationObserver(() => {
      if (first === null && todayCell().querySelector('.ant-badge'))
        first = {
          lines: todayCell().querySelectorAll('.calendar-day-line, .calendar-day-dot').length,
          tabs: panel().querySelectorAll('[role="tab"]').length,
          incoming: incoming(),
        };
      if (withLines === null && todayCell().querySelector('.calendar-day-line'))
        withLines = { tabs: panel().querySelectorAll('[role="tab"]').length, incoming: incoming() };
    });
    seen.observe(document.body, { childList: true, subtree: true });
    await host.answer();
    await waitFor(() => expect(panel().querySelectorAll('[role="tab"]').length).toBe(7));
    seen.disconnect();
    expect(first).toEqual({ lines: 0, tabs: 0, incoming: '۰ تومان' });
    expect(withLines).toEqual({ tabs: 0, incoming: '۹۰۰ تومان' });

    // then the whole day: its dots, its sums and first event, the panel on its sales
    expect(todayCell().querySelector('.ant-badge')?.textContent).toBe('۲');
    expect(todayCell().querySelectorAll('.calendar-day-dot')).toHaveLength(2);
    expect(todayCell().textContent).toContain('فروش: ');
    expect(todayCell().textContent).toContain('فاکتور فروش ۷');
    expect(screen.getByRole('tab', { selected: true }).textContent).toContain('فروش');
    // each tab of the day's events with its count, the others without one
    const tabCounts = screen.getAllByRole('tab').map((t) => t.querySelector('.ant-badge-count')?.textContent ?? null);
    expect(tabCounts).toEqual(['۱', null, null, '۱', null, null, null]);
    expect(panel().querySelectorAll('.calendar-event')).toHaveLength(1);

    // the same month read again (after a reminder's change, say) keeps its lines throughout
    let fewest = Infinity;
    const lines = new MutationObserver(() => {
      fewest = Math.min(fewest, todayCell().querySelectorAll('.calendar-day-line').length);
    });
    lines.observe(document.body, { childList: true, subtree: true, characterData: true });
    events.push({ id: 'ex_3', event_date: today, title: 'هزینه اجاره', event_type: 'expense', color: '', amount: 40 });
    const { startDate, endDate } = monthRange(jalaliOf(new Date()));
    await act(() => useCalendarStore.getState().fetchAll(startDate, endDate));
    await waitFor(() => expect(todayCell().querySelector('.ant-badge')?.textContent).toBe('۳'));
    await new Promise((r) => setTimeout(r, 50));
    lines.disconnect();
    expect(fewest).toBeGreaterThan(0);
    expect(todayCell().querySelectorAll('.calendar-day-dot')).toHaveLength(3);
  });
});
