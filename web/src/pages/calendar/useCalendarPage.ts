// The calendar page's state: the shown month, the chosen day and tab, the
// reminder dialog, and the loads and writes with their messages.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { useCalendarStore } from '../../stores/calendarStore';
import type { CalendarReminder } from '../../services/calendar';
import {
  firstCategory,
  jalaliOf,
  monthGrid,
  monthRange,
  NEW_REMINDER,
  reminderInput,
  selectionForMonth,
  shiftMonth,
  todayIso,
  type CategoryKey,
  type DayCell,
  type ReminderDraft,
  type YearMonth,
} from './calendarLogic';
import { useKitApp } from '../../components/kitApp';

export type ReminderDialog = { editing: CalendarReminder | null; draft: ReminderDraft };

export function useCalendarPage() {
  const { message } = useKitApp();
  const reminders = useCalendarStore((s) => s.reminders);
  const events = useCalendarStore((s) => s.financialEvents);
  const loading = useCalendarStore((s) => s.loading);
  const today = todayIso();
  const [month, setMonth] = useState<YearMonth>(() => {
    const j = jalaliOf(new Date());
    return { jy: j.jy, jm: j.jm };
  });
  const [selected, setSelected] = useState<string | null>(today);
  const [tab, setTab] = useState<CategoryKey>('sales');
  const [dialog, setDialog] = useState<ReminderDialog | null>(null);
  const [saving, setSaving] = useState(false);

  const reload = useCallback(() => {
    const { startDate, endDate } = monthRange(month);
    return useCalendarStore
      .getState()
      .fetchAll(startDate, endDate)
      .catch((e) => {
        message.error(errorText(e) || 'خطا در بارگذاری رویدادها');
      });
  }, [month, message]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const cells = useMemo(() => monthGrid(month, reminders, events, today), [month, reminders, events, today]);
  // Whether a read of this visit has ended, kept without a render of its own:
  // until then the lists are the empty ones of a first visit (or an earlier
  // visit's), and the chosen day's panel waits for them.
  const [visit] = useState({ asked: false, read: false });
  if (loading) visit.asked = true;
  else if (visit.asked) visit.read = true;
  const selectedCell = useMemo<DayCell | null>(
    () => (selected ? (cells.find((c) => c?.date === selected) ?? null) : null),
    [cells, selected],
  );

  // The month's and the days' actions keep their identity between renders, so
  // that the parts of the page drawn apart (the header, the grid, the day's
  // panel) are not drawn again with each read.
  const moveTo = useCallback(
    (next: YearMonth) => {
      setMonth(next);
      setSelected(selectionForMonth(next, today));
      setTab('sales');
    },
    [today],
  );
  const step = useCallback((by: 1 | -1) => moveTo(shiftMonth(month, by)), [moveTo, month]);
  const goToday = useCallback(() => {
    const j = jalaliOf(new Date());
    moveTo({ jy: j.jy, jm: j.jm });
  }, [moveTo]);
  const choose = useCallback((cell: DayCell) => {
    setSelected(cell.date);
    setTab(firstCategory(cell));
  }, []);

  const openNew = useCallback(() => setDialog({ editing: null, draft: { ...NEW_REMINDER } }), []);
  const openEdit = useCallback(
    (r: CalendarReminder) =>
      setDialog({
        editing: r,
        draft: { title: r.title, description: r.description ?? '', event_type: r.event_type, color: r.color },
      }),
    [],
  );
  const setDraft = useCallback(
    (patch: Partial<ReminderDraft>) => setDialog((d) => (d ? { ...d, draft: { ...d.draft, ...patch } } : d)),
    [],
  );
  const closeDialog = useCallback(() => setDialog(null), []);

  const save = useCallback(async () => {
    if (!dialog) return;
    const input = reminderInput(dialog.draft, selected, dialog.editing);
    if (!input) {
      message.warning('عنوان یادآوری را وارد کنید');
      return;
    }
    setSaving(true);
    try {
      const store = useCalendarStore.getState();
      if (dialog.editing) await store.updateReminder(dialog.editing.id, input);
      else await store.addReminder(input);
      message.success(dialog.editing ? 'یادآوری ویرایش شد' : 'یادآوری ثبت شد');
      setDialog(null);
    } catch (e) {
      message.error(errorText(e) || 'خطا در ذخیره');
    } finally {
      setSaving(false);
    }
  }, [dialog, selected, message]);
  const remove = useCallback(
    async (id: number) => {
      try {
        await useCalendarStore.getState().deleteReminder(id);
        message.success('یادآوری حذف شد');
      } catch (e) {
        message.error(errorText(e) || 'خطا در حذف');
      }
    },
    [message],
  );
  const toggle = useCallback(
    async (id: number, done: boolean) => {
      try {
        await useCalendarStore.getState().toggleReminder(id, done);
      } catch (e) {
        message.error(errorText(e) || 'خطا در بروزرسانی');
      }
    },
    [message],
  );
  const reminderActions = useMemo(() => ({ openNew, openEdit, remove, toggle }), [openNew, openEdit, remove, toggle]);
  // The dialog's state keeps its identity while the dialog stays as it is, so
  // that a newly read month leaves the closed dialog as it was.
  const reminder = useMemo(
    () => ({ dialog, saving, setDraft, closeDialog, save }),
    [dialog, saving, setDraft, closeDialog, save],
  );

  return {
    calendar: { month, cells, events, loading, step, goToday },
    day: { selected, selectedCell, choose, tab, setTab, read: visit.read },
    reminders: reminderActions,
    reminder,
  };
}

export type CalendarPageState = ReturnType<typeof useCalendarPage>;
