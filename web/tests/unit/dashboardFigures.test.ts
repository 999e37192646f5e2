// The dashboard's document and period figures on a hundred thousand documents
// (partial payments, unreadable dates, sales without a contact, decimal
// amounts) against the row-at-a-time derivation they replaced, for exact
// equality, and the walk fed in slices against the walk done at once.
import { describe, expect, it } from 'vitest';
import {
  deriveCashflowFigures,
  deriveDocumentFigures,
  deriveDocumentFiguresInSlices,
  derivePeriodFigures,
  PRO_RANGES,
  type DocumentFigures,
} from '../../src/pages/dashboard/dashboardLogic';
import type { Document } from '../../src/services/documents';
import type { Expense, Income } from '../../src/services/cashflow';
import * as before from './dashboardFiguresBefore';

// A small linear congruential generator: the same fixture on every run.
function random(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1_664_525) + 1_013_904_223) >>> 0;
    return s / 2 ** 32;
  };
}

const pad = (n: number) => String(n).padStart(2, '0');
const isoDay = (base: Date, offset: number) => {
  const d = new Date(base.getFullYear(), base.getMonth(), base.getDate() + offset);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

const UNREADABLE = ['', 'not a date', '2026-02-30', '1405/13/01', null];

function fixture(n: number, seed: number): Document[] {
  const next = random(seed);
  const base = new Date(2026, 11, 20);
  const rows: Document[] = [];
  for (let id = 1; id <= n; id += 1) {
    const r = next();
    const pick = <T>(xs: readonly T[]) => xs[Math.floor(next() * xs.length)];
    const kind = r < 0.08 ? 'proforma' : 'invoice';
    const type = pick(['sale', 'sale', 'sale', 'sale', 'sale', 'purchase', 'sale_return', '']);
    const status = pick(['confirmed', 'confirmed', 'confirmed', 'confirmed', 'draft', 'cancelled', '']);
    // Decimal amounts whose sums depend on the order they are added in.
    const amount = Math.round(next() * 5_000_000) / 100 + (next() < 0.3 ? 0.1 : 0);
    const share = next();
    const paid = share < 0.35 ? 0 : share < 0.6 ? Math.round(amount * share * 100) / 100 : amount;
    const dated = next() < 0.97;
    // Dates over three years, the same day sometimes written with a time.
    const offset = -Math.floor(next() * 1_100) + 20;
    const date = dated ? isoDay(base, offset) + (next() < 0.05 ? ' 09:30:00' : '') : pick(UNREADABLE);
    const contactless = next() < 0.1;
    rows.push({
      id,
      type: type || undefined,
      document_type: type,
      invoice_kind: kind,
      status,
      date,
      invoice_number: next() < 0.02 ? '' : `S-${id}`,
      contact_id: contactless ? null : 1 + Math.floor(next() * 10_000),
      contact_name: contactless ? pick([null, '', 'رهگذر', 'نقدی']) : `طرف ${id % 10_000}`,
      payable_amount: next() < 0.01 ? (String(amount) as unknown as number) : amount,
      paid_amount: paid,
      installment_count: next() < 0.05 ? 3 : 0,
      due_date: paid < amount && next() < 0.7 ? isoDay(base, offset + 30) : next() < 0.02 ? 'soon' : null,
    } as unknown as Document);
  }
  return rows;
}

const documents = fixture(100_000, 43);
const cashRows = (field: 'income_date' | 'expense_date') =>
  Array.from({ length: 400 }, (_, i) => ({
    [field]: i % 37 === 0 ? 'bad' : isoDay(new Date(2026, 11, 20), -i * 2),
    total_amount: 1000.5 + i,
    payment_status: i % 11 === 0 ? 'cancelled' : 'paid',
  }));
const expenses = cashRows('expense_date') as unknown as Expense[];
const incomes = cashRows('income_date') as unknown as Income[];

// Everything the screens read but the sales' columns, which changed their form
// (the period figures read those columns and are compared on their own).
const shown = (f: DocumentFigures | before.DocumentFigures) => ({
  salesKpis: f.salesKpis,
  unpaid: f.unpaid,
  proforma: f.proforma,
  byYear: [...f.byYear.entries()],
  byMonth: [...f.byMonth.entries()],
  byDay: [...f.byDay.entries()],
  recent: f.recent,
  overdueInvoices: f.overdueInvoices,
  signature: f.signature,
});

const NOWS = [
  ['mid-Azar', new Date(2026, 11, 16, 10, 0)],
  ['the first of Farvardin', new Date(2026, 2, 21, 8, 0)],
  ['late on the last day of a leap Esfand', new Date(2025, 2, 20, 23, 59)],
] as const;

describe('the figures of a hundred thousand documents', () => {
  it.each(NOWS)('stay exactly as the row-at-a-time derivation gave them, %s', (_name, now) => {
    const was = before.deriveDocumentFigures(documents, now);
    const is = deriveDocumentFigures(documents, now);
    expect(is.sales.length).toBe(was.sales.length);
    expect(shown(is)).toEqual(shown(was));
    const cash = deriveCashflowFigures(expenses, incomes, now);
    for (const { key } of PRO_RANGES) {
      expect(derivePeriodFigures(is.sales, cash, key, now), key).toEqual(
        before.derivePeriodFigures(was.sales, cash, key, now),
      );
    }
  });

  const sliced = (rows: readonly Document[], now: Date, size: number) =>
    new Promise<DocumentFigures>((resolve) =>
      deriveDocumentFiguresInSlices(rows, resolve, { now, budgetMs: 0, rows: size }),
    );

  it('come out the same fed in slices, with other walks run between the slices', async () => {
    const now = NOWS[0][1];
    const half = documents.slice(0, 50_003);
    const walks = [sliced(documents, now, 7_919), sliced(half, now, 4_999)];
    await new Promise((r) => setTimeout(r, 3));
    // a walk done at once between the slices of the others
    const once = deriveDocumentFigures(documents, now);
    const [whole, part] = await Promise.all(walks);
    expect(shown(whole)).toEqual(shown(once));
    expect(shown(part)).toEqual(shown(deriveDocumentFigures(half, now)));
    const cash = deriveCashflowFigures(expenses, incomes, now);
    for (const { key } of PRO_RANGES) {
      expect(derivePeriodFigures(whole.sales, cash, key, now), key).toEqual(
        derivePeriodFigures(once.sales, cash, key, now),
      );
    }
  });

  it('a walk in slices that is stopped never answers', async () => {
    let answered = false;
    const stop = deriveDocumentFiguresInSlices(documents, () => (answered = true), { budgetMs: 0, rows: 1_000 });
    await new Promise((r) => setTimeout(r, 5));
    stop();
    await new Promise((r) => setTimeout(r, 200));
    expect(answered).toBe(false);
  });
});
