import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import type { ContactLedgerRow } from '../../src/services/contacts';
import { buildStyledWorkbook } from '../../src/output/excelStyle';
import {
  daysSince,
  displayAmount,
  filterLedgerRows,
  ledgerDetailLine,
  ledgerRemoval,
  ledgerRowAmount,
  ledgerRowTitle,
  ledgerTitleNote,
  ledgerSourceStyle,
  ledgerTabCounts,
  ledgerTotals,
  ledgerTrend,
  periodStart,
  settleAmount,
  shownTotals,
  splitPayments,
  statementHead,
  trendPoints,
  withRunningBalance,
} from '../../src/pages/contacts/ledgerLogic';
import {
  buildLedgerCompactReport,
  buildLedgerFullReport,
  buildLedgerSummaryReport,
  compactRows,
  formatLedgerStatus,
  monthlySummary,
  statementSheet,
} from '../../src/pages/contacts/ledgerReports';
import { toJalali } from '../../src/formatting/dates';
import { ledgerRow as row } from './ledgerRows';

describe('ledger amounts', () => {
  it.each([
    ['a document moves by its amount', row({ amount: 1000 }), 1000, 1000],
    ['a non-number amount is 0', row({ amount: Number.NaN }), 0, 0],
    [
      'a cancelled manual receipt moves nothing and shows 0',
      row({ source: 'manual', amount: 500, status: 'cancelled', flow: 'credit' }),
      0,
      0,
    ],
    [
      'a receipt with 700 allocated and 300 credit',
      row({
        source: 'manual',
        amount: 1000,
        remaining_amount: 300,
        allocations: [{ document_id: 1, amount: 700 }],
        flow: 'credit',
      }),
      1000,
      1000,
    ],
    [
      'credit later taken back elsewhere',
      row({
        source: 'manual',
        amount: 1000,
        remaining_amount: 100,
        allocations: [{ document_id: 1, amount: 700 }],
        flow: 'credit',
      }),
      800,
      1000,
    ],
    [
      'a missing remaining counts the amount',
      row({ source: 'manual', amount: 400, remaining_amount: null, debt_settled_amount: 50, flow: 'credit' }),
      450,
      400,
    ],
    [
      'a negative remaining is clamped',
      row({ source: 'manual', amount: 400, remaining_amount: -20, flow: 'credit' }),
      0,
      400,
    ],
  ])('%s', (_n, r, ledger, shown) => {
    expect(ledgerRowAmount(r)).toBe(ledger);
    expect(displayAmount(r)).toBe(shown);
  });
});

describe('order and running balance', () => {
  const invoice = row({ row_key: 'doc-10', source: 'document', amount: 1000, transaction_date: '2024-05-01' });
  const receipt = row({
    row_key: 'man-2',
    source: 'manual',
    amount: 600,
    remaining_amount: 600,
    flow: 'credit',
    transaction_date: '2024-05-01',
  });
  const installment = row({ row_key: 'inst-1', source: 'installment', amount: 300, transaction_date: '2024-04-01' });
  const cancelled = row({
    row_key: 'man-3',
    source: 'manual',
    amount: 200,
    status: 'cancelled',
    flow: 'credit',
    transaction_date: '2024-06-01',
  });
  const neutral = row({
    row_key: 'chq-1',
    source: 'cheque_received',
    amount: 900,
    flow: 'neutral',
    transaction_date: '2024-05-01',
  });
  const all = [cancelled, receipt, neutral, installment, invoice];
  it('dates first, then documents before payments before installments, then the key by number', () => {
    const keys = withRunningBalance([
      row({ row_key: 'x-10', source: 'manual_debt', transaction_date: '2024-01-01' }),
      row({ row_key: 'x-9', source: 'document', transaction_date: '2024-01-01' }),
    ]).map((r) => r.row_key);
    expect(keys).toEqual(['x-9', 'x-10']);
    const rows = withRunningBalance(all);
    expect(rows.map((r) => [r.row_key, r._balance])).toEqual([
      ['inst-1', 0],
      ['doc-10', 1000],
      ['chq-1', 1000],
      ['man-2', 400],
      ['man-3', 400],
    ]);
  });
  // A statement as it is read: newest date first, and within a date the
  // kinds in the order they are collected (documents, their payments, manual
  // receipts, installments, debts, cheques), each kind newest first.
  function asRead(days: number, perDay: number): ContactLedgerRow[] {
    const kinds = [
      { source: 'document', key: 'doc', flow: 'debit' },
      { source: 'document_payment', key: 'pay', flow: 'credit' },
      { source: 'manual', key: 'manual', flow: 'credit' },
      { source: 'installment', key: 'inst', flow: 'debit' },
      { source: 'manual_debt', key: 'mdebt', flow: 'debit' },
      { source: 'cheque_received', key: 'cheque-recv', flow: 'neutral' },
    ] as const;
    const out: ContactLedgerRow[] = [];
    let id = days * perDay * kinds.length;
    for (let d = days; d >= 1; d--) {
      const date = `2024-02-${String(d).padStart(2, '0')}`;
      kinds.forEach((kind, k) => {
        // not every kind on every day; the ids of a kind fall as the dates do
        for (let i = 0; i < perDay; i++)
          if ((d + k + i) % 3 !== 0)
            out.push(
              row({
                row_key: `${kind.key}-${id--}`,
                source: kind.source,
                flow: kind.flow,
                transaction_date: date,
                amount: 100 + ((d * 7 + i * 13 + k) % 50) * 10,
                remaining_amount: kind.source === 'manual' ? 40 : undefined,
              }),
            );
      });
    }
    return out;
  }
  it.each([
    { case: 'a long statement, a page of it', days: 28, perDay: 3, count: 20 },
    { case: 'the first row alone', days: 28, perDay: 3, count: 1 },
    { case: 'a page ending inside a day of many rows', days: 4, perDay: 9, count: 20 },
    { case: 'a statement shorter than the page', days: 2, perDay: 1, count: 20 },
    { case: 'an empty statement', days: 0, perDay: 1, count: 20 },
  ])(
    'the first page worked out from the oldest rows is that of the whole statement: $case',
    ({ days, perDay, count }) => {
      const read = asRead(days, perDay);
      const whole = withRunningBalance(read);
      expect(statementHead(read, count)).toEqual(whole.slice(0, count));
    },
  );
  it('a statement that does not come newest first is ordered whole', () => {
    const read = asRead(5, 2);
    [read[3], read[read.length - 2]] = [read[read.length - 2], read[3]];
    expect(statementHead(read, 20)).toBeNull();
  });
  it('totals leave installments out; the summary row keeps them apart', () => {
    expect(ledgerTotals(all)).toEqual({ debit: 1000, credit: 600, net: 400 });
    expect(shownTotals(all)).toEqual({ debit: 1000, credit: 600, installments: 300 });
  });
  it('a period hides older rows but keeps the balance of the whole history', () => {
    const rows = withRunningBalance([
      row({ amount: 500, transaction_date: '2024-01-10' }),
      row({ amount: 70, transaction_date: '2024-03-25' }),
    ]);
    const now = new Date(2024, 3, 5); // 16 Farvardin 1403
    expect(periodStart('month', now)).toBe('2024-03-20');
    const shown = filterLedgerRows(rows, 'month', 'all', '', now);
    expect(shown.map((r) => [r._rowNum, r._balance])).toEqual([[1, 570]]);
  });
  it.each([
    ['all', null],
    ['month', '2024-03-20'],
    ['3months', '2024-01-21'],
    ['6months', '2023-10-23'],
    ['year', '2024-03-20'],
  ] as const)('period %s starts on the first day of the Persian month', (period, start) => {
    expect(periodStart(period, new Date(2024, 3, 5))).toBe(start);
  });
  it('tabs, counts and search by Persian or Gregorian date', () => {
    const rows = withRunningBalance([
      ...all,
      row({ source: 'document_payment', title: 'دریافت دستی ۱', flow: 'credit' }),
      row({ source: 'document_payment', title: 'پرداخت', flow: 'credit', invoice_number: 'INV-7' }),
      row({ source: 'manual_debt', amount: 50 }),
    ]);
    expect(ledgerTabCounts(rows)).toEqual({
      all: 8,
      document: 1,
      document_payment: 1,
      manual: 4,
      installment: 1,
      cheque: 1,
    });
    expect(filterLedgerRows(rows, 'all', 'manual', '').length).toBe(4);
    expect(filterLedgerRows(rows, 'all', 'document_payment', '').length).toBe(1);
    expect(filterLedgerRows(rows, 'all', 'all', 'inv-7').length).toBe(1);
    expect(filterLedgerRows(rows, 'all', 'all', '2024-06-01').map((r) => r.row_key)).toEqual(['man-3']);
    expect(filterLedgerRows(rows, 'all', 'all', toJalali('2024-06-01')).map((r) => r.row_key)).toEqual(['man-3']);
    expect(filterLedgerRows(rows, 'all', 'all', 'چک دریافتی').map((r) => r.row_key)).toEqual(['chq-1']);
  });
  it('counts a payment made by cheque under the cheques as well, and names a bank once', () => {
    const rows = withRunningBalance([
      row({ source: 'document_payment', title: 'پرداخت', flow: 'credit', payment_method: 'cheque' }),
      row({ source: 'document_payment', title: 'پرداخت', flow: 'credit', payment_method: 'cash' }),
    ]);
    expect(ledgerTabCounts(rows)).toMatchObject({ document_payment: 2, cheque: 1 });
    expect(filterLedgerRows(rows, 'all', 'cheque', '')).toHaveLength(1);
    for (const bank of ['ملت', 'بانک ملت'])
      expect(ledgerDetailLine(row({ source: 'cheque_received', cheque_bank_name: bank }), String)).toBe('بانک ملت');
  });
});

describe('labels, titles and the detail line', () => {
  it.each([
    [{ source: 'document', document_type: 'return_purchase' }, 'برگشت از خرید'],
    [{ source: 'document', document_type: 'odd' }, 'فاکتور فروش'],
    [{ source: 'document_payment', document_type: 'return_sale' }, 'پرداخت فاکتور خرید'],
    [{ source: 'manual', manual_payment_type: 'pay_to_customer' }, 'پرداخت به طرف‌حساب'],
    [{ source: 'manual_debt_payment' }, 'وصول طلب'],
    [{ source: 'weird' }, 'عملیات دستی'],
  ])('source style %#', (fields, label) => {
    expect(ledgerSourceStyle(row(fields as Partial<ContactLedgerRow>)).label).toBe(label);
  });
  it.each([
    [{ source: 'document', document_type: 'purchase', document_id: 4 }, 'فاکتور خرید #4'],
    [{ source: 'manual', manual_payment_id: 9, is_payment_excess: true }, 'مازاد پرداخت #9'],
    [{ source: 'manual', manual_payment_id: 9, manual_payment_type: 'pay_to_customer' }, 'پرداخت #9'],
    [{ source: 'manual_debt' }, 'سند '],
    [{ source: 'cheque_issued', cheque_number: '55' }, 'چک پرداختی #55'],
  ])('title %#', (fields, title) => {
    expect(ledgerRowTitle(row(fields as Partial<ContactLedgerRow>))).toBe(title);
  });
  it.each([
    // the stored title only repeats the row's name, with or without its «#» and in either digits
    [{ source: 'document', document_type: 'sale', document_id: 7, title: 'فاکتور فروش 7' }, null],
    [{ source: 'document', document_type: 'sale', document_id: 7, title: 'فاکتور فروش #۷' }, null],
    [{ source: 'document', document_type: 'sale', invoice_number: 'F-7', title: ' فاکتور فروش F-7 ' }, null],
    [{ source: 'document', document_type: 'sale', document_id: 7, title: 'فروش به مشتری تازه' }, 'فروش به مشتری تازه'],
    [{ source: 'document', document_type: 'sale', document_id: 7, title: 'فاکتور فروش 17' }, 'فاکتور فروش 17'],
    [{ source: 'document', document_type: 'sale', document_id: 7, title: '' }, null],
  ])('stored title note %#', (fields, note) => {
    expect(ledgerTitleNote(row(fields as Partial<ContactLedgerRow>))).toBe(note);
  });
  const money = (v: unknown) => String(v);
  it('details of a document, a cheque and an allocated receipt', () => {
    expect(
      ledgerDetailLine(
        row({ paid_amount: 200, remaining_amount: 800, status: 'partial', payment_method: 'card' }),
        money,
      ),
    ).toBe('پرداخت‌شده 200 · مانده 800 | وضعیت: ناتمام | کارت به کارت');
    expect(
      ledgerDetailLine(row({ source: 'cheque_issued', cheque_bank_name: 'ملت', status: 'delivered' }), money),
    ).toBe('بانک ملت | وضعیت: تحویل داده شده');
    expect(
      ledgerDetailLine(
        row({
          source: 'manual',
          allocations: [
            { document_id: 3, amount: 700 },
            { document_id: 4, invoice_number: 'A-1', amount: 100 },
          ],
          credit_portion: 200,
          debt_settled_amount: 50,
        }),
        money,
      ),
    ).toBe('تخصیص: فاکتور #3: 700 • فاکتور A-1: 100 • سند طلب/بدهی: 50 • بستانکاری: 200');
    expect(ledgerDetailLine(row({ source: 'installment', payment_method: 'cash' }), money)).toBe('نقد');
  });
  it('a payment split over rows is found with its sum', () => {
    const split = splitPayments([
      row({ manual_payment_id: 5, amount: 100 }),
      row({ manual_payment_id: 5, amount: 50 }),
      row({ manual_payment_id: 6, amount: 1 }),
    ]);
    expect([...split]).toEqual([[5, { count: 2, sum: 150 }]]);
  });
});

describe('settling and removing a row', () => {
  it.each([
    { name: 'a document with money open', open: 1250.5, amount: 1251 },
    { name: 'a settled document', open: 0, amount: null },
    { name: 'a document paid beyond its amount', open: -40, amount: null },
    { name: 'a row with nothing open', open: null, amount: null },
  ])('proposes to settle $name with $amount', ({ open, amount }) => {
    expect(settleAmount(row({ remaining_amount: open }))).toBe(amount);
  });

  it.each([
    {
      name: 'a received cheque is deleted with what it paid',
      row: row({ source: 'cheque_received', cheque_id: 5, manual_payment_id: 9 }),
      hard: false,
      removal: { kind: 'cheque', side: 'received', chequeId: 5, doneText: 'چک حذف شد' },
    },
    {
      name: 'an issued cheque',
      row: row({ source: 'cheque_issued', cheque_id: 6 }),
      hard: true,
      removal: { kind: 'cheque', side: 'issued', chequeId: 6, doneText: 'چک حذف شد' },
    },
    {
      name: 'a cheque row without its cheque falls back to its payment',
      row: row({ source: 'cheque_received', manual_payment_id: 9 }),
      hard: false,
      removal: { kind: 'payment', paymentId: 9, hard: false, doneText: 'دریافت/پرداخت لغو شد' },
    },
    {
      name: 'a receipt cancelled',
      row: row({ source: 'manual', manual_payment_id: 9 }),
      hard: false,
      removal: { kind: 'payment', paymentId: 9, hard: false, doneText: 'دریافت/پرداخت لغو شد' },
    },
    {
      name: 'a payment by cheque deleted outright',
      row: row({ source: 'manual', manual_payment_id: 9, manual_payment_type: 'pay_to_customer', cheque_number: '77' }),
      hard: true,
      removal: { kind: 'payment', paymentId: 9, hard: true, doneText: 'پرداخت و چک 77 حذف شد' },
    },
    {
      name: 'a receipt by cheque cancelled',
      row: row({ source: 'manual', manual_payment_id: 9, cheque_number: '78' }),
      hard: false,
      removal: { kind: 'payment', paymentId: 9, hard: false, doneText: 'دریافت و چک 78 لغو شد' },
    },
    { name: 'a document has nothing to remove', row: row({ document_id: 3 }), hard: true, removal: null },
  ])('removes $name', ({ row: r, hard, removal }) => {
    expect(ledgerRemoval(r, hard)).toEqual(removal);
  });
});

describe('summary panel', () => {
  it('the trend shows the current month with zeros when there are no rows', () => {
    const now = new Date(2024, 3, 5);
    const months = ledgerTrend([], now);
    expect(months).toEqual([{ key: toJalali(now, 'jYYYY/jMM'), label: 'فروردین', debit: 0, credit: 0 }]);
    expect(trendPoints([0], 1)).toEqual([{ x: 50, y: 96 }]);
    expect(trendPoints([0, 50, 100], 100)).toEqual([
      { x: 2, y: 96 },
      { x: 50, y: 52 },
      { x: 98, y: 8 },
    ]);
  });
  it('the trend adds debit and credit per month and keeps the last six', () => {
    const rows = Array.from({ length: 8 }, (_, i) =>
      row({ amount: 10 * (i + 1), transaction_date: `2023-${String(i + 3).padStart(2, '0')}-25` }),
    );
    rows.push(
      row({ amount: 5, flow: 'credit', transaction_date: '2023-10-25' }),
      row({ amount: 99, flow: 'neutral', transaction_date: '2023-10-25' }),
    );
    const months = ledgerTrend(rows, new Date(2023, 10, 1));
    expect(months.length).toBe(6);
    expect(months.at(-1)).toMatchObject({ debit: 80, credit: 5 });
  });
  it('days since the last row count calendar days', () => {
    expect(daysSince('2024-04-05', new Date(2024, 3, 5, 23, 59))).toBe(0);
    expect(daysSince('2024-04-04', new Date(2024, 3, 5, 0, 1))).toBe(1);
  });
});

describe('statements', () => {
  const input = (transactions: ContactLedgerRow[]) => ({
    contactName: 'علی <b>',
    contactInfo: 'شهرستان: شیراز',
    transactions,
    currencyLabel: 'ریال',
    orientation: 'landscape' as const,
  });
  it.each([
    ['partial (3)', 'ناتمام (۳)'],
    ['cashed', 'نقد شده'],
    ['strange', 'strange'],
    ['', ''],
  ])('status %s', (status, text) => {
    expect(formatLedgerStatus(status)).toBe(text);
  });
  it('installment rows only: net 0 and settled, due under credit', () => {
    const html = buildLedgerFullReport(input([row({ source: 'installment', amount: 300 })]));
    expect(html).toContain('>تسویه<');
    expect(html).toMatch(/<td class="n d inst">۳۰۰<\/td><td class="n c">سررسید<\/td>/);
    expect(html).toContain('علی &lt;b&gt;');
    expect(html).not.toContain('علی <b>');
  });
  it('the compact report leaves out payments of listed invoices and cancelled rows, balances stay whole', () => {
    const rows = [
      row({ row_key: 'd', document_id: 1, amount: 1000 }),
      row({ row_key: 'p1', source: 'document_payment', document_id: 1, amount: 300, flow: 'credit' }),
      row({ row_key: 'p2', source: 'document_payment', document_id: 1, amount: 200, flow: 'credit' }),
      row({
        row_key: 'm',
        source: 'manual',
        amount: 50,
        status: 'cancelled',
        flow: 'credit',
        transaction_date: '2024-05-02',
      }),
      row({ row_key: 'x', amount: 10, transaction_date: '2024-05-03' }),
    ];
    expect(compactRows(withRunningBalance(rows)).map((r) => [r.row_key, r._balance])).toEqual([
      ['d', 1000],
      ['x', 510],
    ]);
    const html = buildLedgerCompactReport(input(rows));
    expect(html).toContain('۵۱۰ بد');
    expect(html).toContain('تعداد تراکنش‌ها: ۲');
  });
  it('the summary report has a month that holds only installments', () => {
    const rows = withRunningBalance([
      row({ amount: 100, transaction_date: '2024-05-01' }),
      row({ source: 'installment', amount: 40, transaction_date: '2024-07-01' }),
    ]);
    const months = monthlySummary(rows);
    expect(months.map((m) => [m.count, m.debit, m.credit, m.balance])).toEqual([
      [1, 100, 0, 100],
      [1, 0, 0, 100],
    ]);
    const html = buildLedgerSummaryReport({ ...input(rows), orientation: 'portrait' });
    expect(html).toContain('data-print-layout="a4_portrait"');
    expect(html).toContain('خلاصه بر اساس نوع تراکنش');
  });
  it('the workbook reads back with its title by sign, its rows and totals', async () => {
    const rows = withRunningBalance([
      row({ amount: 1500 }),
      row({ source: 'manual', amount: 400, remaining_amount: 400, flow: 'credit' }),
    ]);
    const sheet = statementSheet(rows, 'علی', { net_balance: 1100 } as never, 'تومان');
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load((await buildStyledWorkbook([sheet])) as unknown as ArrayBuffer);
    const ws = wb.getWorksheet('ریز حساب')!;
    expect(ws.getCell('A1').value).toBe('مانده حساب علی: 1,100 تومان بدهکار (طرف‌حساب به شما بدهکار است)');
    expect(ws.getRow(2).values).toEqual([
      undefined,
      'ردیف',
      'تاریخ',
      'نوع تراکنش',
      'شرح',
      'بدهکار (تومان)',
      'بستانکار (تومان)',
      'مانده (تومان)',
      'وضعیت',
    ]);
    expect([ws.getCell('E3').value, ws.getCell('F3').value, ws.getCell('G3').value]).toEqual([1500, null, 1500]);
    expect([ws.getCell('E4').value, ws.getCell('F4').value, ws.getCell('G4').value]).toEqual([null, 400, 1100]);
    expect([ws.getCell('D5').value, ws.getCell('E5').value, ws.getCell('F5').value, ws.getCell('G5').value]).toEqual([
      'جمع',
      1500,
      400,
      1100,
    ]);
    expect(statementSheet([], 'x', { net_balance: -5 } as never).titleTone).toBe('success');
    expect(statementSheet([], 'x', null).title).toBe('مانده حساب x: تسویه');
  });
});
