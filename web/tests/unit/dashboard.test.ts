// The dashboard's figures on a small fixture whose every figure is worked out
// by hand below; the clock is passed in, so month and day edges are exact.
import { describe, expect, it } from 'vitest';
import { toGregorian } from 'jalaali-js';
import {
  accountRows,
  breakdown,
  calendarDaysFrom,
  changeBadge,
  dailySeries,
  deriveCashflowFigures,
  deriveChequeFigures,
  deriveDocumentFigures,
  deriveInstallmentFigures,
  deriveProductFigures,
  derivePeriodFigures,
  dueDayText,
  growthBadge,
  isSaleInvoice,
  monthsOfYearSeries,
  normalizeRange,
  rangeStart,
  saleStatus,
  topProducts,
  yearlySeries,
} from '../../src/pages/dashboard/dashboardLogic';
import type { Document } from '../../src/services/documents';
import type { ChequeIssued, ChequeReceived } from '../../src/services/cheques';
import type { FinancialAccount } from '../../src/services/accounts';
import type { ReceivableItem } from '../../src/services/receivables';
import type { ProductProfit } from '../../src/services/reports';
import type { Product } from '../../src/services/products';
import type { OverdueInstallment } from '../../src/services/installments';

// 16 December 2026, 10:00 local = 25 Azar 1405 (Aban 1405 has 30 days).
const NOW = new Date(2026, 11, 16, 10, 0);

let nextId = 1;
function doc(over: Partial<Document>): Document {
  return {
    id: nextId++,
    type: 'sale',
    document_type: 'sale',
    status: 'confirmed',
    invoice_kind: 'invoice',
    date: '2026-12-01',
    payable_amount: 0,
    paid_amount: 0,
    installment_count: 0,
    ...over,
  } as Document;
}

const jalaliDay = (jy: number, jm: number, jd: number, hour = 10) => {
  const g = toGregorian(jy, jm, jd);
  return new Date(g.gy, g.gm - 1, g.gd, hour);
};

describe('sales figures', () => {
  nextId = 1;
  const partial = doc({ date: '2026-12-10', payable_amount: 1000, paid_amount: 400, due_date: '2026-12-01' });
  const unpaid = doc({ date: '2026-12-15', payable_amount: 500 });
  const draft = doc({ date: '2026-12-14', payable_amount: 9999, status: 'draft' });
  const cancelled = doc({ date: '2026-12-14', payable_amount: 8888, status: 'cancelled' });
  const proforma = doc({ date: '2026-12-12', payable_amount: 300, invoice_kind: 'proforma' });
  const saleReturn = doc({ date: '2026-12-12', payable_amount: 700, document_type: 'sale_return', type: 'return' });
  const purchase = doc({ date: '2026-12-12', payable_amount: 2000, document_type: 'purchase', type: 'purchase' });
  // Aban 10 and Aban 28 of the previous month.
  const prevPaid = doc({ date: '2026-11-01', payable_amount: 200, paid_amount: 200 });
  const prevLate = doc({ date: '2026-11-19', payable_amount: 100, installment_count: 3, due_date: '2026-11-19' });
  const undated = doc({ date: 'not a date', payable_amount: 50, paid_amount: 50 });
  // pro-formas that do not stand: counted neither as sales nor as pro-formas
  const draftProforma = doc({ date: '2026-12-12', payable_amount: 4000, invoice_kind: 'proforma', status: 'draft' });
  const cancelledProforma = doc({
    date: '2026-12-12',
    payable_amount: 5000,
    invoice_kind: 'proforma',
    status: 'cancelled',
  });
  const docs = [
    partial,
    unpaid,
    draft,
    cancelled,
    proforma,
    draftProforma,
    cancelledProforma,
    saleReturn,
    purchase,
    prevPaid,
    prevLate,
    undated,
  ];
  const f = deriveDocumentFigures(docs, NOW);

  it('counts only confirmed sales that are not pro-formas, and only confirmed pro-formas', () => {
    expect(docs.filter(isSaleInvoice)).toEqual([partial, unpaid, prevPaid, prevLate, undated]);
    expect(f.proforma).toEqual({ count: 1, amount: 300 });
  });

  it('sums this month, the previous month and its same-period part', () => {
    expect(f.salesKpis).toEqual({
      monthCount: 2,
      monthAmount: 1500,
      prevMonthCount: 2,
      prevMonthAmount: 300,
      prevMonthToDateCount: 1,
      prevMonthToDateAmount: 200,
      prevMonthLabel: 'آبان',
      compareThroughDay: 25,
      monthDeltaPct: 650,
      totalCount: 5,
      totalAmount: 1850,
    });
  });

  it('splits the unpaid into partial and unpaid, and the overdue invoices apart', () => {
    expect(f.unpaid).toEqual({
      unpaidCount: 2,
      unpaidAmount: 600,
      partialCount: 1,
      partialAmount: 600,
      totalOutstanding: 1200,
      totalOutstandingCount: 3,
    });
    // the installment plan's invoice is counted by its installments, not here
    expect(f.overdueInvoices.count).toBe(1);
    expect(f.overdueInvoices.total).toBe(600);
    expect(f.overdueInvoices.rows[0]).toMatchObject({ id: partial.id, days: 15, remaining: 600 });
  });

  it('orders the latest sales newest first with the undated last', () => {
    expect(f.recent.map((r) => r.doc.id)).toEqual([unpaid.id, partial.id, prevLate.id, prevPaid.id, undated.id]);
    expect(f.recent.map(saleStatus)).toEqual(['unpaid', 'partial', 'unpaid', 'paid', 'paid']);
  });

  it('builds the yearly, monthly and daily series from the same pass', () => {
    expect(yearlySeries(f)).toEqual([{ label: '1405', amount: 1800, jYear: 1405 }]);
    const months = monthsOfYearSeries(f, 1405);
    expect(months).toHaveLength(12);
    expect(months[7]).toMatchObject({ label: 'آبان', amount: 300 });
    expect(months[8]).toMatchObject({ label: 'آذر', amount: 1500 });
    const days = dailySeries(f, 1405, 9);
    expect(days).toHaveLength(30);
    expect(days[18].amount).toBe(1000); // Azar 19
    expect(days[23].amount).toBe(500); // Azar 24
  });

  it('gives zeros and empty lists without documents', () => {
    const empty = deriveDocumentFigures([], NOW);
    expect(empty.salesKpis.totalCount).toBe(0);
    expect(empty.salesKpis.monthDeltaPct).toBeNull();
    expect(empty.recent).toEqual([]);
    expect(yearlySeries(empty)).toEqual([{ label: '1405', amount: 0, jYear: 1405 }]);
  });

  it('the signature moves with a payment', () => {
    const paidMore = docs.map((d) => (d === unpaid ? { ...d, paid_amount: 100 } : d));
    expect(deriveDocumentFigures(paidMore, NOW).signature).not.toBe(f.signature);
  });
});

describe('Jalali month edges', () => {
  const sale = (date: Date, amount: number) =>
    doc({
      date: `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`,
      payable_amount: amount,
    });

  it.each([
    // Farvardin 31 after the 30 days of a leap Esfand: the whole Esfand counts
    ['after a leap Esfand', jalaliDay(1404, 1, 31), 1403, 30, 30],
    // after a common Esfand of 29 days
    ['after a common Esfand', jalaliDay(1405, 1, 31), 1404, 29, 29],
    // the first of Farvardin compares with the first of last Esfand
    ['on the first of Farvardin', jalaliDay(1405, 1, 1), 1404, 1, 29],
  ])('%s', (_name, now, prevYear, through, esfandDays) => {
    const lastDay = sale(jalaliDay(prevYear, 12, esfandDays), 70);
    const firstDay = sale(jalaliDay(prevYear, 12, 1), 30);
    const f = deriveDocumentFigures([lastDay, firstDay], now);
    expect(f.salesKpis.prevMonthLabel).toBe('اسفند');
    expect(f.salesKpis.compareThroughDay).toBe(through);
    expect(f.salesKpis.prevMonthAmount).toBe(100);
    expect(f.salesKpis.prevMonthToDateAmount).toBe(through >= esfandDays ? 100 : 30);
    expect(dailySeries(f, prevYear, 12)).toHaveLength(esfandDays);
  });

  it('a month with no same-period sales gives no change badge', () => {
    const f = deriveDocumentFigures([sale(jalaliDay(1405, 9, 3), 400)], NOW);
    expect(changeBadge(f.salesKpis.monthDeltaPct)).toBeNull();
    expect(changeBadge(-12.345)).toEqual({ arrow: '▼', value: 12.3, sign: -1 });
    expect(changeBadge(0)).toEqual({ arrow: '•', value: 0, sign: 0 });
  });
});

describe('cheques due soon', () => {
  const rec = (id: number, due: string, status = 'pending', amount = 0) =>
    ({ id, due_date: due, status, amount, contact_name: 'علی', cheque_number: `R${id}` }) as ChequeReceived;
  const iss = (id: number, due: string, status: string, amount: number) =>
    ({ id, due_date: due, status, amount, payee_name: '', cheque_number: '' }) as ChequeIssued;
  const received = [
    rec(1, '2026-12-15', 'pending', 10), // yesterday
    rec(2, '2026-12-16', 'pending', 20), // today
    rec(3, '2026-12-17', 'pending', 40), // tomorrow
    rec(4, '2026-12-23', 'pending', 80), // day 7
    rec(5, '2026-12-24', 'pending', 160), // day 8
    rec(6, '2026-12-17', 'transferred', 320),
    rec(7, '', 'pending', 640),
  ];
  const issued = [iss(8, '2026-12-17', 'delivered', 1000), iss(9, '2026-12-17', 'cashed', 2000)];
  const c = deriveChequeFigures(received, issued, NOW);

  it('counts whole calendar days: yesterday is past, day 8 is out of the week', () => {
    expect(c.soon).toEqual({ receivedSoon: 3, receivedSoonAmount: 140, issuedSoon: 1, issuedSoonAmount: 1000 });
    expect(c.upcoming.count).toBe(5);
    expect(c.upcoming.receivedTotal).toBe(300);
    expect(c.upcoming.issuedTotal).toBe(1000);
    expect(c.upcoming.rows.map((r) => [r.key, r.days])).toEqual([
      ['received-2', 0],
      ['received-3', 1],
      ['issued-8', 1],
      ['received-4', 7],
      ['received-5', 8],
    ]);
    expect(c.upcoming.rows[2]).toMatchObject({ party: '—', number: '—' });
  });

  it.each([
    ['2026-12-16T23:30:00', 0, 'امروز'],
    ['2026-12-17T06:00:00', 1, '1 روز مانده'],
    ['2026-12-15', -1, null],
  ])('a cheque due %s is %i days away', (due, days, text) => {
    expect(calendarDaysFrom(NOW, due)).toBe(days);
    if (text) expect(dueDayText(days)).toBe(text);
  });
});

describe('accounts, products and installments', () => {
  it('holds the account share within 0–100', () => {
    const acc = (id: number, balance: number, account_type = 'bank', color: string | null = null) =>
      ({ id, name: `a${id}`, balance, account_type, color, is_default: id === 1 }) as FinancialAccount;
    const rows = accountRows([acc(1, -500, 'cash'), acc(2, 1500), acc(3, 0, 'wallet', '#123456')], 1000);
    expect(rows.map((r) => [r.id, r.share, r.color, r.typeLabel])).toEqual([
      [2, 100, '#3b82f6', 'بانکی'],
      [3, 0, '#123456', 'wallet'],
      [1, 0, '#22c55e', 'صندوق'],
    ]);
    expect(accountRows([acc(1, 10)], 0)[0].share).toBe(0);
  });

  it('counts goods, services, the out of stock and the low', () => {
    const p = (id: number, over: Partial<Product>) => ({ id, name: `p${id}`, code: `c${id}`, ...over }) as Product;
    const { stats, lowStock } = deriveProductFigures([
      p(1, { item_type: 'service', current_stock: 0 }),
      p(2, { current_stock: -2 } as Partial<Product>), // no item type: a good
      p(3, { item_type: 'good', current_stock: 4, reorder_point: 5 }),
      p(4, { item_type: 'good', current_stock: 6, reorder_point: 5 }),
    ]);
    expect(stats).toEqual({ total: 4, goods: 3, services: 1, outOfStock: 1 });
    expect(lowStock.rows.map((r) => r.id)).toEqual([2, 3]);
  });

  it('orders overdue installments by days then amount, either entry shape', () => {
    const inst = (id: number, days: number, remaining: number) => ({
      id,
      installment_number: id,
      due_date: '2026-11-01',
      remaining_amount: remaining,
      overdue_days: days,
    });
    const f = deriveInstallmentFigures([
      { installment: inst(1, 10, 100), document_id: 5, contact_name: 'x' },
      { installment: inst(2, 40, 50), document_id: 6 },
      { ...inst(3, 40, 70), document_id: 7 } as never,
    ] as OverdueInstallment[]);
    expect(f.count).toBe(3);
    expect(f.amount).toBe(220);
    expect(f.rows.map((r) => r.key)).toEqual(['3', '2', '1']);
    expect(f.rows[1].contactName).toBe('مشتری متفرقه');
  });
});

describe('incomes and expenses', () => {
  it('sums this month and the six months of the chart, only what moved money', () => {
    const f = deriveCashflowFigures(
      [
        { expense_date: '2026-12-02', total_amount: 300, payment_status: 'paid' },
        { expense_date: '2026-12-03', total_amount: 999, payment_status: 'cancelled' },
        // still waiting to be paid: no payment went out of the cash box
        { expense_date: '2026-12-04', total_amount: 2_000, payment_status: 'pending' },
        { expense_date: 'bad', total_amount: 5 },
      ] as never,
      [
        { income_date: '2026-12-05', total_amount: 1000 },
        { income_date: '2026-12-06', total_amount: 50, payment_status: 'received' },
        { income_date: '2026-12-07', total_amount: 4_000, payment_status: 'pending' },
        { income_date: '2026-06-01', total_amount: 1 }, // seven months back
      ] as never,
      NOW,
    );
    expect([f.monthIncome, f.monthIncomeCount, f.monthExpense, f.monthExpenseCount, f.monthNet]).toEqual([
      1050, 2, 300, 1, 750,
    ]);
    expect(f.series).toHaveLength(12);
    expect(f.series[0]).toEqual({ month: 'تیر 1405', amount: 0, type: 'درآمد' });
    expect(f.series.slice(10)).toEqual([
      { month: 'آذر 1405', amount: 1050, type: 'درآمد' },
      { month: 'آذر 1405', amount: 300, type: 'هزینه' },
    ]);
    expect(deriveCashflowFigures([], [], NOW).hasAmount).toBe(false);
  });
});

describe('the pro period', () => {
  it.each([
    ['30d', '2026-11-16'],
    ['3m', '2026-09-16'], // 25 Shahrivar 1405
    ['year', '2026-03-21'], // 1 Farvardin 1405
    ['all', null],
  ] as const)('range %s starts on %s', (range, start) => {
    expect(rangeStart(range, NOW)).toBe(start);
  });

  it('reads an unknown range as three months', () => {
    expect(normalizeRange('week')).toBe('3m');
    expect(normalizeRange(null)).toBe('3m');
  });

  it('compares the period with the window of equal length before it', () => {
    nextId = 100;
    const rows = deriveDocumentFigures(
      [
        doc({ date: '2026-12-01', payable_amount: 300, paid_amount: 300, contact_id: 7, contact_name: 'رضا' }),
        doc({ date: '2026-12-20', payable_amount: 200, contact_id: 7, contact_name: 'رضا' }), // after today: current
        doc({ date: '2026-11-20', payable_amount: 100, contact_name: null }),
        doc({ date: '2026-11-01', payable_amount: 250 }), // previous window
        doc({ date: '2026-10-16', payable_amount: 1 }), // the day before the previous window
      ],
      NOW,
    ).sales;
    const p = derivePeriodFigures(rows, { incomes: [['2026-12-01', 40]], expenses: [['2026-01-01', 9]] }, '30d', NOW);
    expect([p.amount, p.count, p.paid, p.outstanding, p.average]).toEqual([600, 3, 300, 300, 200]);
    expect(growthBadge(p.growth)).toEqual({ up: true, value: 140 });
    expect(p.activeCustomers).toBe(2);
    expect(p.topByAmount.map((g) => [g.name, g.amount, g.outstanding, g.share, g.contactId])).toEqual([
      ['رضا', 500, 200, 100, 7],
      ['مشتری متفرقه', 100, 100, 20, null],
    ]);
    expect(p.topByCount[0]).toMatchObject({ count: 2, average: 250 });
    expect([p.income.amount, p.expense.amount, p.net]).toEqual([40, 0, 40]);
    const all = derivePeriodFigures(rows, { incomes: [], expenses: [] }, 'all', NOW);
    expect(all.count).toBe(5);
    expect(all.growth).toBeNull();
  });

  it('groups receivables by source and overdue share', () => {
    const r = (source_type: string, remaining_amount: number, days_overdue = 0) =>
      ({ source_type, remaining_amount, days_overdue }) as ReceivableItem;
    const b = breakdown([r('invoice', 600), r('cheque', 300, 3), r('manual', 100), r('invoice', 0, 9), r('other', 0)]);
    expect(b).toMatchObject({ total: 1000, count: 3, overdue: 300, overdueCount: 1, current: 700, overduePercent: 30 });
    expect(b.sources.cheque).toEqual({ amount: 300, count: 1, share: 30 });
    expect(breakdown([]).overduePercent).toBe(0);
  });

  it('ranks products by the chosen measure', () => {
    const p = (product_id: number, revenue: number, quantity: number, profit: number) =>
      ({ product_id, revenue, quantity, profit }) as ProductProfit;
    const list = [p(1, 100, 9, 10), p(2, 400, 1, -5), p(3, 0, 0, 0)];
    expect(topProducts(list, 'revenue').map((x) => [x.product_id, x.share])).toEqual([
      [2, 100],
      [1, 25],
    ]);
    expect(topProducts(list, 'profit').map((x) => x.product_id)).toEqual([1]);
  });
});
