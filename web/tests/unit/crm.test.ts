import { describe, expect, it } from 'vitest';
import type { CrmInteraction, CrmTask } from '../../src/services/crm';
import type { Contact } from '../../src/transport/commands.gen';
import { toIsoDate } from '../../src/formatting/dates';
import { formatPickedDate, toPickerDate } from '../../src/formatting/pickerDates';
import {
  balanceOf,
  interactionInput,
  listContacts,
  moveSelection,
  reminderNotice,
  splitReminders,
  taskCounts,
  taskInput,
} from '../../src/pages/crm/crmLogic';

let next = 0;
function contact(fields: Partial<Contact>): Contact {
  next += 1;
  return { id: next, name: `c${next}`, tags: [], created_at: '', ...fields };
}
function reminder(fields: Partial<CrmInteraction>): CrmInteraction {
  next += 1;
  return { id: next, contact_id: 1, interaction_type: 'call', reminder_enabled: true, created_at: '', ...fields };
}
function task(fields: Partial<CrmTask>): CrmTask {
  next += 1;
  return { id: next, title: 't', status: 'pending', created_at: '', ...fields };
}

describe('the contact list', () => {
  const ali = contact({ name: 'علی', phone_fax: '09121234567', tags: ['VIP'] });
  const babak = contact({ name: 'بابک', notes: 'Wholesale buyer' });
  const pari = contact({ name: 'پری', tags: ['همکار'] });
  const zahra = contact({ name: 'زهرا' });
  const all = [zahra, pari, babak, ali];
  const summaries = {
    [ali.id]: { net_balance: 500 },
    [babak.id]: { net_balance: 500 },
    [pari.id]: { net_balance: -250000 },
  };
  const names = (mode: Parameters<typeof listContacts>[2]['mode'], search = '', tags: string[] = []) =>
    listContacts(all, summaries, { mode, search, tags }).map((r) => r.contact.name);

  it('takes debt and credit from the net balance', () => {
    expect(balanceOf({ net_balance: -250000 })).toEqual({ debt: 0, credit: 250000 });
    expect(balanceOf({ net_balance: 30 })).toEqual({ debt: 30, credit: 0 });
    expect(balanceOf(undefined)).toEqual({ debt: 0, credit: 0 });
  });

  it.each([
    ['all', ['بابک', 'پری', 'زهرا', 'علی']],
    ['has_debt', ['بابک', 'علی']],
    ['has_credit', ['پری']],
    // Equal debts fall back to the Persian order of the names.
    ['debt_desc', ['بابک', 'علی', 'پری', 'زهرا']],
    ['credit_desc', ['پری', 'بابک', 'زهرا', 'علی']],
  ] as const)('mode %s lists %j', (mode, expected) => {
    expect(names(mode)).toEqual(expected);
  });

  it('searches names and notes ignoring case, phones as typed, and filters by tag', () => {
    expect(names('all', 'WHOLESALE')).toEqual(['بابک']);
    expect(names('all', '0912123')).toEqual(['علی']);
    expect(names('all', ' پر ')).toEqual(['پری']);
    expect(names('all', '', ['VIP', 'همکار'])).toEqual(['پری', 'علی']);
    expect(names('all', 'nothing')).toEqual([]);
  });

  it.each([
    [null, 'ArrowDown', 1],
    [null, 'ArrowUp', 3],
    [2, 'ArrowDown', 3],
    [3, 'ArrowDown', 3],
    [1, 'ArrowUp', 1],
    [99, 'ArrowUp', 3],
  ] as const)('from %s, %s selects %s', (current, key, expected) => {
    expect(moveSelection([1, 2, 3], current, key)).toBe(expected);
  });
});

describe('the top cards and the notice', () => {
  const today = '2024-05-10';
  it('counts a pending task past its due date as overdue', () => {
    const counts = taskCounts(
      [
        task({ status: 'pending', due_date: '2024-05-09' }),
        task({ status: 'pending', due_date: '2024-05-10' }),
        task({ status: 'overdue' }),
        task({ status: 'done', due_date: '2024-01-01' }),
      ],
      today,
    );
    expect(counts).toEqual({ open: 3, overdue: 2 });
  });

  it('splits reminders into due (today or earlier) and future', () => {
    const { due, future } = splitReminders(
      [
        reminder({ next_contact_date: '2024-05-10' }),
        reminder({ next_contact_date: '2024-05-01' }),
        reminder({ next_contact_date: '2024-05-11' }),
        reminder({ next_contact_date: null }),
      ],
      today,
    );
    expect(due.map((r) => r.next_contact_date)).toEqual(['2024-05-10', '2024-05-01']);
    expect(future.map((r) => r.next_contact_date)).toEqual(['2024-05-11']);
  });

  it('lists five due reminders and counts the rest', () => {
    const due = Array.from({ length: 7 }, (_, i) =>
      reminder({
        contact_name: i === 0 ? null : `م${i}`,
        next_contact_date: '2024-05-09',
        title: i === 1 ? 'پیش‌فاکتور' : null,
      }),
    );
    const notice = reminderNotice(due)!;
    expect(notice.title).toBe('7 یادآوری تماس');
    expect(notice.lines).toHaveLength(6);
    expect(notice.lines[0]).toBe('• — — ۱۴۰۳/۰۲/۲۰');
    expect(notice.lines[1]).toBe('• م1 — ۱۴۰۳/۰۲/۲۰ (پیش‌فاکتور)');
    expect(notice.lines[5]).toBe('و 2 مورد دیگر...');
    expect(reminderNotice([])).toBeNull();
  });
});

describe('the records sent', () => {
  it('keeps the reminder off without a date, and turns empty texts to null', () => {
    const draft = { interaction_type: 'call', title: ' ', body: '', next_contact_date: null, reminder_enabled: true };
    expect(interactionInput(4, draft)).toEqual({
      contact_id: 4,
      interaction_type: 'call',
      title: null,
      body: null,
      next_contact_date: null,
      reminder_enabled: false,
    });
    expect(interactionInput(4, { ...draft, next_contact_date: '2024-05-01' }).reminder_enabled).toBe(true);
  });

  it('gives a new task the selected contact even when the dialog field was cleared', () => {
    const draft = { title: ' پیگیری ', contact_id: null, description: '', due_date: null, status: '' };
    expect(taskInput(draft, false, 7)).toMatchObject({ title: 'پیگیری', contact_id: 7, status: 'pending' });
    expect(taskInput({ ...draft, contact_id: 3 }, true, 7).contact_id).toBe(3);
  });

  it('turns a picked Jalali date into the Gregorian date sent', () => {
    expect(toIsoDate(formatPickedDate(toPickerDate('2024-05-09')))).toBe('2024-05-09');
  });
});
