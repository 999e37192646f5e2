// The shown month's reminders and financial events. Every reminder change
// reads the month it was made in again.
import * as api from '../services/calendar';
import type { CalendarReminder, CalendarReminderInput, FinancialEvent } from '../services/calendar';
import { listStore, type LoadState } from './listStore';

type CalendarState = LoadState & {
  reminders: CalendarReminder[];
  financialEvents: FinancialEvent[];
  fetchAll: (startDate: string, endDate: string) => Promise<void>;
  addReminder: (reminder: CalendarReminderInput) => Promise<number>;
  updateReminder: (id: number, reminder: CalendarReminderInput) => Promise<void>;
  deleteReminder: (id: number) => Promise<void>;
  toggleReminder: (id: number, done: boolean) => Promise<void>;
};

const listOf = <T>(v: T[] | null | undefined): T[] => (Array.isArray(v) ? v : []);

export const useCalendarStore = listStore<CalendarState>(({ read }) => {
  let range = { start: '', end: '' };
  const month = read(
    () =>
      Promise.all([api.getCalendarReminders(range.start, range.end), api.getFinancialEvents(range.start, range.end)]),
    ([reminders, financialEvents]) => ({ reminders: listOf(reminders), financialEvents: listOf(financialEvents) }),
    { rights: ['get_calendar_reminders', 'get_financial_events'], whenDenied: { reminders: [], financialEvents: [] } },
  );
  return {
    reminders: [],
    financialEvents: [],
    fetchAll: (startDate, endDate) => {
      range = { start: startDate, end: endDate };
      return month.fetch();
    },
    addReminder: month.write(api.addCalendarReminder),
    updateReminder: month.write(api.updateCalendarReminder),
    deleteReminder: month.write(api.deleteCalendarReminder),
    toggleReminder: month.write(api.toggleCalendarReminder),
  };
});
