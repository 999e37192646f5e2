// The rules of the cash flow page: filters, the form's suggestions and its
// payloads, the totals and the workbook, kept apart from the view so that
// they can be checked without rendering it.
import { readDate, toIsoDate, toJalali } from '../../formatting/dates';
import { expenseStatusLabel, incomeStatusLabel, paymentMethodLabel } from '../../formatting/labels';
import { formatPickedDate, toPickerDate, type PickerValue } from '../../formatting/pickerDates';
import type { SheetDefinition } from '../../output/excelStyle';
import type { ExpenseInput, IncomeInput } from '../../services/cashflow';

export type CashflowKind = 'expense' | 'income';

/** An expense or an income as the list commands give it; the kind decides which names are set. */
export type CashflowRecord = {
  id: number;
  expense_number?: string | null;
  income_number?: string | null;
  expense_date?: string | null;
  income_date?: string | null;
  category_id: number;
  category_name?: string | null;
  amount: number;
  total_amount: number;
  description?: string | null;
  payment_method?: string | null;
  payment_status?: string | null;
  reference_number?: string | null;
  receipt_number?: string | null;
  supplier_name?: string | null;
  supplier_phone?: string | null;
  supplier_address?: string | null;
  customer_name?: string | null;
  customer_phone?: string | null;
  customer_address?: string | null;
  tax_amount?: number | null;
  notes?: string | null;
  account_id?: number | null;
};

export type CashflowCategory = { id: number; name: string; description?: string | null; is_active?: boolean | number };

export const kindWord = (kind: CashflowKind) => (kind === 'expense' ? 'هزینه' : 'درآمد');
export const recordNumber = (r: CashflowRecord, kind: CashflowKind) =>
  (kind === 'expense' ? r.expense_number : r.income_number) ?? '';
export const recordDate = (r: CashflowRecord, kind: CashflowKind) =>
  (kind === 'expense' ? r.expense_date : r.income_date) ?? '';
export const partyName = (r: CashflowRecord, kind: CashflowKind) =>
  (kind === 'expense' ? r.supplier_name : r.customer_name) ?? '';
export const partyPhone = (r: CashflowRecord, kind: CashflowKind) =>
  (kind === 'expense' ? r.supplier_phone : r.customer_phone) ?? '';
export const statusLabel = (status: unknown, kind: CashflowKind) =>
  kind === 'expense' ? expenseStatusLabel(status) : incomeStatusLabel(status);
/** The status a settled record of the kind has. */
export const doneStatus = (kind: CashflowKind) => (kind === 'expense' ? 'paid' : 'received');

/** The description and the notes as one line of the table. */
export function descriptionLine(r: CashflowRecord): string {
  return [r.description, r.notes].filter((t) => typeof t === 'string' && t !== '').join(' — ');
}

export type CashflowFilters = {
  search: string;
  categoryId: number | null;
  method: string | null;
  status: string | null;
  from: PickerValue | null;
  to: PickerValue | null;
};

export const NO_FILTERS: CashflowFilters = {
  search: '',
  categoryId: null,
  method: null,
  status: null,
  from: null,
  to: null,
};

export const filtersSet = (f: CashflowFilters) =>
  !!f.search.trim() || f.categoryId !== null || f.method !== null || f.status !== null || !!f.from || !!f.to;

function dayStart(value: PickerValue): number {
  const d = value.toDate();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

function dayEnd(value: PickerValue): number {
  const d = value.toDate();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 23, 59, 59, 999).getTime();
}

/** Whether a record of the kind passes the filters: choices, then the day range, then the search. */
export function matchesCashflowFilters(r: CashflowRecord, kind: CashflowKind, f: CashflowFilters): boolean {
  if (f.categoryId !== null && r.category_id !== f.categoryId) return false;
  if (f.method !== null && r.payment_method !== f.method) return false;
  if (f.status !== null && r.payment_status !== f.status) return false;
  if (f.from || f.to) {
    // A record whose date cannot be read never passes a date filter.
    const date = readDate(recordDate(r, kind));
    if (!date) return false;
    const t = date.getTime();
    if (f.from && t < dayStart(f.from)) return false;
    if (f.to && t > dayEnd(f.to)) return false;
  }
  const search = f.search.trim().toLowerCase();
  if (!search) return true;
  return searchText(r, kind).includes(search);
}

// The searched fields of a record, lower-cased once: the lists are long and
// every key typed filters them again.
const searchTexts = new WeakMap<CashflowRecord, string>();
const SEP = '\u0000';

function searchText(r: CashflowRecord, kind: CashflowKind): string {
  let text = searchTexts.get(r);
  if (text === undefined) {
    text = [recordNumber(r, kind), r.category_name, partyName(r, kind), r.description, r.notes]
      .map((t) => String(t ?? '').toLowerCase())
      .join(SEP);
    searchTexts.set(r, text);
  }
  return text;
}

/**
 * Makes the search texts of the records in small steps between other work, so
 * that the first key typed does not wait for a whole long list; returns the
 * function that stops it.
 */
export function prepareSearch(records: readonly CashflowRecord[], kind: CashflowKind, step = 5000): () => void {
  let at = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const next = () => {
    const end = Math.min(records.length, at + step);
    for (; at < end; at++) searchText(records[at], kind);
    if (at < records.length) timer = setTimeout(next, 0);
  };
  timer = setTimeout(next, 0);
  return () => clearTimeout(timer);
}

/** At most five: the kind's short one-line descriptions, then "هزینه …" phrases of its categories. */
export function descriptionSuggestions(
  records: readonly CashflowRecord[],
  kind: CashflowKind,
  categories: readonly CashflowCategory[],
): string[] {
  const out: string[] = [];
  for (const r of records) {
    if (out.length >= 5) break;
    const text = String(r.description ?? '').trim();
    if (!text || /[\r\n]/.test(text) || [...text].length > 40 || out.includes(text)) continue;
    out.push(text);
  }
  for (const c of categories) {
    if (out.length >= 5) break;
    const phrase = `${kindWord(kind)} ${c.name}`;
    if (!out.includes(phrase)) out.push(phrase);
  }
  return out;
}

export type CategoryIcon =
  'car' | 'shopping' | 'tool' | 'office' | 'team' | 'home' | 'thunder' | 'bag' | 'money' | 'tag';

const ICON_PATTERNS: [CategoryIcon, string[]][] = [
  ['car', ['ارسال', 'حمل', 'پست', 'باربری', 'کرایه']],
  ['shopping', ['خرید', 'کالا', 'مواد', 'تدارک']],
  ['tool', ['تعمیر', 'نگهدار', 'سرویس']],
  ['office', ['اداری', 'دفتر', 'لوازم']],
  ['team', ['حقوق', 'دستمزد', 'پرسنل', 'بیمه']],
  ['home', ['اجاره', 'ملک', 'ساختمان']],
  ['thunder', ['قبض', 'آب', 'برق', 'گاز', 'تلفن', 'اینترنت', 'انرژی']],
  ['bag', ['فروش', 'درآمد', 'دریافت']],
  ['money', ['بانک', 'سود', 'کارمزد']],
];

/** The icon of the first pattern group, in order, whose word occurs in the name. */
export function categoryIcon(name: string): CategoryIcon {
  for (const [icon, words] of ICON_PATTERNS) if (words.some((w) => name.includes(w))) return icon;
  return 'tag';
}

export type CashflowFormValues = {
  number: string;
  date: PickerValue | null;
  category_id: number | null;
  amount: number | null;
  description: string;
  payment_method: string;
  payment_status: string;
  financial_account_id: number | null;
  // not shown: kept so that an edit writes them back as they were
  reference_number: string;
  party_name: string;
  party_phone: string;
};

/** The form filled from a held record; its notes join the description, one line each. */
export function formFromRecord(r: CashflowRecord, kind: CashflowKind): CashflowFormValues {
  return {
    number: recordNumber(r, kind),
    date: toPickerDate(recordDate(r, kind)),
    category_id: r.category_id,
    amount: r.amount,
    description: [r.description, r.notes]
      .map((t) => String(t ?? '').trim())
      .filter(Boolean)
      .join('\n'),
    payment_method: r.payment_method || 'cash',
    payment_status: r.payment_status || doneStatus(kind),
    financial_account_id: r.account_id ?? null,
    reference_number: r.reference_number ?? '',
    party_name: partyName(r, kind),
    party_phone: partyPhone(r, kind),
  };
}

/** A new record's form: the next number, today, cash, settled, the first category and the default account. */
export function newForm(
  kind: CashflowKind,
  number: string,
  today: PickerValue | null,
  categories: readonly CashflowCategory[],
  defaultAccountId: number | null,
): CashflowFormValues {
  return {
    number,
    date: today,
    category_id: categories[0]?.id ?? null,
    amount: null,
    description: '',
    payment_method: 'cash',
    payment_status: doneStatus(kind),
    financial_account_id: defaultAccountId,
    reference_number: '',
    party_name: '',
    party_phone: '',
  };
}

export const REQUIRED_TEXT = 'لطفاً فیلدهای الزامی را تکمیل کنید';

/** The field messages of a form, by field; empty when it may be saved. */
export function formErrors(v: Pick<CashflowFormValues, 'amount' | 'date' | 'category_id'>): Record<string, string> {
  const errors: Record<string, string> = {};
  if (v.amount === null || v.amount === undefined || !Number.isFinite(v.amount) || v.amount < 1)
    errors.amount = 'مبلغ الزامی است';
  if (!v.date) errors.date = 'تاریخ الزامی است';
  if (v.category_id === null || v.category_id === undefined) errors.category_id = 'دسته را انتخاب کنید';
  return errors;
}

const trimmedOrNull = (t: unknown) => {
  const s = String(t ?? '').trim();
  return s === '' ? null : s;
};

/**
 * The record the form sends. An edit also sends back, as they were, the
 * fields the form does not show: the update writes every field, so leaving
 * them out would erase them. The total follows a changed amount; an unchanged
 * amount keeps the stored total, tax included.
 */
export function recordPayload(v: CashflowFormValues, kind: 'expense', held: CashflowRecord | null): ExpenseInput;
export function recordPayload(v: CashflowFormValues, kind: 'income', held: CashflowRecord | null): IncomeInput;
export function recordPayload(
  v: CashflowFormValues,
  kind: CashflowKind,
  held: CashflowRecord | null,
): ExpenseInput | IncomeInput;
export function recordPayload(
  v: CashflowFormValues,
  kind: CashflowKind,
  held: CashflowRecord | null,
): ExpenseInput | IncomeInput {
  const amount = Math.round(Number(v.amount));
  const date = toIsoDate(formatPickedDate(v.date));
  // Built by name, as the kind's keys differ; the form's checks hold its required fields.
  const out: Record<string, unknown> = {
    category_id: v.category_id,
    amount,
    description: trimmedOrNull(v.description),
    payment_method: v.payment_method,
    payment_status: v.payment_status,
    account_id: v.financial_account_id ?? null,
    reference_number: trimmedOrNull(v.reference_number),
    notes: null,
  };
  const party = kind === 'expense' ? ['supplier_name', 'supplier_phone'] : ['customer_name', 'customer_phone'];
  out[kind === 'expense' ? 'expense_number' : 'income_number'] = v.number;
  out[kind === 'expense' ? 'expense_date' : 'income_date'] = date;
  if (!held) {
    out[party[0]] = null;
    out[party[1]] = null;
    return out as unknown as ExpenseInput | IncomeInput;
  }
  out[party[0]] = trimmedOrNull(v.party_name);
  out[party[1]] = trimmedOrNull(v.party_phone);
  const address = kind === 'expense' ? 'supplier_address' : 'customer_address';
  out[address] = held[address] ?? null;
  out.receipt_number = held.receipt_number ?? null;
  out.tax_amount = held.tax_amount ?? 0;
  if (amount === held.amount) out.total_amount = held.total_amount;
  return out as unknown as ExpenseInput | IncomeInput;
}

export type CashflowTotals = { expenses: number; incomes: number; net: number; profit: boolean };

const counted = (r: CashflowRecord) => r.payment_status !== 'cancelled';
const sumTotals = (rows: readonly CashflowRecord[]) =>
  rows.filter(counted).reduce((s, r) => s + (Number(r.total_amount) || 0), 0);

/** Sums of the records that stand: a cancelled record moved no money; a pending one is still owed. */
export function cashflowTotals(
  expenses: readonly CashflowRecord[],
  incomes: readonly CashflowRecord[],
): CashflowTotals {
  const e = sumTotals(expenses);
  const i = sumTotals(incomes);
  return { expenses: e, incomes: i, net: Math.abs(i - e), profit: i - e >= 0 };
}

function recordSheet(kind: CashflowKind, rows: readonly CashflowRecord[]): SheetDefinition {
  const expense = kind === 'expense';
  return {
    name: expense ? 'هزینه‌ها' : 'درآمدها',
    title: expense ? 'هزینه‌ها' : 'درآمدها',
    titleTone: expense ? 'danger' : 'success',
    columns: [
      { header: 'شماره', key: 'number' },
      { header: 'تاریخ', key: 'date', type: 'date' },
      { header: 'دسته', key: 'category' },
      { header: 'شرح', key: 'description', wrap: true },
      { header: 'مبلغ', key: 'amount', type: 'money' },
      { header: expense ? 'روش پرداخت' : 'روش دریافت', key: 'method' },
      { header: 'وضعیت', key: 'status', align: 'center' },
      { header: expense ? 'تامین‌کننده' : 'مشتری', key: 'party' },
    ],
    rows: rows.map((r) => ({
      number: recordNumber(r, kind),
      date: toJalali(recordDate(r, kind)),
      category: r.category_name ?? '',
      description: descriptionLine(r),
      amount: Number(r.total_amount) || 0,
      method: paymentMethodLabel(r.payment_method),
      status: statusLabel(r.payment_status, kind),
      party: partyName(r, kind),
    })),
    totals: rows.length ? { description: 'جمع', amount: sumTotals(rows) } : null,
    emptyText: expense ? 'هزینه‌ای برای نمایش وجود ندارد' : 'درآمدی برای نمایش وجود ندارد',
  };
}

/** The three sheets of the workbook from the filtered records; sums leave the cancelled ones out. */
export function cashflowWorkbookSheets(
  expenses: readonly CashflowRecord[],
  incomes: readonly CashflowRecord[],
): SheetDefinition[] {
  const t = cashflowTotals(expenses, incomes);
  return [
    recordSheet('expense', expenses),
    recordSheet('income', incomes),
    {
      name: 'خلاصه',
      title: 'خلاصه هزینه و درآمد',
      titleTone: t.profit ? 'success' : 'danger',
      autofilter: false,
      columns: [
        { header: 'عنوان', key: 'title' },
        { header: 'مبلغ', key: 'amount', type: 'money' },
      ],
      rows: [
        { title: 'جمع هزینه‌ها', amount: t.expenses },
        { title: 'جمع درآمدها', amount: t.incomes },
        { title: t.profit ? 'خالص (سود)' : 'خالص (زیان)', amount: t.net },
      ],
    },
  ];
}
