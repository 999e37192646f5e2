// The rules of the customer-relations page: the contact list's filters,
// modes and window, the counts of the top cards and the due-reminder notice.
import type { Contact, ContactSummary } from '../../transport/commands.gen';
import type { CrmInteraction, CrmInteractionInput, CrmTask, CrmTaskInput } from '../../services/crm';
import { toIsoDate, toJalali } from '../../formatting/dates';
import { formatPickedDate, type PickerValue } from '../../formatting/pickerDates';
import { contactHasAnyTag } from '../../widgets/contacts/contactTags';

export const PAGE_ROWS = 60;

/** A picked date as the day it names, or none. */
export const picked = (v: PickerValue | null | undefined) => {
  const text = formatPickedDate(v ?? null);
  return text ? toIsoDate(text) || null : null;
};

export const INTERACTION_TYPES = [
  { value: 'note', label: 'یادداشت', color: 'blue' },
  { value: 'call', label: 'تماس', color: 'green' },
  { value: 'sms', label: 'پیامک', color: 'orange' },
  { value: 'meeting', label: 'ملاقات', color: 'purple' },
] as const;

export const interactionType = (value: string | null | undefined) =>
  INTERACTION_TYPES.find((t) => t.value === value) ?? INTERACTION_TYPES[0];

export const TASK_STATUSES = [
  { value: 'pending', label: 'در انتظار', badge: 'processing' },
  { value: 'overdue', label: 'عقب‌افتاده', badge: 'error' },
  { value: 'done', label: 'انجام شده', badge: 'success' },
] as const;

export const taskStatus = (value: string | null | undefined) =>
  TASK_STATUSES.find((t) => t.value === value) ?? TASK_STATUSES[0];

export type Mode = 'all' | 'has_debt' | 'has_credit' | 'debt_desc' | 'credit_desc';

export const MODES: { value: Mode; label: string }[] = [
  { value: 'all', label: 'همه مخاطبین' },
  { value: 'has_debt', label: 'دارای بدهی' },
  { value: 'has_credit', label: 'دارای طلب' },
  { value: 'debt_desc', label: 'بیشترین بدهی' },
  { value: 'credit_desc', label: 'بیشترین طلب' },
];

type Profiled = Contact & { profile?: { phone_fax?: string | null; notes?: string | null } | null };

export type ListedContact = { contact: Contact; debt: number; credit: number };

const collator = new Intl.Collator('fa');

export function balanceOf(summary: Pick<ContactSummary, 'net_balance'> | undefined): { debt: number; credit: number } {
  const net = Number(summary?.net_balance) || 0;
  return { debt: net > 0 ? net : 0, credit: net < 0 ? -net : 0 };
}

export function phoneOf(contact: Contact): string {
  const c = contact as Profiled;
  return String(c.phone_fax ?? c.profile?.phone_fax ?? '');
}

function matches(contact: Contact, query: string): boolean {
  if (!query) return true;
  const c = contact as Profiled;
  const lower = query.toLowerCase();
  const notes = String(c.notes ?? c.profile?.notes ?? '').toLowerCase();
  return c.name.toLowerCase().includes(lower) || phoneOf(c).includes(query) || notes.includes(lower);
}

export function listContacts(
  contacts: readonly Contact[],
  summaries: Record<string, Pick<ContactSummary, 'net_balance'>>,
  filter: { tags: readonly string[]; search: string; mode: Mode },
): ListedContact[] {
  const query = filter.search.trim();
  const rows = contacts
    .filter((c) => contactHasAnyTag(c, filter.tags) && matches(c, query))
    .map((contact) => ({ contact, ...balanceOf(summaries[String(contact.id)]) }));
  const byName = (a: ListedContact, b: ListedContact) => collator.compare(a.contact.name, b.contact.name);
  switch (filter.mode) {
    case 'has_debt':
      return rows.filter((r) => r.debt > 0).sort(byName);
    case 'has_credit':
      return rows.filter((r) => r.credit > 0).sort(byName);
    case 'debt_desc':
      return rows.sort((a, b) => b.debt - a.debt || byName(a, b));
    case 'credit_desc':
      return rows.sort((a, b) => b.credit - a.credit || byName(a, b));
    default:
      return rows.sort(byName);
  }
}

/** The next selection for an arrow key; the ends do not wrap. */
export function moveSelection(
  ids: readonly number[],
  current: number | null,
  key: 'ArrowDown' | 'ArrowUp',
): number | null {
  if (ids.length === 0) return null;
  const at = current === null ? -1 : ids.indexOf(current);
  if (at < 0) return key === 'ArrowDown' ? ids[0] : ids[ids.length - 1];
  const next = key === 'ArrowDown' ? Math.min(at + 1, ids.length - 1) : Math.max(at - 1, 0);
  return ids[next];
}

const isOpen = (t: CrmTask) => t.status === 'pending' || t.status === 'overdue';
export const isOverdueTask = (t: CrmTask, today: string) =>
  t.status === 'overdue' || (t.status === 'pending' && !!t.due_date && t.due_date < today);

export function taskCounts(tasks: readonly CrmTask[], today: string) {
  return { open: tasks.filter(isOpen).length, overdue: tasks.filter((t) => isOverdueTask(t, today)).length };
}

export function splitReminders(reminders: readonly CrmInteraction[], today: string) {
  const dated = reminders.filter((r) => !!r.next_contact_date);
  return {
    due: dated.filter((r) => String(r.next_contact_date) <= today),
    future: dated.filter((r) => String(r.next_contact_date) > today),
  };
}

/** The notice of due reminders: its title and lines, or null when none is due. */
export function reminderNotice(due: readonly CrmInteraction[]): { title: string; lines: string[] } | null {
  if (due.length === 0) return null;
  const lines = due
    .slice(0, 5)
    .map((r) => `• ${r.contact_name || '—'} — ${toJalali(r.next_contact_date)}${r.title ? ` (${r.title})` : ''}`);
  if (due.length > 5) lines.push(`و ${due.length - 5} مورد دیگر...`);
  return { title: `${due.length} یادآوری تماس`, lines };
}

export type InteractionDraft = {
  interaction_type: string;
  title: string;
  body: string;
  next_contact_date: string | null;
  reminder_enabled: boolean;
};

export function interactionInput(contactId: number, d: InteractionDraft): CrmInteractionInput {
  return {
    contact_id: contactId,
    interaction_type: d.interaction_type,
    title: d.title.trim() || null,
    body: d.body.trim() || null,
    next_contact_date: d.next_contact_date || null,
    // A reminder without a date would never come due.
    reminder_enabled: d.reminder_enabled && !!d.next_contact_date,
  };
}

export type TaskDraft = {
  title: string;
  contact_id: number | null;
  description: string;
  due_date: string | null;
  status: string;
};

export function taskInput(d: TaskDraft, editing: boolean, selectedContact: number | null): CrmTaskInput {
  return {
    title: d.title.trim(),
    contact_id: editing ? d.contact_id : (selectedContact ?? d.contact_id ?? null),
    description: d.description.trim() || null,
    due_date: d.due_date || null,
    status: d.status || 'pending',
  };
}
