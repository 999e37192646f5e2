// Rules of the import panel: how a preview, the progress and a report read.
import { toPersianDigits } from '../../formatting/digits';

const KIND_LABELS: Record<string, string> = {
  orvandi_max_sqlite_db: 'پایگاه داده OrvandiMax (.db)',
  qx_invoice_sql_v1: 'پشتیبان Quenlix — قالب قدیمی',
  qx_invoice_sql_v2: 'پشتیبان Quenlix - قالب کامل',
  unknown: 'نامشخص',
};

export function sourceKindLabel(kind: string): string {
  return KIND_LABELS[kind] ?? kind;
}

export function fileSizeText(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes)) return '—';
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

/** What a replacing import removes before it brings the file's rows in. */
export const REPLACED = [
  'کالاها و خدمات، گردش موجودی و لایه‌های قیمت تمام‌شده',
  'اشخاص با برچسب‌ها، بدهی‌ها و طلب‌های دستی و سوابق ارتباط با مشتری آن‌ها',
  'فاکتورها با اقلام، پرداخت‌ها، فروش‌های اقساطی و اقساط',
  'دریافت‌ها و پرداخت‌های دستی و تسویه‌های آن‌ها',
  'چک‌هایی که به شخص، فاکتور یا پرداختی از این داده‌ها بسته‌اند',
  'درآمدها، هزینه‌ها و دسته‌های آن‌ها',
  'گردش حساب‌های بانکی و صندوق که از این داده‌ها آمده است (موجودی حساب‌ها از گردش باقی‌مانده محاسبه می‌شود)',
];

export type TableLine = { table: string; label: string; taken: number; refused: number };

/** Taken and refused rows per table in the order of `labels`, tables with neither left out. */
export function reportLines(
  imported: Record<string, number>,
  refused: Record<string, number> | undefined,
  labels: Record<string, string>,
): TableLine[] {
  const names = new Set([...Object.keys(labels), ...Object.keys(imported), ...Object.keys(refused ?? {})]);
  return [...names]
    .map((table) => ({
      table,
      label: labels[table] ?? table,
      taken: imported[table] ?? 0,
      refused: refused?.[table] ?? 0,
    }))
    .filter((l) => l.taken > 0 || l.refused > 0);
}

export const TABLE_LABELS: Record<string, string> = {
  products: 'کالا و خدمات',
  customers: 'مشتریان',
  invoices: 'فاکتورها',
  invoice_items: 'اقلام فاکتور',
  invoice_payments: 'پرداخت‌های فاکتور',
  installment_sales: 'فروش اقساطی',
  installments: 'اقساط',
  manual_payments: 'پرداخت‌های دستی',
  expense_categories: 'دسته هزینه',
  income_categories: 'دسته درآمد',
  expenses: 'هزینه‌ها',
  incomes: 'درآمدها',
  product_kardex: 'کاردکس',
};

const STAGE_LABELS: Record<string, string> = {
  reading: 'خواندن فایل',
  checking: 'بررسی فایل',
  writing: 'نوشتن در پایگاه داده',
};

export type ProgressLine = { label: string; percent: number };

/** The stage of a running import and the share of it done, in whole percents; none while nothing runs. */
export function progressLine(p: { running: boolean; stage: string; done: number; total: number }): ProgressLine | null {
  if (!p.running) return null;
  const percent = p.total > 0 ? Math.min(100, Math.floor((p.done * 100) / p.total)) : 0;
  return { label: `${STAGE_LABELS[p.stage] ?? p.stage}: ${toPersianDigits(String(percent))}٪`, percent };
}
