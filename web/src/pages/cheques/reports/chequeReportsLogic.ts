// The cheque report's figures, chart data, detail rows and workbook, and the
// summary of an import from the separate cheque program.
import type { SheetDefinition } from '../../../output/excelStyle';
import { toJalali } from '../../../formatting/dates';
import { formatNumber } from '../../../formatting/numberFormat';
import type {
  ChequeExportRow,
  ChequeImportSummary,
  ChequeReportFilters,
  ChequeReportStats,
} from '../../../transport/commands.gen';
import { CHEQUE_STATUS_SHORT_WORDS } from '../../../formatting/chequeStatuses';

export const REPORT_TEXTS = {
  allBanks: 'همه بانک‌ها',
  from: 'از تاریخ',
  to: 'تا تاریخ',
  reload: 'بروزرسانی',
  excel: 'خروجی اکسل',
  importButton: 'ورود از dravelin (cheques.db)',
  loadFailed: 'خطا در بارگذاری گزارش',
  received: 'چک دریافتی',
  issued: 'چک پرداختی',
  statusChart: 'توزیع وضعیت',
  monthlyChart: 'روند ماهانه',
  noChartData: 'داده‌ای برای نمودار نیست',
  details: 'جزئیات وضعیت',
  kind: 'نوع',
  status: 'وضعیت',
  count: 'تعداد',
  amount: 'مبلغ',
  excelSaved: 'فایل اکسل ذخیره شد',
  excelFailed: 'خطا در خروجی اکسل',
  importFailed: 'خطا در ورود داده',
  importOnServer: 'ورود داده از برنامه چک فقط روی سیستم سرور انجام می‌شود؛ این کار را روی همان سیستم انجام دهید.',
} as const;

const STATUS_LABELS = CHEQUE_STATUS_SHORT_WORDS;

export const reportStatusLabel = (status: unknown) => STATUS_LABELS[String(status)] ?? String(status ?? '');
export const reportKindLabel = (kind: unknown) => (kind === 'received' ? 'دریافتی' : 'پرداختی');

export type ReportFilterValues = { bank: string | null; start: string | null; end: string | null };

export function reportFilters(v: ReportFilterValues): ChequeReportFilters {
  const t = (s: string | null) => (s && s.trim() !== '' ? s : null);
  return { bank_name: t(v.bank), start_date: t(v.start), end_date: t(v.end) };
}

const amountOf = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** The two figures: received cheques and all the others. */
export function reportFigures(stats: ChequeReportStats | null): { received: number; issued: number } {
  let received = 0;
  let issued = 0;
  for (const row of stats?.status_stats ?? []) {
    if (row.kind === 'received') received += amountOf(row.total);
    else issued += amountOf(row.total);
  }
  return { received, issued };
}

export type Slice = { name: string; value: number };

/** One slice per kind and status with money in it. */
export function statusSlices(stats: ChequeReportStats | null): Slice[] {
  return (stats?.status_stats ?? [])
    .filter((r) => amountOf(r.total) > 0)
    .map((r) => ({ name: `${reportKindLabel(r.kind)} — ${reportStatusLabel(r.status)}`, value: amountOf(r.total) }));
}

export type MonthlySeries = { months: string[]; series: { name: string; values: number[] }[] };

/**
 * Months in order (oldest first) with one series per kind label; rows without
 * a month or with nothing in them are dropped, and a kind missing in a month
 * counts 0 there.
 */
export function monthlySeries(stats: ChequeReportStats | null): MonthlySeries {
  const rows = (stats?.monthly_stats ?? []).filter((r) => r.month && amountOf(r.total) !== 0);
  const months = [...new Set(rows.map((r) => r.month))].sort();
  const names = [...new Set(rows.map((r) => reportKindLabel(r.kind)))];
  const series = names.map((name) => ({
    name,
    values: months.map((m) =>
      rows.filter((r) => r.month === m && reportKindLabel(r.kind) === name).reduce((s, r) => s + amountOf(r.total), 0),
    ),
  }));
  return { months, series };
}

export type DetailRow = { key: string; kind: string; status: string; count: number; total: number };

export function detailRows(stats: ChequeReportStats | null): DetailRow[] {
  return (stats?.status_stats ?? []).map((r) => ({
    key: `${r.kind}:${r.status}`,
    kind: reportKindLabel(r.kind),
    status: reportStatusLabel(r.status),
    count: r.count,
    total: amountOf(r.total),
  }));
}

const latinGrouped = (n: number) => n.toLocaleString('en-US', { maximumFractionDigits: 2 });

const SHEET_COLUMNS: SheetDefinition['columns'] = [
  { header: 'نوع', align: 'center' },
  { header: 'شماره چک', align: 'left' },
  { header: 'بانک' },
  { header: 'شعبه' },
  { header: 'مبلغ', type: 'money' },
  { header: 'تاریخ صدور', type: 'date' },
  { header: 'سررسید', type: 'date' },
  { header: 'طرف حساب' },
  { header: 'وضعیت', align: 'center' },
  { header: 'بابت', wrap: true },
  { header: 'صیادی', align: 'left' },
];

/** The workbook's one sheet of cheques, with a totals row when there are any. */
export function exportSheet(rows: readonly ChequeExportRow[]): SheetDefinition {
  const lines = rows.map((r) => [
    reportKindLabel(r.kind),
    r.cheque_number,
    r.bank_name,
    r.branch_name ?? '',
    amountOf(r.amount),
    r.issue_date ? toJalali(r.issue_date) : '',
    r.due_date ? toJalali(r.due_date) : '',
    r.party_name,
    reportStatusLabel(r.status),
    r.description ?? '',
    r.sayadi_number ?? '',
  ]);
  const sum = lines.reduce((s, l) => s + (l[4] as number), 0);
  return {
    name: 'چک‌ها',
    title: `گزارش چک‌ها — ${latinGrouped(rows.length)} فقره، جمع ${latinGrouped(sum)}`,
    titleTone: 'info',
    columns: SHEET_COLUMNS,
    rows: lines,
    totals: rows.length > 0 ? [null, null, null, 'جمع', sum, null, null, null, null, null, null] : null,
    emptyText: 'چکی برای نمایش وجود ندارد',
  };
}

export const exportFileName = (stamp: string) => `cheques-report-${stamp}.xlsx`;

export function importSummaryText(s: ChequeImportSummary): string {
  return `وارد شد: ${formatNumber(s.cheques_received)} دریافتی، ${formatNumber(s.cheques_issued)} پرداختی، ${formatNumber(s.books_imported)} دسته چک، ${formatNumber(s.templates_imported)} قالب`;
}
