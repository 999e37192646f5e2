import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { toPickerDate } from '../../src/formatting/pickerDates';
import { layoutFromHtml } from '../../src/formatting/printLayouts';
import { buildStyledWorkbook } from '../../src/output/excelStyle';
import {
  buildProfitLossPrint,
  categoryChartData,
  filtersFromPicked,
  importedCostNote,
  marginText,
  millionsLabel,
  monthLabel,
  monthlyChartData,
  printRangeLine,
  profitLossWorkbookSheets,
  type ProfitLossReport,
} from '../../src/pages/profitLoss/profitLossLogic';

const report: ProfitLossReport = {
  summary: {
    revenue: 5_000_000,
    sales_returns: 200_000,
    net_revenue: 4_800_000,
    cogs: 3_000_000,
    gross_profit: 1_800_000,
    operating_expenses: 2_000_000,
    other_income: 100_000,
    net_profit: -100_000,
  },
  monthly: [
    {
      month: '2024-03',
      net_revenue: 1,
      cogs: 3_000_000,
      gross_profit: 1,
      operating_expenses: 2_000_000,
      other_income: 100_000,
      net_profit: 1,
    },
    {
      month: '2024-04',
      net_revenue: 0,
      cogs: 0,
      gross_profit: 1,
      operating_expenses: 0,
      other_income: 0,
      net_profit: 0,
    },
  ],
  persian_monthly: [
    {
      persian_month: '1402/12',
      net_revenue: 4_800_000,
      cogs: 3_000_000,
      gross_profit: 1_250_000,
      operating_expenses: 2_000_000,
      other_income: 100_000,
      net_profit: -40_000,
    },
    {
      persian_month: '1403/01',
      net_revenue: 0,
      cogs: 0,
      gross_profit: 550_000,
      operating_expenses: 0,
      other_income: 0,
      net_profit: 0,
    },
  ],
  categories: [
    { kind: 'expense', category: 'اجاره', total: 2_000_000 },
    { kind: 'income', category: '<b>سود</b>', total: 100_000 },
    { kind: 'expense', category: 'خالی', total: 0 },
  ],
  products: [
    {
      product_id: 1,
      code: 'P1',
      name: 'پیچ',
      quantity: 2.5,
      revenue: 4_800_000,
      cost: 3_000_000,
      profit: 1_800_000,
      margin_percent: 12.345,
    },
  ],
  imported_lines_without_cost: 0,
};

describe('labels of the profit and loss page', () => {
  it.each([
    [1_250_000, '+۱٫۳م'],
    [-40_000, '۰م'],
    [0, '۰م'],
    [-2_000_000, '−۲م'],
    [550_000, '+۰٫۶م'],
    [-1_960_000, '−۲م'],
  ])('millions of %d', (value, label) => {
    expect(millionsLabel(value)).toBe(label);
  });

  it.each([
    ['1402/12', '۱۴۰۲/۱۲'],
    ['1403/01', '۱۴۰۳/۰۱'],
    ['2024-03', '—'],
    ['', '—'],
    [null, '—'],
  ])('month %s', (month, label) => {
    expect(monthLabel(month)).toBe(label);
  });

  it.each([
    [12.345, '۱۲٫۳٪'],
    [-5.06, '−۵٫۱٪'],
    [40, '۴۰٪'],
  ])('margin %d', (margin, text) => {
    expect(marginText(margin).replace(/\u200e/g, '')).toBe(text);
  });

  it.each([
    [null, null, 'بازه: کل بازه ثبت‌شده'],
    ['2024-03-20', null, 'بازه: از ۱۴۰۳/۰۱/۰۱ تا اکنون'],
    [null, '2024-03-20', 'بازه: از ابتدا تا ۱۴۰۳/۰۱/۰۱'],
    ['2024-03-20', '2024-04-20', 'بازه: از ۱۴۰۳/۰۱/۰۱ تا ۱۴۰۳/۰۲/۰۱'],
  ])('the print range from %s to %s', (from_date, to_date, line) => {
    expect(printRangeLine({ from_date, to_date })).toBe(line);
  });

  // A reply of an older server has no count, which is no imported line either.
  it.each([
    [
      { ...report, imported_lines_without_cost: 1234 },
      /^در این دوره ۱٬۲۳۴ ردیف فروش از برنامه پیشین .*بهای تمام‌شده ندارد؛/,
    ],
    [{ ...report, imported_lines_without_cost: 0 }, null],
    [{ ...report, imported_lines_without_cost: undefined } as unknown as ProfitLossReport, null],
    [null, null],
  ])('the imported-cost sentence of %#', (r, want) => {
    const note = importedCostNote(r);
    if (want === null) expect(note).toBeNull();
    else expect(note).toMatch(want);
  });

  it('sends the picked dates as Gregorian days, an unpicked one as null', () => {
    expect(filtersFromPicked(toPickerDate('2024-03-20'), null)).toEqual({ from_date: '2024-03-20', to_date: null });
    expect(filtersFromPicked(null, null)).toEqual({ from_date: null, to_date: null });
  });
});

describe('the charts', () => {
  it('gives three points a month and drops the empty slices', () => {
    expect(monthlyChartData(report).slice(0, 3)).toEqual([
      { month: '۱۴۰۲/۱۲', series: 'سود ناخالص', value: 1_250_000 },
      { month: '۱۴۰۲/۱۲', series: 'هزینه عملیاتی', value: 2_000_000 },
      { month: '۱۴۰۲/۱۲', series: 'سود خالص', value: -40_000 },
    ]);
    expect(categoryChartData(report)).toEqual([
      { name: 'هزینه — اجاره', value: 2_000_000 },
      { name: 'درآمد — <b>سود</b>', value: 100_000 },
    ]);
    expect([monthlyChartData(null), categoryChartData(null)]).toEqual([[], []]);
  });
});

describe('the print page', () => {
  it('escapes data, signs and colours the profits and prints A4 landscape', () => {
    const html = buildProfitLossPrint(
      report,
      { from_date: '2024-03-20', to_date: null },
      { currency: 'تومان', precision: 0 },
    );
    expect(html).toContain('size: A4 landscape; margin: 12mm;');
    expect(layoutFromHtml(html).key).toBe('a4_landscape'); // the print frame takes the page's size
    expect(html).toContain('بازه: از ۱۴۰۳/۰۱/۰۱ تا اکنون');
    expect(html).toContain('&lt;b&gt;سود&lt;/b&gt;');
    expect(html).not.toContain('<b>سود</b>');
    expect(html).toContain('<span style="color:#cf1322">−۱۰۰٬۰۰۰</span> تومان');
    expect(html).toContain('<span style="color:#389e0d">+۱٬۸۰۰٬۰۰۰</span> تومان');
    expect(html).not.toContain('پیچ'); // products are not printed
    expect(html).toMatch(/تاریخ چاپ: [۰-۹/]+ [۰-۹]{2}:[۰-۹]{2}/);
  });

  it('prints the empty texts before any report', () => {
    const html = buildProfitLossPrint(null, { from_date: null, to_date: null }, { currency: 'ریال', precision: 2 });
    expect(html.match(/داده‌ای ثبت نشده/g)).toHaveLength(2);
    expect(html).toContain('مبلغ (ریال)');
  });
});

describe('the workbook', () => {
  it('writes three sheets with their totals, the margin to one decimal', async () => {
    const sheets = profitLossWorkbookSheets(report);
    expect(sheets.map((s) => s.name)).toEqual(['سود کالاها', 'هزینه و درآمد', 'روند ماهانه']);
    expect(sheets[0].rows[0]).toMatchObject({ margin: 12.3 });
    expect(sheets[0].totals).toEqual({
      name: 'جمع',
      quantity: 2.5,
      revenue: 4_800_000,
      cost: 3_000_000,
      profit: 1_800_000,
    });
    expect(sheets[1].rows).toHaveLength(3); // a zero category stays in the table
    expect(sheets[1].totals).toBeUndefined();
    expect(sheets[2].totals).toMatchObject({ month: 'جمع', grossProfit: 1_800_000, netProfit: -40_000 });
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load((await buildStyledWorkbook(sheets)) as unknown as ArrayBuffer);
    expect(wb.getWorksheet('روند ماهانه')!.getRow(3).values).toEqual([
      undefined,
      '۱۴۰۲/۱۲',
      4_800_000,
      3_000_000,
      1_250_000,
      2_000_000,
      100_000,
      -40_000,
    ]);
  });

  it('is written without any product, with the empty text', () => {
    const [products] = profitLossWorkbookSheets({ ...report, products: [] });
    expect([products.rows.length, products.totals, products.emptyText]).toEqual([
      0,
      null,
      'کالایی برای نمایش وجود ندارد',
    ]);
  });
});
