// The rules of the profit and loss page: labels of months, millions and
// margins, the chart data, the print page and the workbook, kept apart from
// the view so that they can be checked without rendering it.
import { toIsoDate, toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { escapeHtml } from '../../formatting/escapeHtml';
import { printFontStack } from '../../formatting/fontPreference';
import { PRINT_LAYOUTS, printLayoutAttributes } from '../../formatting/printLayouts';
import { formatNumber } from '../../formatting/numberFormat';
import { formatPickedDate, type PickerValue } from '../../formatting/pickerDates';
import type { SheetDefinition } from '../../output/excelStyle';
import type {
  CategoryTotal,
  PersianMonthlyProfitLoss,
  ProductProfit,
  ProfitLossFilters,
  ProfitLossReport,
  ProfitLossSummary,
} from '../../services/reports';

export type ProfitLossMonth = PersianMonthlyProfitLoss;
export type ProfitLossCategory = CategoryTotal;
export type ProfitLossProduct = ProductProfit;
export type { ProfitLossFilters, ProfitLossReport, ProfitLossSummary };
export type MoneyOptions = { currency: string; precision: number };

export const POSITIVE_COLOR = '#389e0d';
export const NEGATIVE_COLOR = '#cf1322';
export const signColor = (v: number) => (v >= 0 ? POSITIVE_COLOR : NEGATIVE_COLOR);

/** The picked dates as the report's filters; an unpicked date is null. */
export function filtersFromPicked(from: PickerValue | null, to: PickerValue | null): ProfitLossFilters {
  const iso = (v: PickerValue | null) => (v ? toIsoDate(formatPickedDate(v)) || null : null);
  return { from_date: iso(from), to_date: iso(to) };
}

/**
 * A row's label: the Persian month the report grouped it by ("1405/09"), so
 * that every figure in the row belongs to the month its label names.
 */
export function monthLabel(persianMonth: string | null | undefined): string {
  if (!persianMonth || !/^\d{4}\/\d{2}$/.test(persianMonth)) return '—';
  return toPersianDigits(persianMonth);
}

/** A column's label in millions with one decimal: "+۱٫۳م", "−۲م", "۰م". */
export function millionsLabel(value: number): string {
  const m = Math.round((Number(value) || 0) / 100_000) / 10;
  const sign = m > 0 ? '+' : m < 0 ? '−' : '';
  return `${sign}${formatNumber(Math.abs(m))}م`;
}

export const roundMargin = (margin: number) => Math.round((Number(margin) || 0) * 10) / 10;

export function marginText(margin: number): string {
  return `${roundMargin(margin).toLocaleString('fa-IR', { maximumFractionDigits: 1 })}٪`;
}

export const kindLabel = (kind: string) => (kind === 'expense' ? 'هزینه' : 'درآمد');

/**
 * The one sentence the page shows when the period holds sale lines brought
 * from the older program with no cost: their profit is their whole sale, and
 * a user reading a 100٪ margin should know why. None when there are none.
 */
export function importedCostNote(report: ProfitLossReport | null): string | null {
  const lines = Number(report?.imported_lines_without_cost) || 0;
  if (lines <= 0) return null;
  return `در این دوره ${formatNumber(lines)} ردیف فروش از برنامه پیشین وارد شده است که بهای تمام‌شده ندارد؛ سود این ردیف‌ها برابر کل مبلغ فروششان دیده می‌شود.`;
}

export type ChartPoint = { month: string; series: string; value: number };

export const SERIES_COLORS: Record<string, string> = {
  'سود ناخالص': '#1677ff',
  'هزینه عملیاتی': '#faad14',
  'سود خالص': '#52c41a',
};

export function monthlyChartData(report: ProfitLossReport | null): ChartPoint[] {
  return (report?.persian_monthly ?? []).flatMap((m) => {
    const month = monthLabel(m.persian_month);
    return [
      { month, series: 'سود ناخالص', value: m.gross_profit },
      { month, series: 'هزینه عملیاتی', value: m.operating_expenses },
      { month, series: 'سود خالص', value: m.net_profit },
    ];
  });
}

/** The pie's slices; a category with nothing in it draws no slice. */
export function categoryChartData(report: ProfitLossReport | null): { name: string; value: number }[] {
  return (report?.categories ?? [])
    .filter((c) => c.total > 0)
    .map((c) => ({ name: `${kindLabel(c.kind)} — ${c.category}`, value: c.total }));
}

/** The print's range line. */
export function printRangeLine(filters: ProfitLossFilters): string {
  if (!filters.from_date && !filters.to_date) return 'بازه: کل بازه ثبت‌شده';
  const from = filters.from_date ? toJalali(filters.from_date) : 'ابتدا';
  const to = filters.to_date ? toJalali(filters.to_date) : 'اکنون';
  return `بازه: از ${from} تا ${to}`;
}

function signedNumber(v: number, precision: number): string {
  const sign = v > 0 ? '+' : v < 0 ? '−' : '';
  return `${sign}${formatNumber(Math.abs(v), precision)}`;
}

const EMPTY_SUMMARY: ProfitLossSummary = {
  revenue: 0,
  sales_returns: 0,
  net_revenue: 0,
  cogs: 0,
  gross_profit: 0,
  operating_expenses: 0,
  other_income: 0,
  net_profit: 0,
};

/** The printed report as a page of its own; every text from data is escaped. */
export function buildProfitLossPrint(
  report: ProfitLossReport | null,
  filters: ProfitLossFilters,
  money: MoneyOptions,
  now: Date = new Date(),
): string {
  const s = report?.summary ?? EMPTY_SUMMARY;
  const n = (v: number) => escapeHtml(formatNumber(v, money.precision));
  const signed = (v: number) =>
    `<span style="color:${signColor(v)}">${escapeHtml(signedNumber(v, money.precision))}</span>`;
  const cur = escapeHtml(money.currency);
  const box = (title: string, value: string) =>
    `<div class="box"><div class="t">${escapeHtml(title)}</div><div class="v">${value} ${cur}</div></div>`;
  const months = report?.persian_monthly ?? [];
  const categories = report?.categories ?? [];
  const empty = (cols: number) => `<tr><td colspan="${cols}" class="empty">داده‌ای ثبت نشده</td></tr>`;
  const monthRows = months.length
    ? months
        .map(
          (m) =>
            `<tr><td>${escapeHtml(monthLabel(m.persian_month))}</td><td>${n(m.net_revenue)}</td><td>${n(m.cogs)}</td>` +
            `<td>${signed(m.gross_profit)}</td><td>${n(m.operating_expenses)}</td><td>${n(m.other_income)}</td>` +
            `<td>${signed(m.net_profit)}</td></tr>`,
        )
        .join('')
    : empty(7);
  const categoryRows = categories.length
    ? categories
        .map(
          (c) =>
            `<tr><td>${escapeHtml(kindLabel(c.kind))}</td><td>${escapeHtml(c.category)}</td><td>${n(c.total)}</td></tr>`,
        )
        .join('')
    : empty(3);
  const printedAt = toPersianDigits(
    `${toJalali(now)} ${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}`,
  );
  return `<!doctype html><html lang="fa" dir="rtl" ${printLayoutAttributes(PRINT_LAYOUTS.a4_landscape)}><head><meta charset="utf-8"><title>گزارش سود و زیان</title>
<style>
@page { size: A4 landscape; margin: 12mm; }
body { font-family: ${printFontStack}; margin: 16px; direction: rtl; }
.boxes { display: grid; grid-template-columns: repeat(4, 1fr); gap: 8px; margin: 12px 0; }
.box { border: 1px solid #ddd; border-radius: 6px; padding: 8px; }
.box .t { color: #666; font-size: 12px; } .box .v { font-weight: 700; margin-top: 4px; }
table { width: 100%; border-collapse: collapse; margin: 8px 0 16px; font-size: 12px; }
th, td { border: 1px solid #ccc; padding: 4px 6px; text-align: right; } th { background: #f5f5f5; }
.empty { text-align: center; color: #888; } .footer { color: #666; font-size: 11px; }
</style></head><body>
<h2>گزارش سود و زیان</h2>
<div class="range">${escapeHtml(printRangeLine(filters))}</div>
<div class="boxes">${[
    box('فروش ناخالص', n(s.revenue)),
    box('برگشت از فروش', n(s.sales_returns)),
    box('فروش خالص', n(s.net_revenue)),
    box('بهای تمام‌شده (COGS)', n(s.cogs)),
    box('سود ناخالص', signed(s.gross_profit)),
    box('هزینه عملیاتی', n(s.operating_expenses)),
    box('سایر درآمد', n(s.other_income)),
    box('سود خالص', signed(s.net_profit)),
  ].join('')}</div>
<h3>روند ماهانه</h3>
<table><thead><tr><th>ماه</th><th>فروش خالص</th><th>بهای تمام‌شده</th><th>سود ناخالص</th><th>هزینه عملیاتی</th><th>سایر درآمد</th><th>سود خالص</th></tr></thead><tbody>${monthRows}</tbody></table>
<h3>تفکیک دسته‌بندی هزینه و درآمد</h3>
<table><thead><tr><th>نوع</th><th>دسته</th><th>مبلغ (${cur})</th></tr></thead><tbody>${categoryRows}</tbody></table>
<div class="footer">تاریخ چاپ: ${escapeHtml(printedAt)}</div>
</body></html>`;
}

const sum = <T>(rows: readonly T[], pick: (r: T) => number) => rows.reduce((s, r) => s + (Number(pick(r)) || 0), 0);

/** The workbook's three sheets; it is written even before any report arrived. */
export function profitLossWorkbookSheets(report: ProfitLossReport | null): SheetDefinition[] {
  const products = report?.products ?? [];
  const categories = report?.categories ?? [];
  const months = report?.persian_monthly ?? [];
  return [
    {
      name: 'سود کالاها',
      title: 'سود و زیان به تفکیک کالا',
      titleTone: 'info',
      columns: [
        { header: 'کد', key: 'code' },
        { header: 'کالا', key: 'name', wrap: true },
        { header: 'تعداد', key: 'quantity', type: 'decimal' },
        { header: 'فروش', key: 'revenue', type: 'money' },
        { header: 'بهای تمام‌شده', key: 'cost', type: 'money' },
        { header: 'سود', key: 'profit', type: 'money' },
        { header: 'حاشیه سود (%)', key: 'margin', type: 'decimal' },
      ],
      rows: products.map((p) => ({
        code: p.code ?? '',
        name: p.name ?? '',
        quantity: p.quantity,
        revenue: p.revenue,
        cost: p.cost,
        profit: p.profit,
        margin: roundMargin(p.margin_percent),
      })),
      totals: products.length
        ? {
            name: 'جمع',
            quantity: sum(products, (p) => p.quantity),
            revenue: sum(products, (p) => p.revenue),
            cost: sum(products, (p) => p.cost),
            profit: sum(products, (p) => p.profit),
          }
        : null,
      emptyText: 'کالایی برای نمایش وجود ندارد',
    },
    {
      name: 'هزینه و درآمد',
      title: 'هزینه و درآمد به تفکیک دسته',
      titleTone: 'neutral',
      columns: [
        { header: 'نوع', key: 'kind', align: 'center' },
        { header: 'دسته', key: 'category' },
        { header: 'مبلغ', key: 'total', type: 'money' },
      ],
      rows: categories.map((c) => ({ kind: kindLabel(c.kind), category: c.category ?? '', total: c.total })),
      emptyText: 'دسته‌ای برای نمایش وجود ندارد',
    },
    {
      name: 'روند ماهانه',
      title: 'روند ماهانه سود و زیان',
      titleTone: 'neutral',
      columns: [
        { header: 'ماه', key: 'month', align: 'center' },
        { header: 'فروش خالص', key: 'netRevenue', type: 'money' },
        { header: 'بهای تمام‌شده', key: 'cogs', type: 'money' },
        { header: 'سود ناخالص', key: 'grossProfit', type: 'money' },
        { header: 'هزینه عملیاتی', key: 'operatingExpenses', type: 'money' },
        { header: 'سایر درآمد', key: 'otherIncome', type: 'money' },
        { header: 'سود خالص', key: 'netProfit', type: 'money' },
      ],
      rows: months.map((m) => ({
        month: monthLabel(m.persian_month),
        netRevenue: m.net_revenue,
        cogs: m.cogs,
        grossProfit: m.gross_profit,
        operatingExpenses: m.operating_expenses,
        otherIncome: m.other_income,
        netProfit: m.net_profit,
      })),
      totals: months.length
        ? {
            month: 'جمع',
            netRevenue: sum(months, (m) => m.net_revenue),
            cogs: sum(months, (m) => m.cogs),
            grossProfit: sum(months, (m) => m.gross_profit),
            operatingExpenses: sum(months, (m) => m.operating_expenses),
            otherIncome: sum(months, (m) => m.other_income),
            netProfit: sum(months, (m) => m.net_profit),
          }
        : null,
      emptyText: 'داده‌ای برای نمایش وجود ندارد',
    },
  ];
}
