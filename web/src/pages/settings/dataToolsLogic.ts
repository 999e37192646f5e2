// The rules of the data tools' accounting health panel, of the one-line
// summary the restore dialog carries and of the full export's controls, kept
// apart from the view so that they can be checked without rendering it.
import { toJalali } from '../../formatting/dates';
import { checkAccountingHealth, type HealthReport } from '../../services/reports';
import { isBuilt } from '../../transport/commandClient';

type Check = HealthReport['checks'][number];
type Link = NonNullable<Check['items'][number]['link']>;

export type SeverityMeta = { key: 'error' | 'warning' | 'info'; color: string; label: string };

const SEVERITIES: Record<SeverityMeta['key'], SeverityMeta> = {
  error: { key: 'error', color: 'red', label: 'خطا' },
  warning: { key: 'warning', color: 'orange', label: 'هشدار' },
  info: { key: 'info', color: 'blue', label: 'اطلاع' },
};

/** An unknown severity is shown as information. */
export function severityMeta(severity: unknown): SeverityMeta {
  return severity === 'error' || severity === 'warning' ? SEVERITIES[severity] : SEVERITIES.info;
}

/** "2 خطا و 1 هشدار", either part left out when its count is 0. */
export function healthCountsText(report: Pick<HealthReport, 'errors' | 'warnings'>): string {
  const parts: string[] = [];
  if (report.errors > 0) parts.push(`${report.errors} خطا`);
  if (report.warnings > 0) parts.push(`${report.warnings} هشدار`);
  return parts.join(' و ');
}

/**
 * The check time, local as the report writes it ("YYYY-MM-DD HH:MM:SS", whose
 * space separates date and time), as «۱۴۰۵/۰۹/۲۷، ۱:۵۴:۴۷»: a padded month and
 * day and the Persian comma, where the platform's own writes «۱۴۰۵/۹/۲۷, …».
 */
export function healthCheckTime(checkedAt: string): string {
  return toJalali(String(checkedAt ?? '').replace(' ', 'T'), 'jYYYY/jMM/jDD، H:mm:ss') || '-';
}

export type HealthBox = { type: 'success' | 'error' | 'warning'; title: string; description: string };

export function healthBox(report: HealthReport): HealthBox {
  const time = healthCheckTime(report.checked_at);
  if (report.errors <= 0 && report.warnings <= 0)
    return { type: 'success', title: 'مشکلی پیدا نشد', description: `بررسی شده در ${time}` };
  return {
    type: report.errors > 0 ? 'error' : 'warning',
    title: `${healthCountsText(report)} پیدا شد`,
    description: `بررسی شده در ${time} — قبل از اصلاح دستی از داده‌ها پشتیبان بگیرید.`,
  };
}

/** Checks with findings, in the report's order. */
export const findingChecks = (report: HealthReport): Check[] => report.checks.filter((c) => c.count > 0);

/** Checks that found nothing. */
export const cleanChecks = (report: HealthReport): Check[] => report.checks.filter((c) => c.count === 0);

/** "و 10 مورد دیگر" when the check counted more than it lists; null otherwise. */
export function moreItemsText(check: Pick<Check, 'count' | 'items'>): string | null {
  const more = check.count - (check.items?.length ?? 0);
  return more > 0 ? `و ${more} مورد دیگر` : null;
}

/** The screen that shows a finding's record; null for a kind the page does not know. */
export function healthLinkPath(link: Link | null | undefined): string | null {
  if (!link) return null;
  const id = encodeURIComponent(String(link.id));
  switch (link.kind) {
    case 'document':
      return `/documents/detail/${id}`;
    case 'contact':
      return `/contacts/${id}/ledger`;
    case 'product':
      return `/products/edit/${id}`;
    case 'account':
      return '/accounts';
    default:
      return null;
  }
}

/** The restore dialog's line about the restored file's health. */
export function restoreHealthLine(report: HealthReport): string {
  if (report.errors <= 0 && report.warnings <= 0) return 'بررسی سلامت حساب‌ها: مشکلی پیدا نشد.';
  return `بررسی سلامت حساب‌ها: ${healthCountsText(report)} پیدا شد؛ جزئیات در تنظیمات › داده‌ها › سلامت حساب‌ها.`;
}

/** The restored file's health in one line; a failed check leaves the line out. */
export async function restoredHealthLine(): Promise<string | null> {
  if (!isBuilt('check_accounting_health')) return null;
  try {
    return restoreHealthLine(await checkAccountingHealth());
  } catch {
    return null;
  }
}

/** The toggle offers to clear the ticks once every group is ticked. */
export const allGroupsToggleLabel = (chosen: readonly string[], all: readonly string[]): string =>
  all.every((k) => chosen.includes(k)) ? 'برداشتن همه' : 'انتخاب همه';

export const fullExportFileName = (stamp: string) => `orvandimax-full-export-${stamp}.xlsx`;

export function fullExportSavedText(sheetCount: number, rowCount: number): string {
  const n = (v: number) => v.toLocaleString('en-US');
  return `خروجی کامل ذخیره شد — ${n(sheetCount)} شیت و ${n(rowCount)} ردیف`;
}
