import { afterEach, describe, expect, it } from 'vitest';
import {
  allGroupsToggleLabel,
  cleanChecks,
  findingChecks,
  fullExportSavedText,
  healthBox,
  healthCountsText,
  healthLinkPath,
  moreItemsText,
  restoredHealthLine,
  restoreHealthLine,
  severityMeta,
} from '../../src/pages/settings/dataToolsLogic';
import type { HealthReport } from '../../src/services/reports';
import { installFakeHost, removeFakeHost } from './fakeHost';

const report = (errors: number, warnings: number, checks: HealthReport['checks'] = []): HealthReport => ({
  checked_at: '2024-03-20 14:05:00',
  errors,
  warnings,
  checks,
});

describe('the health report as the panel and the restore dialog show it', () => {
  it.each([
    [0, 0, '', 'success', 'مشکلی پیدا نشد', 'بررسی سلامت حساب‌ها: مشکلی پیدا نشد.'],
    [
      2,
      1,
      '2 خطا و 1 هشدار',
      'error',
      '2 خطا و 1 هشدار پیدا شد',
      'بررسی سلامت حساب‌ها: 2 خطا و 1 هشدار پیدا شد؛ جزئیات در تنظیمات › داده‌ها › سلامت حساب‌ها.',
    ],
    [
      3,
      0,
      '3 خطا',
      'error',
      '3 خطا پیدا شد',
      'بررسی سلامت حساب‌ها: 3 خطا پیدا شد؛ جزئیات در تنظیمات › داده‌ها › سلامت حساب‌ها.',
    ],
    [
      0,
      4,
      '4 هشدار',
      'warning',
      '4 هشدار پیدا شد',
      'بررسی سلامت حساب‌ها: 4 هشدار پیدا شد؛ جزئیات در تنظیمات › داده‌ها › سلامت حساب‌ها.',
    ],
  ])('%i errors and %i warnings', (errors, warnings, counts, type, title, line) => {
    const r = report(errors, warnings);
    expect(healthCountsText(r)).toBe(counts);
    expect(healthBox(r)).toMatchObject({ type, title });
    expect(restoreHealthLine(r)).toBe(line);
  });

  it('reads the check time with its space as the date-time separator', () => {
    const box = healthBox(report(1, 0));
    expect(box.description).toBe('بررسی شده در ۱۴۰۳/۰۱/۰۱، ۱۴:۰۵:۰۰ — قبل از اصلاح دستی از داده‌ها پشتیبان بگیرید.');
    expect(healthBox(report(0, 0)).description).not.toContain('—');
  });

  it('splits the checks into findings and clean ones', () => {
    const base = { group: 'g', title: 't', hint: '', severity: 'error', items: [] };
    const r = report(1, 0, [
      { ...base, key: 'a', count: 2 },
      { ...base, key: 'b', count: 0 },
      { ...base, key: 'c', count: 1 },
    ]);
    expect(findingChecks(r).map((c) => c.key)).toEqual(['a', 'c']);
    expect(cleanChecks(r).map((c) => c.key)).toEqual(['b']);
  });

  it.each([
    [30, 20, 'و 10 مورد دیگر'],
    [3, 3, null],
    [1, 0, 'و 1 مورد دیگر'],
  ])('a check counting %i with %i items', (count, listed, text) => {
    expect(moreItemsText({ count, items: Array.from({ length: listed }, () => ({ label: '', detail: '' })) })).toBe(
      text,
    );
  });

  it.each([
    [{ kind: 'document', id: 7 }, '/documents/detail/7'],
    [{ kind: 'contact', id: 3 }, '/contacts/3/ledger'],
    [{ kind: 'product', id: 9 }, '/products/edit/9'],
    [{ kind: 'account', id: 2 }, '/accounts'],
    [{ kind: 'cheque', id: 2 }, null],
    [null, null],
  ])('a finding linked to %j opens %s', (link, path) => {
    expect(healthLinkPath(link)).toBe(path);
  });

  it.each([
    ['error', 'red', 'خطا'],
    ['warning', 'orange', 'هشدار'],
    ['info', 'blue', 'اطلاع'],
    ['critical', 'blue', 'اطلاع'],
  ])('severity %s', (severity, color, label) => {
    expect(severityMeta(severity)).toMatchObject({ color, label });
  });
});

describe('the full export controls', () => {
  it('offers to clear the ticks only when every group is ticked', () => {
    expect(allGroupsToggleLabel(['a', 'b'], ['a', 'b'])).toBe('برداشتن همه');
    expect(allGroupsToggleLabel(['a'], ['a', 'b'])).toBe('انتخاب همه');
    expect(allGroupsToggleLabel([], ['a', 'b'])).toBe('انتخاب همه');
  });

  it('reports the counts with Latin digits and comma grouping', () => {
    expect(fullExportSavedText(38, 1234567)).toBe('خروجی کامل ذخیره شد — 38 شیت و 1,234,567 ردیف');
  });
});

describe("the restore dialog's health line", () => {
  afterEach(() => removeFakeHost());

  it('runs the check once and leaves the line out when the check fails', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      return report(0, 2);
    });
    expect(await restoredHealthLine()).toBe(
      'بررسی سلامت حساب‌ها: 2 هشدار پیدا شد؛ جزئیات در تنظیمات › داده‌ها › سلامت حساب‌ها.',
    );
    expect(calls).toEqual(['check_accounting_health']);
    installFakeHost(() => {
      throw new Error('پایگاه داده در دسترس نیست');
    });
    expect(await restoredHealthLine()).toBeNull();
  });
});
