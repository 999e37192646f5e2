// The dashboard's document and period figures as they were worked out before
// the sales became typed columns and the walk could be fed in slices: one row
// at a time over maps of running totals. The figures of today's derivation are
// held to these, on a large fixture, for exact equality.
import { jalaaliMonthLength, toJalaali } from 'jalaali-js';
import { JALALI_MONTHS, readDate } from '../../src/formatting/dates';
import type { Document } from '../../src/services/documents';
import {
  rangeStart,
  type CustomerGroup,
  type PeriodFigures,
  type ProRange,
  type SalesKpis,
  type UnpaidSummary,
  type OverdueInvoice,
  type CashflowFigures,
} from '../../src/pages/dashboard/dashboardLogic';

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
const days = new Map<string, Day | null>();

function dayFrom(date: Date): Day {
  const j = jalaliOf(date);
  const mk = j ? j.jy * 100 + j.jm : 0;
  return { date, time: date.getTime(), iso: isoOf(date), j, day: dayNumber(date), mk, dk: mk * 100 + (j ? j.jd : 0) };
}

/** The local calendar day of a date text, read once per distinct text; null when it does not read. */
function dayOf(value: unknown): Day | null {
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

/** The Jalali month `delta` months from (jy, jm). */
function shiftMonth(jy: number, jm: number, delta: number): { jy: number; jm: number } {
  const index = jy * 12 + (jm - 1) + delta;
  return { jy: Math.floor(index / 12), jm: (index % 12) + 1 };
}

export const monthLabel = (jy: number, jm: number) => `${JALALI_MONTHS[jm - 1]} ${jy}`;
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

/** A pro-forma that stands: confirmed, as a sale must be. A draft or a cancelled one counts in no figure. */
const isLiveProforma = (d: Document) => d.invoice_kind === 'proforma' && (d.status || 'confirmed') === 'confirmed';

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
 * The sale invoices in the documents' order, as columns: a hundred thousand
 * sales cost three arrays here rather than an object each, which was most of
 * the time of deriving the figures again.
 */
export type Sales = {
  length: number;
  docs: Document[];
  amount: Float64Array;
  paid: Float64Array;
  /** The calendar day of each sale, or null when its date does not read. */
  days: (Day | null)[];
};

const saleRow = (sales: Sales, i: number): SaleRow => {
  const amount = sales.amount[i];
  const paid = sales.paid[i];
  const day = sales.days[i];
  return {
    doc: sales.docs[i],
    amount,
    paid,
    remaining: Math.max(0, amount - paid),
    date: day ? day.date : null,
    iso: day ? day.iso : null,
    j: day ? day.j : null,
  };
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

/** Every figure of the documents, in one pass over them. */
export function deriveDocumentFigures(documents: readonly Document[], now = new Date()): DocumentFigures {
  const today = jalaliOf(now) ?? { jy: 0, jm: 1, jd: 1 };
  const prev = shiftMonth(today.jy, today.jm, -1);
  const compareThroughDay = Math.min(today.jd, jalaaliMonthLength(prev.jy, prev.jm));
  const kpis: SalesKpis = {
    monthCount: 0,
    monthAmount: 0,
    prevMonthCount: 0,
    prevMonthAmount: 0,
    prevMonthToDateCount: 0,
    prevMonthToDateAmount: 0,
    prevMonthLabel: JALALI_MONTHS[prev.jm - 1],
    compareThroughDay,
    monthDeltaPct: null,
    totalCount: 0,
    totalAmount: 0,
  };
  const unpaid: UnpaidSummary = {
    unpaidCount: 0,
    unpaidAmount: 0,
    partialCount: 0,
    partialAmount: 0,
    totalOutstanding: 0,
    totalOutstandingCount: 0,
  };
  const proforma = { count: 0, amount: 0 };
  const byYear = new Map<number, number>([[today.jy, 0]]);
  const byMonth = new Map<number, number>();
  const byDay = new Map<number, number>();
  const sales: Sales = {
    length: 0,
    docs: [],
    amount: new Float64Array(documents.length),
    paid: new Float64Array(documents.length),
    days: [],
  };
  const overdue: OverdueInvoice[] = [];
  const moreOverdue = (a: OverdueInvoice, b: OverdueInvoice) => b.days - a.days || b.remaining - a.remaining;
  let overdueCount = 0;
  let overdueTotal = 0;
  let signatureSum = 0;
  const todayNumber = dayNumber(now);

  for (const doc of documents) {
    signatureSum += num(doc.payable_amount) + num(doc.paid_amount);
    if (isLiveProforma(doc)) {
      proforma.count += 1;
      proforma.amount += num(doc.payable_amount);
    }
    if (!isSaleInvoice(doc)) continue;
    const amount = num(doc.payable_amount);
    const paid = num(doc.paid_amount);
    const remaining = Math.max(0, amount - paid);
    const day = dayOf(doc.date);
    const j = day ? day.j : null;
    sales.docs.push(doc);
    sales.amount[sales.length] = amount;
    sales.paid[sales.length] = paid;
    sales.days.push(day);
    sales.length += 1;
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
      if (!(num(doc.installment_count) > 0)) {
        const due = doc.due_date ? dayOf(doc.due_date) : null;
        if (due && due.day < todayNumber) {
          const days = todayNumber - due.day;
          overdueCount += 1;
          overdueTotal += remaining;
          // Only the first few are shown: the others are counted, never built.
          const last = overdue.length === OVERDUE_KEEP ? overdue[OVERDUE_KEEP - 1] : null;
          if (!last || (last.days - days || last.remaining - remaining) < 0) {
            keepFirst(
              overdue,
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
      }
    }
    if (!j || !day) continue;
    byYear.set(j.jy, (byYear.get(j.jy) ?? 0) + amount);
    byMonth.set(day.mk, (byMonth.get(day.mk) ?? 0) + amount);
    byDay.set(day.dk, (byDay.get(day.dk) ?? 0) + amount);
    if (j.jy === today.jy && j.jm === today.jm) {
      kpis.monthCount += 1;
      kpis.monthAmount += amount;
    } else if (j.jy === prev.jy && j.jm === prev.jm) {
      kpis.prevMonthCount += 1;
      kpis.prevMonthAmount += amount;
      if (j.jd <= compareThroughDay) {
        kpis.prevMonthToDateCount += 1;
        kpis.prevMonthToDateAmount += amount;
      }
    }
  }
  unpaid.totalOutstanding = unpaid.unpaidAmount + unpaid.partialAmount;
  unpaid.totalOutstandingCount = unpaid.unpaidCount + unpaid.partialCount;
  if (kpis.prevMonthToDateAmount !== 0) {
    kpis.monthDeltaPct = ((kpis.monthAmount - kpis.prevMonthToDateAmount) / Math.abs(kpis.prevMonthToDateAmount)) * 100;
  }
  // The newest few only: a short sorted list kept while walking, not a sort of every sale.
  const newer = (a: number, b: number) => {
    const da = sales.days[a];
    const db = sales.days[b];
    const byId = sales.docs[b].id - sales.docs[a].id;
    if (da && db) return db.time - da.time || byId;
    if (da) return -1;
    if (db) return 1;
    return byId;
  };
  const recent: number[] = [];
  for (let i = 0; i < sales.length; i += 1) keepFirst(recent, RECENT_KEEP, i, newer);
  return {
    sales,
    salesKpis: kpis,
    unpaid,
    proforma,
    byYear,
    byMonth,
    byDay,
    recent: recent.map((i) => saleRow(sales, i)),
    overdueInvoices: { rows: overdue, count: overdueCount, total: overdueTotal },
    signature: `${documents.length}:${signatureSum}`,
  };
}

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
  for (let i = 0; i < sales.length; i += 1) {
    const day = sales.days[i];
    const iso = day ? day.iso : null;
    const rowAmount = sales.amount[i];
    if (prevStart !== null && iso !== null && iso >= prevStart && iso <= prevEnd!) previous += rowAmount;
    if (!inPeriod(iso, start)) continue;
    const rowPaid = sales.paid[i];
    amount += rowAmount;
    count += 1;
    paid += rowPaid;
    const id = sales.docs[i].contact_id ?? null;
    let at = id !== null ? byContact.get(id) : undefined;
    let name = '';
    if (id === null) {
      name = sales.docs[i].contact_name || '—';
      at = byName.get(name);
    }
    if (at === undefined) {
      at = all.length;
      if (id !== null) byContact.set(id, at);
      else byName.set(name, at);
      all.push({
        key: id !== null ? `id:${id}` : `name:${name}`,
        contactId: id,
        name: sales.docs[i].contact_name || 'مشتری متفرقه',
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
