// The rules of a contact's statement: how far each row moves what the contact
// owes, the order and running balance, totals, filters, labels and the
// six-month trend. The balance is always taken over the whole statement;
// filters only hide rows.
import { toJalaali, toGregorian } from 'jalaali-js';
import type { ContactLedgerRow } from '../../services/contacts';
import { toJalali } from '../../formatting/dates';
import { toLatinDigits } from '../../formatting/digits';
import { paymentMethodLabel } from '../../formatting/labels';
import {
  ISSUED_CHEQUE_STATUS_WORDS,
  RECEIVED_CHEQUE_STATUS_WORDS,
  STATUS_WORDS,
} from '../../formatting/chequeStatuses';

export type LedgerRow = ContactLedgerRow;
export type BalancedRow = LedgerRow & { _ledgerAmount: number; _balance: number };
export type NumberedRow = BalancedRow & { _rowNum: number };

const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) ? n : 0;
};
const isCancelled = (row: Pick<LedgerRow, 'status'>) => String(row.status ?? '').includes('cancelled');

/** What the row moves the balance by. */
export function ledgerRowAmount(row: LedgerRow): number {
  if (row.source !== 'manual') return num(row.amount);
  if (isCancelled(row)) return 0;
  const rem = row.remaining_amount;
  const remaining = typeof rem === 'number' && Number.isFinite(rem) ? Math.max(0, rem) : num(row.amount);
  const allocated = (row.allocations ?? []).reduce((s, a) => s + num(a.amount), 0);
  return remaining + num(row.debt_settled_amount) + allocated;
}

/** What the debit or credit cell shows: a manual payment shows its whole amount. */
export function displayAmount(row: LedgerRow): number {
  if (row.source === 'manual') return isCancelled(row) ? 0 : num(row.amount);
  return ledgerRowAmount(row);
}

const sourceRank = (source: string) =>
  source === 'document' || source === 'manual_debt' ? 0 : source === 'installment' ? 2 : 1;
const keyCollator = new Intl.Collator('en', { numeric: true });

export function withRunningBalance(rows: readonly LedgerRow[]): BalancedRow[] {
  const sorted = [...rows].sort((a, b) => {
    const da = String(a.transaction_date ?? '');
    const db = String(b.transaction_date ?? '');
    if (da !== db) return da < db ? -1 : 1;
    const r = sourceRank(a.source) - sourceRank(b.source);
    if (r !== 0) return r;
    return keyCollator.compare(String(a.row_key), String(b.row_key));
  });
  let balance = 0;
  return sorted.map((row) => {
    const amount = ledgerRowAmount(row);
    if (row.source !== 'installment') {
      if (row.flow === 'debit') balance += amount;
      else if (row.flow === 'credit') balance -= amount;
    }
    return { ...row, _ledgerAmount: amount, _balance: balance };
  });
}

/** The rows of the statement's first page as the page opens. */
export const LEDGER_PAGE_ROWS = 20;

const dateText = (row: Pick<LedgerRow, 'transaction_date'>) => String(row.transaction_date ?? '');

/**
 * The first `count` rows of `withRunningBalance(rows)`, worked out from the
 * oldest rows alone, or null when `rows` do not come newest first (each date
 * at most the one before it), as the statement is read. The balance of a row
 * depends only on the rows before it, and every row of a later date than the
 * `count`-th oldest comes after all of those: so the first page and its
 * balances need only the rows up to that date, and the whole statement can
 * be ordered once the first page is on screen.
 */
export function statementHead(rows: readonly LedgerRow[], count: number): BalancedRow[] | null {
  for (let i = 1; i < rows.length; i++) if (dateText(rows[i]) > dateText(rows[i - 1])) return null;
  let start = Math.max(0, rows.length - count);
  if (start < rows.length) {
    const last = dateText(rows[start]);
    while (start > 0 && dateText(rows[start - 1]) === last) start--;
  }
  return withRunningBalance(rows.slice(start)).slice(0, count);
}

export function ledgerTotals(rows: readonly LedgerRow[]): { debit: number; credit: number; net: number } {
  let debit = 0;
  let credit = 0;
  for (const row of rows) {
    if (row.source === 'installment') continue;
    if (row.flow === 'debit') debit += ledgerRowAmount(row);
    else if (row.flow === 'credit') credit += ledgerRowAmount(row);
  }
  return { debit, credit, net: debit - credit };
}

export function isManualRow(row: Pick<LedgerRow, 'source' | 'title'>): boolean {
  if (row.source === 'manual' || row.source === 'manual_debt' || row.source === 'manual_debt_payment') return true;
  return row.source === 'document_payment' && String(row.title ?? '').includes('دریافت دستی');
}
export const isChequeRow = (row: Pick<LedgerRow, 'source'>) =>
  row.source === 'cheque_received' || row.source === 'cheque_issued';

/** A row of the cheques tab: a cheque's own row, or a payment made by a cheque. */
export const carriesCheque = (row: Pick<LedgerRow, 'source' | 'payment_method' | 'cheque_number' | 'cheque_id'>) =>
  isChequeRow(row) ||
  (row.source === 'document_payment' && row.payment_method === 'cheque') ||
  (row.source === 'manual' && (!!row.cheque_number || !!row.cheque_id));

/** "بانک ملت" for a bank stored as "ملت" or as "بانک ملت", never "بانک بانک ملت". */
export const bankLabel = (name: string) => (name.trim().startsWith('بانک') ? name.trim() : `بانک ${name.trim()}`);

type DocKind = 'sale' | 'purchase' | 'return_sale' | 'return_purchase';
export function documentKind(type: unknown): DocKind {
  return type === 'purchase' || type === 'return_sale' || type === 'return_purchase' ? type : 'sale';
}

export type SourceStyle = { label: string; color: string };
const DOCUMENT_STYLES: Record<DocKind, SourceStyle> = {
  sale: { label: 'فاکتور فروش', color: '#1677ff' },
  purchase: { label: 'فاکتور خرید', color: '#13c2c2' },
  return_sale: { label: 'برگشت از فروش', color: '#fa8c16' },
  return_purchase: { label: 'برگشت از خرید', color: '#d48806' },
};

export function ledgerSourceStyle(
  row: Pick<LedgerRow, 'source' | 'document_type' | 'manual_payment_type'>,
): SourceStyle {
  const kind = documentKind(row.document_type);
  const paying = row.manual_payment_type === 'pay_to_customer';
  switch (row.source) {
    case 'document':
      return DOCUMENT_STYLES[kind];
    case 'document_payment':
      return kind === 'purchase' || kind === 'return_sale'
        ? { label: 'پرداخت فاکتور خرید', color: '#13c2c2' }
        : { label: 'دریافت فاکتور فروش', color: '#52c41a' };
    case 'manual_debt_payment':
      return paying ? { label: 'پرداخت بدهی', color: '#13c2c2' } : { label: 'وصول طلب', color: '#52c41a' };
    case 'manual':
      return paying
        ? { label: 'پرداخت به طرف‌حساب', color: '#13c2c2' }
        : { label: 'دریافت از طرف‌حساب', color: '#52c41a' };
    case 'manual_debt':
      return { label: 'سند طلب/بدهی', color: '#eb2f96' };
    case 'installment':
      return { label: 'قسط', color: '#722ed1' };
    case 'cheque_received':
      return { label: 'چک دریافتی', color: '#d48806' };
    case 'cheque_issued':
      return { label: 'چک پرداختی', color: '#13c2c2' };
    default:
      return { label: 'عملیات دستی', color: '#fa8c16' };
  }
}
export const ledgerSourceLabel = (row: Pick<LedgerRow, 'source' | 'document_type' | 'manual_payment_type'>) =>
  ledgerSourceStyle(row).label;

export function ledgerRowTitle(row: LedgerRow): string {
  const id = (v: unknown) => (v === null || v === undefined ? '' : `#${v}`);
  switch (row.source) {
    case 'document':
      return `${DOCUMENT_STYLES[documentKind(row.document_type)].label} ${row.invoice_number || id(row.document_id)}`;
    case 'document_payment':
      return row.invoice_number ? `پرداخت فاکتور ${row.invoice_number}` : 'پرداخت فاکتور';
    case 'manual':
      if (row.is_payment_excess) return `مازاد پرداخت #${row.manual_payment_id}`;
      return `${row.manual_payment_type === 'pay_to_customer' ? 'پرداخت' : 'دریافت'} #${row.manual_payment_id}`;
    case 'manual_debt':
      return `سند ${id(row.manual_debt_id)}`;
    case 'manual_debt_payment':
      return `تسویه سند ${id(row.manual_debt_id)}`;
    case 'installment':
      return 'قسط';
    case 'cheque_received':
      return `چک دریافتی${row.cheque_number ? ` #${row.cheque_number}` : ''}`;
    case 'cheque_issued':
      return `چک پرداختی${row.cheque_number ? ` #${row.cheque_number}` : ''}`;
    default:
      return row.title ?? '';
  }
}

// A title compared for repeating: its «#», spaces, digit forms and the
// letters Arabic keyboards type set aside.
const titleKey = (text: string) =>
  toLatinDigits(text)
    .replace(/[#\s\u200c]/g, '')
    .replace(/ي/g, 'ی')
    .replace(/ك/g, 'ک');

/** The stored title to show after the row's name, or null when it only repeats it («فاکتور فروش 7»). */
export function ledgerTitleNote(row: LedgerRow): string | null {
  const stored = row.title?.trim();
  if (!stored) return null;
  return titleKey(stored) === titleKey(ledgerRowTitle(row)) ? null : stored;
}

export const RECEIVED_CHEQUE_STATUSES = RECEIVED_CHEQUE_STATUS_WORDS;
export const ISSUED_CHEQUE_STATUSES = ISSUED_CHEQUE_STATUS_WORDS;
export const DOCUMENT_STATUSES: Record<string, string> = {
  paid: 'تسویه',
  partial: 'ناتمام',
  unpaid: 'پرداخت‌نشده',
  completed: 'تکمیل',
  pending: 'در انتظار',
  cancelled: 'لغو شده',
};
export const GENERAL_STATUSES = STATUS_WORDS;
const own = (table: Record<string, string>, key: string) =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

export function statusLabel(row: Pick<LedgerRow, 'source' | 'status'>): string {
  const s = String(row.status ?? '');
  const specific =
    row.source === 'cheque_received'
      ? RECEIVED_CHEQUE_STATUSES
      : row.source === 'cheque_issued'
        ? ISSUED_CHEQUE_STATUSES
        : row.source === 'document'
          ? DOCUMENT_STATUSES
          : null;
  return (specific && own(specific, s)) ?? own(GENERAL_STATUSES, s) ?? s;
}

/** The small grey line under a row's description. `money` writes an amount. */
export function ledgerDetailLine(row: LedgerRow, money: (v: unknown) => string): string {
  const parts: string[] = [];
  const cheque = isChequeRow(row);
  if (cheque) {
    const bits = [
      row.cheque_bank_name ? bankLabel(row.cheque_bank_name) : '',
      row.invoice_number ? `فاکتور ${row.invoice_number}` : '',
    ].filter(Boolean);
    if (bits.length) parts.push(bits.join(' · '));
  }
  if (row.source === 'manual_debt' && num(row.paid_amount) > 0) {
    parts.push(
      num(row.remaining_amount) > 0
        ? `پرداخت‌شده ${money(row.paid_amount)} · مانده ${money(row.remaining_amount)}`
        : 'تسویه‌شده',
    );
  }
  if (row.source === 'document')
    parts.push(`پرداخت‌شده ${money(row.paid_amount)} · مانده ${money(row.remaining_amount)}`);
  if ((row.source === 'document' || cheque) && row.status) parts.push(`وضعیت: ${statusLabel(row)}`);
  if (row.source === 'manual' && row.cheque_number) {
    const labels = row.cheque_kind === 'issued' ? ISSUED_CHEQUE_STATUSES : RECEIVED_CHEQUE_STATUSES;
    const status = row.cheque_status ? (own(labels, row.cheque_status) ?? row.cheque_status) : '';
    parts.push(
      [
        `چک ${row.cheque_number}`,
        row.cheque_bank_name ? bankLabel(row.cheque_bank_name) : '',
        row.cheque_due_date ? `سررسید ${toJalali(row.cheque_due_date)}` : '',
        status,
      ]
        .filter(Boolean)
        .join(' · '),
    );
  }
  const allocations = row.allocations ?? [];
  if (row.source === 'manual' && (allocations.length > 0 || num(row.debt_settled_amount) > 0)) {
    const bits = allocations.map((a) => `فاکتور ${a.invoice_number || `#${a.document_id}`}: ${money(a.amount)}`);
    if (num(row.debt_settled_amount) > 0) bits.push(`سند طلب/بدهی: ${money(row.debt_settled_amount)}`);
    if (num(row.credit_portion) > 0) {
      bits.push(
        `${row.manual_payment_type === 'pay_to_customer' ? 'مازاد (طلب از طرف‌حساب)' : 'بستانکاری'}: ${money(row.credit_portion)}`,
      );
    }
    parts.push(`تخصیص: ${bits.join(' • ')}`);
  }
  const text = parts.join(' | ');
  if (!row.payment_method) return text;
  const method = paymentMethodLabel(row.payment_method);
  return text ? `${text} | ${method}` : method;
}

/** Rows that are parts of one payment split over several rows: id → {count, sum}. */
export function splitPayments(rows: readonly LedgerRow[]): Map<number, { count: number; sum: number }> {
  const seen = new Map<number, { count: number; sum: number }>();
  for (const r of rows) {
    if (r.manual_payment_id === null || r.manual_payment_id === undefined) continue;
    const e = seen.get(r.manual_payment_id) ?? { count: 0, sum: 0 };
    e.count += 1;
    e.sum += num(r.amount);
    seen.set(r.manual_payment_id, e);
  }
  for (const [id, e] of seen) if (e.count < 2) seen.delete(id);
  return seen;
}

export type LedgerPeriod = 'all' | 'month' | '3months' | '6months' | 'year';
export const LEDGER_PERIODS: { value: LedgerPeriod; label: string }[] = [
  { value: 'all', label: 'همه' },
  { value: 'month', label: 'این ماه' },
  { value: '3months', label: '۳ ماه اخیر' },
  { value: '6months', label: '۶ ماه اخیر' },
  { value: 'year', label: 'امسال' },
];

const iso = (gy: number, gm: number, gd: number) =>
  `${gy}-${String(gm).padStart(2, '0')}-${String(gd).padStart(2, '0')}`;

/**
 * The first day of a period as "YYYY-MM-DD", or null for all. Months and the
 * year are those of the Persian calendar the page shows everywhere, so "this
 * month" is the month the user sees in every date of the table.
 */
export function periodStart(period: LedgerPeriod, now: Date = new Date()): string | null {
  const back = { all: -1, month: 0, '3months': 2, '6months': 5, year: -1 }[period];
  if (period === 'all') return null;
  const j = toJalaali(now.getFullYear(), now.getMonth() + 1, now.getDate());
  let jy = j.jy;
  let jm = period === 'year' ? 1 : j.jm - back;
  while (jm < 1) {
    jm += 12;
    jy -= 1;
  }
  const g = toGregorian(jy, jm, 1);
  return iso(g.gy, g.gm, g.gd);
}

export type LedgerTab = 'all' | 'document' | 'document_payment' | 'manual' | 'installment' | 'cheque';
export const LEDGER_TABS: { value: LedgerTab; label: string }[] = [
  { value: 'all', label: 'همه' },
  { value: 'document', label: 'فاکتورها' },
  { value: 'document_payment', label: 'پرداخت‌ها' },
  { value: 'manual', label: 'دستی' },
  { value: 'installment', label: 'اقساط' },
  { value: 'cheque', label: 'چک‌ها' },
];

function inTab(row: LedgerRow, tab: LedgerTab): boolean {
  switch (tab) {
    case 'all':
      return true;
    case 'document':
      return row.source === 'document';
    case 'document_payment':
      return row.source === 'document_payment' && !isManualRow(row);
    case 'manual':
      return isManualRow(row);
    case 'installment':
      return row.source === 'installment';
    case 'cheque':
      return carriesCheque(row);
  }
}

export function matchesLedgerSearch(row: LedgerRow, text: string): boolean {
  const q = text.trim().toLowerCase();
  if (!q) return true;
  const texts = [row.title, row.invoice_number, row.cheque_number, row.cheque_bank_name, ledgerSourceLabel(row)];
  if (
    texts.some((t) =>
      String(t ?? '')
        .toLowerCase()
        .includes(q),
    )
  )
    return true;
  const dates = [
    row.transaction_date,
    row.cheque_due_date,
    toJalali(row.transaction_date),
    toJalali(row.cheque_due_date),
  ];
  return [...dates, String(row.amount)].some((t) => String(t ?? '').includes(q));
}

export function filterLedgerRows(
  rows: readonly BalancedRow[],
  period: LedgerPeriod,
  tab: LedgerTab,
  search: string,
  now = new Date(),
): NumberedRow[] {
  const start = periodStart(period, now);
  const searching = search.trim() !== '';
  const out: NumberedRow[] = [];
  for (const r of rows) {
    if (start !== null && !(String(r.transaction_date ?? '') >= start)) continue;
    if (!inTab(r, tab) || (searching && !matchesLedgerSearch(r, search))) continue;
    out.push({ ...r, _rowNum: out.length + 1 });
  }
  return out;
}

export function ledgerTabCounts(rows: readonly LedgerRow[]): Record<LedgerTab, number> {
  const counts: Record<LedgerTab, number> = {
    all: rows.length,
    document: 0,
    document_payment: 0,
    manual: 0,
    installment: 0,
    cheque: 0,
  };
  for (const r of rows) {
    // A payment by cheque is counted under its payments and under the cheques too.
    if (carriesCheque(r) && !isChequeRow(r)) counts.cheque += 1;
    if (isChequeRow(r)) counts.cheque += 1;
    else if (isManualRow(r)) counts.manual += 1;
    else if (r.source === 'document' || r.source === 'document_payment' || r.source === 'installment')
      counts[r.source] += 1;
  }
  return counts;
}

/** The summary row of the shown rows: installment due amounts are kept apart. */
export function shownTotals(rows: readonly LedgerRow[]): { debit: number; credit: number; installments: number } {
  const t = { debit: 0, credit: 0, installments: 0 };
  for (const r of rows) {
    if (r.source === 'installment') t.installments += displayAmount(r);
    else if (r.flow === 'debit') t.debit += displayAmount(r);
    else if (r.flow === 'credit') t.credit += displayAmount(r);
  }
  return t;
}

export type TrendMonth = { key: string; label: string; debit: number; credit: number };

export function ledgerTrend(rows: readonly LedgerRow[], now: Date = new Date()): TrendMonth[] {
  const months = new Map<string, TrendMonth>();
  const add = (date: unknown) => {
    const key = toJalali(date, 'jYYYY/jMM');
    if (!key || key.includes('Invalid')) return null;
    let m = months.get(key);
    if (!m) {
      m = { key, label: toJalali(date, 'jMMMM'), debit: 0, credit: 0 };
      months.set(key, m);
    }
    return m;
  };
  for (const r of rows) {
    if (r.flow === 'neutral' || r.source === 'installment') continue;
    const m = add(r.transaction_date);
    if (!m) continue;
    if (r.flow === 'debit') m.debit += ledgerRowAmount(r);
    else if (r.flow === 'credit') m.credit += ledgerRowAmount(r);
  }
  add(now);
  return [...months.values()].sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)).slice(-6);
}

/** Points of a series in the 100 × 100 drawing. */
export function trendPoints(values: readonly number[], largest: number): { x: number; y: number }[] {
  const n = values.length;
  const m = Math.max(1, largest);
  return values.map((v, i) => ({ x: n === 1 ? 50 : (i / (n - 1)) * 96 + 2, y: 96 - (Math.max(v, 0) / m) * 88 }));
}

/** Whole local calendar days from a date-only text to today. */
export function daysSince(date: string, now: Date = new Date()): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  if (!m) return null;
  const then = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  const today = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
  return Math.floor((today - then) / 86_400_000);
}

export const directionText = (balance: number) => (balance > 0 ? 'بدهکار' : balance < 0 ? 'بستانکار' : 'تسویه');

// ---- settling and removing a row ----

/** The amount a row's "settle" proposes: what the document still has open, as a whole amount, or nothing. */
export function settleAmount(row: Pick<LedgerRow, 'remaining_amount'>): number | null {
  const open = row.remaining_amount ?? 0;
  return open > 0 ? Math.round(open) : null;
}

/**
 * What removing a statement row does. A cheque is deleted, with the receipt
 * or payment it made; a manual payment is cancelled (kept, marked cancelled)
 * or, when `hard`, deleted. Any other row has nothing to remove.
 */
export type LedgerRemoval =
  | { kind: 'cheque'; side: 'received' | 'issued'; chequeId: number; doneText: string }
  | { kind: 'payment'; paymentId: number; hard: boolean; doneText: string };

export function ledgerRemoval(row: LedgerRow, hard: boolean): LedgerRemoval | null {
  if (isChequeRow(row) && row.cheque_id)
    return {
      kind: 'cheque',
      side: row.source === 'cheque_received' ? 'received' : 'issued',
      chequeId: row.cheque_id,
      doneText: 'چک حذف شد',
    };
  if (!row.manual_payment_id) return null;
  const kind = row.manual_payment_type === 'pay_to_customer' ? 'پرداخت' : 'دریافت';
  const label = row.cheque_number ? `${kind} و چک ${row.cheque_number}` : 'دریافت/پرداخت';
  return {
    kind: 'payment',
    paymentId: row.manual_payment_id,
    hard,
    doneText: `${label}${hard ? ' حذف شد' : ' لغو شد'}`,
  };
}
