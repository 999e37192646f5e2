// The dashboard's figures, worked out on the page from the lists the stores
// already hold. Each derivation walks its store's list once and feeds every
// figure that needs it, so a change of one store costs one pass over it; the
// hooks memoise them per list. Months and years are Jalali; days between dates
// are whole calendar days of the local clock, so a cheque due tomorrow is one
// day away whatever the hour, and yesterday's is past.
import { jalaaliMonthLength, toGregorian, toJalaali } from 'jalaali-js';
import { formatJalaliPattern, JALALI_MONTHS, readDate } from '../../formatting/dates';
import type { Document } from '../../services/documents';
import type { ChequeIssued, ChequeReceived } from '../../services/cheques';
import type { Contact } from '../../services/contacts';
import type { Product } from '../../services/products';
import type { FinancialAccount } from '../../services/accounts';
import type { Expense, Income } from '../../services/cashflow';
import type { OverdueInstallment } from '../../services/installments';
import type { ReceivableItem } from '../../services/receivables';
import type { ProductProfit } from '../../services/reports';

// ---------- dates ----------

type JDate = { jy: number; jm: number; jd: number };

const jalaliOf = (date: Date): JDate | null => {
  try {
    return toJalaali(date.getFullYear(), date.getMonth() + 1, date.getDate());
  } catch {
    return null;
  }
};

const pad2 = (n: number) => String(n).padStart(2, '0');
const isoOf = (date: Date) => `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
const dayNumber = (date: Date) => Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / 86_400_000;

/** A calendar day as the figures read it; `time` is the date's own instant, for ordering. */
export type Day = { date: Date; time: number; iso: string; j: JDate | null; day: number; mk: number; dk: number };

// Records share few distinct dates (a shop's 100,000 invoices fall on a few
// thousand days), so each date text is read and converted once.
const days = new Map<string, DayEntry | null>();

/**
 * A day as one pass over the documents meets it: `pass` names the pass that
 * last gave it its place among the pass's days (`dx`) and the places of its
 * year, month and day totals (`ys`, `ms`, `ds`), so each sale adds to three
 * array slots instead of three map entries.
 * Two texts of the same day are two entries with the same places.
 */
type DayEntry = Day & { pass: number; dx: number; ys: number; ms: number; ds: number };

function dayFrom(date: Date): DayEntry {
  const j = jalaliOf(date);
  const mk = j ? j.jy * 100 + j.jm : 0;
  return {
    date,
    time: date.getTime(),
    iso: isoOf(date),
    j,
    day: dayNumber(date),
    mk,
    dk: mk * 100 + (j ? j.jd : 0),
    pass: 0,
    dx: 0,
    ys: 0,
    ms: 0,
    ds: 0,
  };
}

/** The local calendar day of a date text, read once per distinct text; null when it does not read. */
function dayOf(value: unknown): DayEntry | null {
  if (typeof value !== 'string') {
    const date = readDate(value);
    return date ? dayFrom(date) : null;
  }
  let known = days.get(value);
  if (known !== undefined) return known;
  const date = readDate(value);
  known = date ? dayFrom(date) : null;
  if (days.size > 200_000) days.clear();
  days.set(value, known);
  return known;
}

/** Whole calendar days from today's local date to the date's: today 0, tomorrow 1, yesterday −1. */
export function calendarDaysFrom(now: Date, value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const d = dayOf(value);
  return d ? d.day - dayNumber(now) : null;
}

/** The Gregorian date of a Jalali one, as a local Date at midnight. */
const fromJalali = (jy: number, jm: number, jd: number) => {
  const g = toGregorian(jy, jm, jd);
  return new Date(g.gy, g.gm - 1, g.gd);
};

/** The Jalali month `delta` months from (jy, jm). */
function shiftMonth(jy: number, jm: number, delta: number): { jy: number; jm: number } {
  const index = jy * 12 + (jm - 1) + delta;
  return { jy: Math.floor(index / 12), jm: (index % 12) + 1 };
}

export const monthLabel = (jy: number, jm: number) => `${JALALI_MONTHS[jm - 1]} ${jy}`;
export const currentMonthLabel = (now = new Date()) => {
  const j = jalaliOf(now);
  return j ? monthLabel(j.jy, j.jm) : '';
};

export function greeting(now = new Date()): string {
  const hour = now.getHours();
  if (hour < 12) return 'صبح بخیر';
  if (hour < 17) return 'ظهر بخیر';
  if (hour < 21) return 'عصر بخیر';
  return 'شب بخیر';
}

// ---------- documents ----------

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/**
 * A sale: a confirmed document of type sale that is not a pro-forma. Drafts and
 * cancelled documents are no sales, as the receivables leave them out too.
 */
export function isSaleInvoice(d: Document): boolean {
  if (d.invoice_kind === 'proforma') return false;
  if ((d.status || 'confirmed') !== 'confirmed') return false;
  return (d.document_type || d.type || 'sale') === 'sale';
}

export type SaleRow = {
  doc: Document;
  amount: number;
  paid: number;
  remaining: number;
  /** The local calendar date, or null when the date does not read. */
  date: Date | null;
  iso: string | null;
  j: JDate | null;
};

/**
 * The sale invoices in the documents' order, as typed columns: a hundred
 * thousand sales cost no object and no list of references here (filling
 * lists of references was most of the time of deriving the figures again),
 * and the distinct days they fall on are few.
 */
export type Sales = {
  length: number;
  /** The documents the sales were taken from; sale i is `documents[at[i]]`. */
  documents: readonly Document[];
  at: Uint32Array;
  amount: Float64Array;
  paid: Float64Array;
  /** Sale i falls on `days[day[i]]`; −1 when its date does not read. */
  day: Int32Array;
  days: Day[];
};

const saleDay = (sales: Sales, i: number): Day | null => {
  const d = sales.day[i];
  return d < 0 ? null : sales.days[d];
};

const saleRow = (sales: Sales, i: number): SaleRow => {
  const amount = sales.amount[i];
  const paid = sales.paid[i];
  const day = saleDay(sales, i);
  return {
    doc: sales.documents[sales.at[i]],
    amount,
    paid,
    remaining: Math.max(0, amount - paid),
    date: day ? day.date : null,
    iso: day ? day.iso : null,
    j: day ? day.j : null,
  };
};

export type SalesKpis = {
  monthCount: number;
  monthAmount: number;
  prevMonthCount: number;
  prevMonthAmount: number;
  prevMonthToDateCount: number;
  prevMonthToDateAmount: number;
  prevMonthLabel: string;
  compareThroughDay: number;
  monthDeltaPct: number | null;
  totalCount: number;
  totalAmount: number;
};

export type UnpaidSummary = {
  unpaidCount: number;
  unpaidAmount: number;
  partialCount: number;
  partialAmount: number;
  totalOutstanding: number;
  totalOutstandingCount: number;
};

export type OverdueInvoice = {
  id: number;
  invoiceNumber: string;
  contactName: string;
  dueDate: string;
  remaining: number;
  days: number;
};

export type DocumentFigures = {
  sales: Sales;
  salesKpis: SalesKpis;
  unpaid: UnpaidSummary;
  proforma: { count: number; amount: number };
  /** Totals by Jalali year, by jy × 100 + jm and by (jy × 100 + jm) × 100 + jd. */
  byYear: Map<number, number>;
  byMonth: Map<number, number>;
  byDay: Map<number, number>;
  /** Sale invoices newest first (undated after dated, then by id). */
  recent: SaleRow[];
  overdueInvoices: { rows: OverdueInvoice[]; count: number; total: number };
  /** Count and the sum of payable + paid over all documents: changes with any invoice change or payment. */
  signature: string;
};

const RECENT_KEEP = 8;
const OVERDUE_KEEP = 10;

/**
 * Puts `item` into `kept`, ordered by `before` (negative: `a` first) and
 * holding at most `keep`: the first `keep` of a stable sort of everything
 * offered, without keeping or sorting the rest. Answers whether it was kept.
 */
function keepFirst<T>(kept: T[], keep: number, item: T, before: (a: T, b: T) => number): boolean {
  if (kept.length === keep && before(item, kept[keep - 1]) >= 0) return false;
  let at = kept.length;
  while (at > 0 && before(item, kept[at - 1]) < 0) at -= 1;
  kept.splice(at, 0, item);
  if (kept.length > keep) kept.pop();
  return true;
}

/**
 * Totals by a key in the order their keys first come, each added to in the
 * documents' order, so that every total is the very sum a map of running
 * totals gives.
 */
class KeyedTotals {
  readonly keys: number[] = [];
  readonly sums: number[] = [];
  private readonly places = new Map<number, number>();

  place(key: number): number {
    let at = this.places.get(key);
    if (at === undefined) {
      at = this.keys.length;
      this.places.set(key, at);
      this.keys.push(key);
      this.sums.push(0);
    }
    return at;
  }

  toMap(): Map<number, number> {
    const map = new Map<number, number>();
    for (let i = 0; i < this.keys.length; i += 1) map.set(this.keys[i], this.sums[i]);
    return map;
  }
}

let passes = 0;

/**
 * One walk over the documents, fed a run of them at a time: the figures come
 * out the same whether it is fed all of them at once or in slices between
 * the page's other work, since every total is added to in the documents' order.
 */
export class DocumentFiguresPass {
  private readonly pass = ++passes;
  private readonly today: JDate;
  private readonly prev: { jy: number; jm: number };
  private readonly todayNumber: number;
  private readonly kpis: SalesKpis;
  private readonly unpaid: UnpaidSummary = {
    unpaidCount: 0,
    unpaidAmount: 0,
    partialCount: 0,
    partialAmount: 0,
    totalOutstanding: 0,
    totalOutstandingCount: 0,
  };
  private readonly proforma = { count: 0, amount: 0 };
  private readonly years = new KeyedTotals();
  private readonly months = new KeyedTotals();
  private readonly dayTotals = new KeyedTotals();
  private readonly sales: Sales;
  private readonly overdue: OverdueInvoice[] = [];
  private overdueCount = 0;
  private overdueTotal = 0;
  private signatureSum = 0;
  private readonly recent: number[] = [];
  private seen = 0;
  private readonly documents: readonly Document[];

  constructor(documents: readonly Document[], now = new Date()) {
    this.documents = documents;
    const today = jalaliOf(now) ?? { jy: 0, jm: 1, jd: 1 };
    const prev = shiftMonth(today.jy, today.jm, -1);
    this.today = today;
    this.prev = prev;
    this.todayNumber = dayNumber(now);
    this.kpis = {
      monthCount: 0,
      monthAmount: 0,
      prevMonthCount: 0,
      prevMonthAmount: 0,
      prevMonthToDateCount: 0,
      prevMonthToDateAmount: 0,
      prevMonthLabel: JALALI_MONTHS[prev.jm - 1],
      compareThroughDay: Math.min(today.jd, jalaaliMonthLength(prev.jy, prev.jm)),
      monthDeltaPct: null,
      totalCount: 0,
      totalAmount: 0,
    };
    this.years.place(today.jy);
    this.sales = {
      length: 0,
      documents,
      at: new Uint32Array(documents.length),
      amount: new Float64Array(documents.length),
      paid: new Float64Array(documents.length),
      day: new Int32Array(documents.length),
      days: [],
    };
  }

  /** Whether every document has been walked. */
  get done(): boolean {
    return this.seen >= this.documents.length;
  }

  /** Walks the next `count` documents (all that are left by default). */
  step(count = Infinity): void {
    const { documents, sales, kpis, unpaid, proforma, today, prev, todayNumber, pass } = this;
    const yearSums = this.years.sums;
    const monthSums = this.months.sums;
    const daySums = this.dayTotals.sums;
    const through = kpis.compareThroughDay;
    const end = Math.min(documents.length, this.seen + count);
    let signatureSum = this.signatureSum;
    let length = sales.length;
    for (let at = this.seen; at < end; at += 1) {
      const doc = documents[at];
      const amount = num(doc.payable_amount);
      const paid = num(doc.paid_amount);
      signatureSum += amount + paid;
      const confirmed = (doc.status || 'confirmed') === 'confirmed';
      // A pro-forma counts only when it stands (confirmed, as a sale must be); it is never a sale.
      if (doc.invoice_kind === 'proforma') {
        if (confirmed) {
          proforma.count += 1;
          proforma.amount += amount;
        }
        continue;
      }
      if (!confirmed || (doc.document_type || doc.type || 'sale') !== 'sale') continue;
      const remaining = Math.max(0, amount - paid);
      const day = dayOf(doc.date);
      const i = length;
      sales.at[i] = at;
      sales.amount[i] = amount;
      sales.paid[i] = paid;
      length += 1;
      sales.length = length;
      kpis.totalCount += 1;
      kpis.totalAmount += amount;
      if (remaining > 0) {
        if (paid > 0) {
          unpaid.partialCount += 1;
          unpaid.partialAmount += remaining;
        } else {
          unpaid.unpaidCount += 1;
          unpaid.unpaidAmount += remaining;
        }
        if (!(num(doc.installment_count) > 0) && doc.due_date) this.offerOverdue(doc, remaining, todayNumber);
      }
      if (!day) {
        sales.day[i] = -1;
        this.offerRecent(i);
        continue;
      }
      const j = day.j;
      if (day.pass !== pass) {
        day.pass = pass;
        day.dx = sales.days.length;
        sales.days.push(day);
        if (j) {
          day.ys = this.years.place(j.jy);
          day.ms = this.months.place(day.mk);
          day.ds = this.dayTotals.place(day.dk);
        }
      }
      sales.day[i] = day.dx;
      this.offerRecent(i);
      if (!j) continue;
      yearSums[day.ys] += amount;
      monthSums[day.ms] += amount;
      daySums[day.ds] += amount;
      if (j.jy === today.jy && j.jm === today.jm) {
        kpis.monthCount += 1;
        kpis.monthAmount += amount;
      } else if (j.jy === prev.jy && j.jm === prev.jm) {
        kpis.prevMonthCount += 1;
        kpis.prevMonthAmount += amount;
        if (j.jd <= through) {
          kpis.prevMonthToDateCount += 1;
          kpis.prevMonthToDateAmount += amount;
        }
      }
    }
    this.seen = end;
    this.signatureSum = signatureSum;
  }

  /** The figures; walks what is left first. */
  finish(): DocumentFigures {
    this.step();
    const { kpis, unpaid, sales } = this;
    unpaid.totalOutstanding = unpaid.unpaidAmount + unpaid.partialAmount;
    unpaid.totalOutstandingCount = unpaid.unpaidCount + unpaid.partialCount;
    if (kpis.prevMonthToDateAmount !== 0) {
      kpis.monthDeltaPct =
        ((kpis.monthAmount - kpis.prevMonthToDateAmount) / Math.abs(kpis.prevMonthToDateAmount)) * 100;
    }
    return {
      sales,
      salesKpis: kpis,
      unpaid,
      proforma: this.proforma,
      byYear: this.years.toMap(),
      byMonth: this.months.toMap(),
      byDay: this.dayTotals.toMap(),
      recent: this.recent.map((i) => saleRow(sales, i)),
      overdueInvoices: { rows: this.overdue, count: this.overdueCount, total: this.overdueTotal },
      signature: `${this.documents.length}:${this.signatureSum}`,
    };
  }

  // Newest first; undated after dated, then by id.
  private readonly newer = (a: number, b: number) => {
    const { documents, at } = this.sales;
    const da = saleDay(this.sales, a);
    const db = saleDay(this.sales, b);
    const byId = documents[at[b]].id - documents[at[a]].id;
    if (da && db) return db.time - da.time || byId;
    if (da) return -1;
    if (db) return 1;
    return byId;
  };

  private offerRecent(i: number) {
    const recent = this.recent;
    if (recent.length < RECENT_KEEP || this.newer(i, recent[RECENT_KEEP - 1]) < 0)
      keepFirst(recent, RECENT_KEEP, i, this.newer);
  }

  private offerOverdue(doc: Document, remaining: number, todayNumber: number) {
    const due = dayOf(doc.due_date);
    if (!due || due.day >= todayNumber) return;
    const days = todayNumber - due.day;
    this.overdueCount += 1;
    this.overdueTotal += remaining;
    // Only the first few are shown: the others are counted, never built.
    const kept = this.overdue;
    const last = kept.length === OVERDUE_KEEP ? kept[OVERDUE_KEEP - 1] : null;
    if (last && (last.days - days || last.remaining - remaining) >= 0) return;
    keepFirst(
      kept,
      OVERDUE_KEEP,
      {
        id: doc.id,
        invoiceNumber: doc.invoice_number || String(doc.id),
        contactName: doc.contact_name || 'مشتری متفرقه',
        dueDate: doc.due_date ?? '',
        remaining,
        days,
      },
      moreOverdue,
    );
  }
}

const moreOverdue = (a: OverdueInvoice, b: OverdueInvoice) => b.days - a.days || b.remaining - a.remaining;

/** Every figure of the documents, in one pass over them. */
export function deriveDocumentFigures(documents: readonly Document[], now = new Date()): DocumentFigures {
  return new DocumentFiguresPass(documents, now).finish();
}

/**
 * The same figures worked out a slice at a time, each slice given about
 * `budgetMs` of the page's thread before it yields to a click, a key or a
 * paint. `done` receives them once every document is walked; the returned
 * function stops the walk, and `done` is then never called.
 */
export function deriveDocumentFiguresInSlices(
  documents: readonly Document[],
  done: (figures: DocumentFigures) => void,
  { now = new Date(), budgetMs = 12, rows = 2_000 }: { now?: Date; budgetMs?: number; rows?: number } = {},
): () => void {
  const pass = new DocumentFiguresPass(documents, now);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const slice = () => {
    const until = performance.now() + budgetMs;
    do pass.step(rows);
    while (!pass.done && performance.now() < until);
    if (pass.done) done(pass.finish());
    else timer = setTimeout(slice, 0);
  };
  timer = setTimeout(slice, 0);
  return () => clearTimeout(timer);
}

export type SalesPoint = { label: string; amount: number; jYear: number; jMonth?: number; jDay?: number };

export function yearlySeries(f: DocumentFigures): SalesPoint[] {
  return [...f.byYear.entries()]
    .sort((a, b) => a[0] - b[0])
    .map(([jy, amount]) => ({ label: String(jy), amount, jYear: jy }));
}

export function monthsOfYearSeries(f: DocumentFigures, jy: number): SalesPoint[] {
  return JALALI_MONTHS.map((name, i) => ({
    label: name,
    amount: f.byMonth.get(jy * 100 + i + 1) ?? 0,
    jYear: jy,
    jMonth: i + 1,
  }));
}

export function dailySeries(f: DocumentFigures, jy: number, jm: number): SalesPoint[] {
  const days = jalaaliMonthLength(jy, jm);
  return Array.from({ length: days }, (_, i) => ({
    label: String(i + 1),
    amount: f.byDay.get((jy * 100 + jm) * 100 + i + 1) ?? 0,
    jYear: jy,
    jMonth: jm,
    jDay: i + 1,
  }));
}

/** The change badge: "▲", "▼" or "•" and the absolute change to one decimal; null without a value. */
export function changeBadge(pct: number | null): { arrow: string; value: number; sign: number } | null {
  if (pct === null || !Number.isFinite(pct)) return null;
  const rounded = Math.round(pct * 10) / 10;
  return { arrow: rounded > 0 ? '▲' : rounded < 0 ? '▼' : '•', value: Math.abs(rounded), sign: Math.sign(rounded) };
}

// ---------- incomes and expenses ----------

export type CashflowFigures = {
  monthIncome: number;
  monthExpense: number;
  monthIncomeCount: number;
  monthExpenseCount: number;
  monthNet: number;
  series: { month: string; amount: number; type: 'درآمد' | 'هزینه' }[];
  hasAmount: boolean;
  /** Records with a readable date as [iso, amount], for the period figures. */
  incomes: [string, number][];
  expenses: [string, number][];
};

// The dashboards' cash figures promise money that moved (payments from and
// receipts into the cash box and accounts): an expense counts once paid and
// an income once received; one still waiting, or cancelled, moved nothing. A
// record with no status is a settled one, as the books read it.
const movedMoney = (r: { payment_status?: string | null }) => {
  const status = String(r.payment_status ?? '').trim();
  return status === '' || status === 'paid' || status === 'received';
};

export function deriveCashflowFigures(
  expenses: readonly Expense[],
  incomes: readonly Income[],
  now = new Date(),
): CashflowFigures {
  const today = jalaliOf(now) ?? { jy: 0, jm: 1, jd: 1 };
  const months = Array.from({ length: 6 }, (_, i) => shiftMonth(today.jy, today.jm, i - 5));
  const income = new Map<string, number>();
  const expense = new Map<string, number>();
  const out: CashflowFigures = {
    monthIncome: 0,
    monthExpense: 0,
    monthIncomeCount: 0,
    monthExpenseCount: 0,
    monthNet: 0,
    series: [],
    hasAmount: false,
    incomes: [],
    expenses: [],
  };
  const walk = (
    rows: readonly (Income | Expense)[],
    dateOf: (r: Income | Expense) => string,
    totals: Map<string, number>,
    dated: [string, number][],
    month: (amount: number) => void,
  ) => {
    for (const r of rows) {
      if (!movedMoney(r)) continue;
      const day = dayOf(dateOf(r));
      const j = day ? day.j : null;
      if (!day || !j) continue;
      const amount = num(r.total_amount);
      dated.push([day.iso, amount]);
      const key = `${j.jy}-${j.jm}`;
      totals.set(key, (totals.get(key) ?? 0) + amount);
      if (j.jy === today.jy && j.jm === today.jm) month(amount);
    }
  };
  walk(
    incomes,
    (r) => (r as Income).income_date,
    income,
    out.incomes,
    (a) => {
      out.monthIncome += a;
      out.monthIncomeCount += 1;
    },
  );
  walk(
    expenses,
    (r) => (r as Expense).expense_date,
    expense,
    out.expenses,
    (a) => {
      out.monthExpense += a;
      out.monthExpenseCount += 1;
    },
  );
  out.monthNet = out.monthIncome - out.monthExpense;
  for (const m of months) {
    const label = monthLabel(m.jy, m.jm);
    const key = `${m.jy}-${m.jm}`;
    const i = income.get(key) ?? 0;
    const e = expense.get(key) ?? 0;
    if (i > 0 || e > 0) out.hasAmount = true;
    out.series.push({ month: label, amount: i, type: 'درآمد' }, { month: label, amount: e, type: 'هزینه' });
  }
  return out;
}

// ---------- contacts, products ----------

export function contactStats(contacts: readonly Contact[]) {
  const s = { total: contacts.length, customers: 0, suppliers: 0, both: 0 };
  for (const c of contacts) {
    const type = (c as { contact_type?: string; type?: string }).contact_type ?? (c as { type?: string }).type;
    if (type === 'customer') s.customers += 1;
    else if (type === 'supplier') s.suppliers += 1;
    else s.both += 1;
  }
  return s;
}

export type LowStockRow = { id: number; name: string; code: string; stock: number; unit: string };

export function deriveProductFigures(products: readonly Product[]) {
  const stats = { total: products.length, goods: 0, services: 0, outOfStock: 0 };
  const low: LowStockRow[] = [];
  for (const p of products) {
    if (p.item_type === 'service') {
      stats.services += 1;
      continue;
    }
    stats.goods += 1;
    const stock = num(p.current_stock);
    if (stock <= 0) stats.outOfStock += 1;
    if (stock <= Math.max(num(p.reorder_point), 0)) {
      low.push({ id: p.id, name: p.name, code: p.code ?? '', stock, unit: p.unit ?? '' });
    }
  }
  low.sort((a, b) => a.stock - b.stock);
  return { stats, lowStock: { rows: low.slice(0, 8), count: low.length } };
}

// ---------- cheques ----------

export type UpcomingCheque = {
  key: string;
  direction: 'received' | 'issued';
  party: string;
  number: string;
  dueDate: string;
  amount: number;
  days: number;
};

export function deriveChequeFigures(
  received: readonly ChequeReceived[],
  issued: readonly ChequeIssued[],
  now = new Date(),
) {
  const soon = { receivedSoon: 0, receivedSoonAmount: 0, issuedSoon: 0, issuedSoonAmount: 0 };
  const upcoming: UpcomingCheque[] = [];
  let receivedTotal = 0;
  let issuedTotal = 0;
  const visit = (
    c: ChequeReceived | ChequeIssued,
    direction: 'received' | 'issued',
    open: boolean,
    party: string | null | undefined,
  ) => {
    if (!open || !c.due_date) return;
    const days = calendarDaysFrom(now, c.due_date);
    if (days === null || days < 0 || days > 30) return;
    const amount = num(c.amount);
    if (days <= 7) {
      if (direction === 'received') {
        soon.receivedSoon += 1;
        soon.receivedSoonAmount += amount;
      } else {
        soon.issuedSoon += 1;
        soon.issuedSoonAmount += amount;
      }
    }
    if (direction === 'received') receivedTotal += amount;
    else issuedTotal += amount;
    upcoming.push({
      key: `${direction}-${c.id}`,
      direction,
      party: party || '—',
      number: c.cheque_number || c.serial_number || '—',
      dueDate: c.due_date,
      amount,
      days,
    });
  };
  for (const c of received) visit(c, 'received', c.status === 'pending', c.contact_name);
  for (const c of issued) visit(c, 'issued', c.status === 'issued' || c.status === 'delivered', c.payee_name);
  upcoming.sort((a, b) => a.days - b.days);
  return {
    soon,
    upcoming: { rows: upcoming.slice(0, 8), count: upcoming.length, receivedTotal, issuedTotal },
  };
}

// ---------- installments ----------

export type OverdueInstallmentRow = {
  key: string;
  documentId: number;
  contactName: string;
  invoiceNumber: string;
  number: number;
  dueDate: string;
  amount: number;
  days: number;
};

export function deriveInstallmentFigures(overdue: readonly OverdueInstallment[]) {
  let amount = 0;
  const rows: OverdueInstallmentRow[] = [];
  for (const entry of overdue) {
    const i = (entry as { installment?: OverdueInstallment['installment'] }).installment ?? (entry as never);
    const remaining = num(i.remaining_amount);
    amount += remaining;
    rows.push({
      key: String(i.id),
      documentId: entry.document_id,
      contactName: entry.contact_name || 'مشتری متفرقه',
      invoiceNumber: entry.invoice_number || '—',
      number: i.installment_number,
      dueDate: i.due_date,
      amount: remaining,
      days: num(i.overdue_days),
    });
  }
  rows.sort((a, b) => b.days - a.days || b.amount - a.amount);
  return { count: overdue.length, amount, rows: rows.slice(0, 10) };
}

// ---------- accounts ----------

export type AccountRow = {
  id: number;
  name: string;
  balance: number;
  color: string;
  kind: 'cash' | 'bank';
  typeLabel: string;
  isDefault: boolean;
  share: number;
};

/** Accounts by balance, each with its share of the total held within 0–100 (a negative balance has none). */
export function accountRows(accounts: readonly FinancialAccount[], totalBalance: number): AccountRow[] {
  return [...accounts]
    .sort((a, b) => num(b.balance) - num(a.balance))
    .map((a) => {
      const balance = num(a.balance);
      const share = totalBalance > 0 ? Math.min(100, Math.max(0, Math.round((balance / totalBalance) * 100))) : 0;
      return {
        id: a.id,
        name: a.name,
        balance,
        color: a.color || (a.account_type === 'cash' ? '#22c55e' : '#3b82f6'),
        kind: a.account_type === 'cash' ? 'cash' : 'bank',
        typeLabel: a.account_type === 'cash' ? 'صندوق' : a.account_type === 'bank' ? 'بانکی' : a.account_type,
        isDefault: !!a.is_default,
        share,
      };
    });
}

// ---------- the pro layout's period ----------

export const PRO_RANGES = [
  { key: '30d', label: '۳۰ روز' },
  { key: '3m', label: '۳ ماه' },
  { key: 'year', label: 'سال جاری' },
  { key: 'all', label: 'همه' },
] as const;
export type ProRange = (typeof PRO_RANGES)[number]['key'];

export const normalizeRange = (v: unknown): ProRange => (PRO_RANGES.some((r) => r.key === v) ? (v as ProRange) : '3m');
export const rangeLabel = (r: ProRange) => PRO_RANGES.find((x) => x.key === r)!.label;

/** The period's first day as "YYYY-MM-DD", or null for the whole history. */
export function rangeStart(range: ProRange, now = new Date()): string | null {
  if (range === 'all') return null;
  if (range === '30d') return isoOf(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 30));
  const j = jalaliOf(now);
  if (!j) return null;
  if (range === 'year') return isoOf(fromJalali(j.jy, 1, 1));
  const m = shiftMonth(j.jy, j.jm, -3);
  return isoOf(fromJalali(m.jy, m.jm, Math.min(j.jd, jalaaliMonthLength(m.jy, m.jm))));
}

export type CustomerGroup = {
  key: string;
  contactId: number | null;
  name: string;
  amount: number;
  count: number;
  outstanding: number;
  lastDate: Date | null;
  average: number;
  share: number;
};

export type PeriodFigures = {
  amount: number;
  count: number;
  paid: number;
  outstanding: number;
  average: number;
  growth: number | null;
  income: { amount: number; count: number };
  expense: { amount: number; count: number };
  net: number;
  topByAmount: CustomerGroup[];
  topByCount: CustomerGroup[];
  activeCustomers: number;
};

const inPeriod = (iso: string | null, start: string | null) => start === null || (iso !== null && iso >= start);

/** The period's figures from the sale rows and the dated incomes and expenses. */
export function derivePeriodFigures(
  sales: Sales,
  cash: Pick<CashflowFigures, 'incomes' | 'expenses'>,
  range: ProRange,
  now = new Date(),
): PeriodFigures {
  const start = rangeStart(range, now);
  let prevStart: string | null = null;
  let prevEnd: string | null = null;
  if (start !== null) {
    const s = readDate(start)!;
    const span = Math.max(1, dayNumber(now) - dayNumber(s));
    prevStart = isoOf(new Date(s.getFullYear(), s.getMonth(), s.getDate() - span));
    prevEnd = isoOf(new Date(s.getFullYear(), s.getMonth(), s.getDate() - 1));
  }
  let amount = 0;
  let count = 0;
  let paid = 0;
  let previous = 0;
  // A customer is its contact, or its name where the sale has no contact; the
  // groups stay in the order of their first sale, as ties are ranked by it.
  const all: CustomerGroup[] = [];
  const lastTime: number[] = [];
  const byContact = new Map<number, number>();
  const byName = new Map<string, number>();
  // Whether each of the sales' few distinct days lies in the period and in the
  // one before it, asked once per day rather than once per sale.
  const { days, day: dayAt, documents } = sales;
  const inThis = new Uint8Array(days.length);
  const inPrevious = new Uint8Array(days.length);
  for (let d = 0; d < days.length; d += 1) {
    const iso = days[d].iso;
    inThis[d] = inPeriod(iso, start) ? 1 : 0;
    inPrevious[d] = prevStart !== null && iso >= prevStart && iso <= prevEnd! ? 1 : 0;
  }
  const undatedIn = inPeriod(null, start);
  for (let i = 0; i < sales.length; i += 1) {
    const d = dayAt[i];
    const rowAmount = sales.amount[i];
    if (d >= 0 && inPrevious[d] === 1) previous += rowAmount;
    if (d >= 0 ? inThis[d] === 0 : !undatedIn) continue;
    const day = d >= 0 ? days[d] : null;
    const doc = documents[sales.at[i]];
    const rowPaid = sales.paid[i];
    amount += rowAmount;
    count += 1;
    paid += rowPaid;
    const id = doc.contact_id ?? null;
    let at = id !== null ? byContact.get(id) : undefined;
    let name = '';
    if (id === null) {
      name = doc.contact_name || '—';
      at = byName.get(name);
    }
    if (at === undefined) {
      at = all.length;
      if (id !== null) byContact.set(id, at);
      else byName.set(name, at);
      all.push({
        key: id !== null ? `id:${id}` : `name:${name}`,
        contactId: id,
        name: doc.contact_name || 'مشتری متفرقه',
        amount: 0,
        count: 0,
        outstanding: 0,
        lastDate: null,
        average: 0,
        share: 0,
      });
      lastTime.push(-Infinity);
    }
    const g = all[at];
    g.amount += rowAmount;
    g.count += 1;
    g.outstanding += Math.max(0, rowAmount - rowPaid);
    if (day && day.time > lastTime[at]) {
      lastTime[at] = day.time;
      g.lastDate = day.date;
    }
  }
  for (const g of all) g.average = Math.round(g.amount / g.count);
  const byAmount = all
    .filter((g) => g.amount > 0)
    .sort((a, b) => b.amount - a.amount)
    .slice(0, 10);
  const topAmount = byAmount[0]?.amount ?? 0;
  const byCount = all
    .filter((g) => g.count > 0)
    .sort((a, b) => b.count - a.count || b.amount - a.amount)
    .slice(0, 10);
  const topCount = byCount[0]?.count ?? 0;
  const sum = (rows: [string, number][]) =>
    rows.reduce((acc, [iso, a]) => (inPeriod(iso, start) ? { amount: acc.amount + a, count: acc.count + 1 } : acc), {
      amount: 0,
      count: 0,
    });
  const income = sum(cash.incomes);
  const expense = sum(cash.expenses);
  return {
    amount,
    count,
    paid,
    outstanding: Math.max(0, amount - paid),
    average: count ? Math.round(amount / count) : 0,
    growth: start !== null && previous !== 0 ? ((amount - previous) / previous) * 100 : null,
    income,
    expense,
    net: income.amount - expense.amount,
    topByAmount: byAmount.map((g) => ({ ...g, share: Math.round((g.amount / topAmount) * 100) })),
    topByCount: byCount.map((g) => ({ ...g, share: Math.round((g.count / topCount) * 100) })),
    activeCustomers: all.length,
  };
}

/** Growth as the badge writes it: the arrow and the absolute value to at most one decimal. */
export function growthBadge(growth: number | null): { up: boolean; value: number } | null {
  if (growth === null || !Number.isFinite(growth)) return null;
  return { up: growth >= 0, value: Math.round(Math.abs(growth) * 10) / 10 };
}

export type Breakdown = {
  total: number;
  count: number;
  overdue: number;
  overdueCount: number;
  current: number;
  overduePercent: number;
  sources: Record<'invoice' | 'cheque' | 'manual', { amount: number; count: number; share: number }>;
};

export function breakdown(rows: readonly ReceivableItem[]): Breakdown {
  const b: Breakdown = {
    total: 0,
    count: 0,
    overdue: 0,
    overdueCount: 0,
    current: 0,
    overduePercent: 0,
    sources: {
      invoice: { amount: 0, count: 0, share: 0 },
      cheque: { amount: 0, count: 0, share: 0 },
      manual: { amount: 0, count: 0, share: 0 },
    },
  };
  for (const r of rows) {
    const remaining = num(r.remaining_amount);
    if (!(remaining > 0)) continue;
    b.total += remaining;
    b.count += 1;
    const source = b.sources[r.source_type as keyof Breakdown['sources']];
    if (source) {
      source.amount += remaining;
      source.count += 1;
    }
    if (num(r.days_overdue) > 0) {
      b.overdue += remaining;
      b.overdueCount += 1;
    }
  }
  b.current = b.total - b.overdue;
  b.overduePercent = b.total ? Math.round((b.overdue / b.total) * 100) : 0;
  for (const s of Object.values(b.sources)) s.share = b.total ? Math.round((s.amount / b.total) * 100) : 0;
  return b;
}

export type ProductMeasure = 'revenue' | 'quantity' | 'profit';

export function topProducts(products: readonly ProductProfit[], measure: ProductMeasure) {
  const rows = products
    .filter((p) => num(p[measure]) > 0)
    .sort((a, b) => num(b[measure]) - num(a[measure]))
    .slice(0, 10);
  const top = rows.length ? num(rows[0][measure]) : 0;
  return rows.map((p) => ({ ...p, share: Math.round((num(p[measure]) / top) * 100) }));
}

export function profitFigures(products: readonly ProductProfit[]) {
  let revenue = 0;
  let profit = 0;
  for (const p of products) {
    revenue += num(p.revenue);
    profit += num(p.profit);
  }
  return { revenue, profit, cost: revenue - profit, margin: revenue ? (profit / revenue) * 100 : 0 };
}

export type SaleStatus = 'paid' | 'partial' | 'unpaid';
export const saleStatus = (row: Pick<SaleRow, 'remaining' | 'paid'>): SaleStatus =>
  row.remaining === 0 ? 'paid' : row.paid > 0 ? 'partial' : 'unpaid';

/** The days badge grade of an overdue row. */
export const daysGrade = (days: number) => (days >= 60 ? 'high' : days >= 15 ? 'middle' : 'low');

/** How an upcoming cheque's due day reads. */
export const dueDayText = (days: number) => (days === 0 ? 'امروز' : `${days} روز مانده`);

export const fullExportName = (stamp: string) => `orvandimax-full-export-${stamp}.xlsx`;
export const fullExportDoneText = (sheets: number, rows: number) =>
  `خروجی کامل ذخیره شد — ${sheets.toLocaleString('en-US')} شیت و ${rows.toLocaleString('en-US')} ردیف`;

/** A jalali date text for a table cell; '' when unreadable. */
export const jalaliDay = (date: Date | null) => (date ? formatJalaliPattern(date, 'jYYYY/jMM/jDD') : '');
