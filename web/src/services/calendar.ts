// The user's own calendar reminders and the financial events of a date range.
import type { CalendarReminder, CalendarReminderInput, FinancialEvent } from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type { CalendarReminder, CalendarReminderInput, FinancialEvent };

export const getCalendarReminders = (startDate: string, endDate: string) =>
  invokeCommand('get_calendar_reminders', { startDate, endDate });
export const getFinancialEvents = (startDate: string, endDate: string) =>
  invokeCommand('get_financial_events', { startDate, endDate });
export const addCalendarReminder = (reminder: CalendarReminderInput) =>
  invokeCommand('add_calendar_reminder', { reminder });
export const updateCalendarReminder = (id: number, reminder: CalendarReminderInput) =>
  invokeCommand('update_calendar_reminder', { id, reminder });
export const deleteCalendarReminder = (id: number) => invokeCommand('delete_calendar_reminder', { id });
export const toggleCalendarReminder = (id: number, isCompleted: boolean) =>
  invokeCommand('toggle_calendar_reminder', { id, isCompleted });
