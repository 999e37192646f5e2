import { describe, expect, it } from 'vitest';
import { nonJoinerFaults } from './nonJoiner';

// The native side's texts that are only shown (health checks, toasts, report
// labels) are spelled as the page's are. Its error texts and the labels it
// stores or matches keep the exact words the page, the peers and the native
// tests compare; the words they keep are listed here by file, so that a new
// shown text in those files is still checked.
const KEPT: Record<string, string[]> = {
  'commands/accounts/account_ledger_delete.h': ['نمیشود'],
  'commands/accounts/accounts.h': ['نمیتوانند', 'حسابها'],
  'commands/auth/auth.h': ['نمیتوان', 'نمیتوانید', 'میتواند'],
  'commands/contacts/contact_ledger.h': ['طرفحساب', 'گرفتهشده', 'دادهشده'],
  'commands/contacts/contacts.h': ['نمیتوان'],
  'commands/data/currency.cpp': ['نمیشود'],
  'commands/documents/document_payments.h': ['پیشفاکتور'],
  'commands/documents/documents.h': ['نمیتواند', 'پیشپرداخت', 'شمارهی', 'شمارهگذاری'],
  'commands/documents/installments.h': ['پیشپرداخت', 'نمیتواند', 'پرداختشده', 'ثبتشده', 'پیشفاکتور', 'نمیشود'],
  'commands/import/import_run.cpp': ['دادههای', 'نمیشوند', 'پیشفاکتور'],
  'commands/inventory/cost_layers.h': ['خریداریشده'],
  'commands/inventory/products.h': ['میشود'],
  'commands/ledger/payment_settlement.h': ['پیشپرداخت'],
  'commands/money/cheque_books.h': ['چکهای'],
  'commands/money/cheques.h': [
    'باطلشده',
    'نمیتوان',
    'طرفحساب',
    'تسویهی',
    'برگهی',
    'چکهای',
    'انتخابشده',
    'نمیخواند',
    'نمیشود',
    'میآمد',
  ],
  'commands/money/contact_money.h': [
    'طرفحساب',
    'ماندهی',
    'نمیشود',
    'نسخههای',
    'تسویهی',
    'پرداختهای',
    'بودهاند',
    'میکند',
  ],
  'commands/money/manual_debts.h': ['نمیتواند', 'تسویهشده', 'نمیتوان'],
  'commands/repairs/repair_steps.cpp': ['کوچکشدهی'],
  'db/schema.cpp': ['پیشفرض'],
  'import/detection.h': ['پشتیبانینشده'],
  'server/limiter.cpp': ['تلاشهای'],
};

// Every native source, as text, keyed by its path under src.
const SOURCES = import.meta.glob<string>('../../../src/**/*.{cpp,h}', {
  query: '?raw',
  import: 'default',
  eager: true,
});

/** The string literals of one C++ line, comments left out. */
function literals(line: string): string[] {
  if (/^\s*(\/\/|\*|\/\*)/.test(line)) return [];
  return [...line.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map(([, text]) => text);
}

describe('non-joiners in the native texts', () => {
  it('finds none in the texts src shows', () => {
    const files = Object.keys(SOURCES).map((path) => path.replace('../../../src/', ''));
    // the glob reached the sources (an empty scan would pass on anything)
    expect(files).toContain('commands/reports/accounting_health.cpp');
    const faults: string[] = [];
    for (const [path, text] of Object.entries(SOURCES)) {
      const name = path.replace('../../../src/', '');
      const kept = new Set(KEPT[name] ?? []);
      text.split('\n').forEach((line, i) => {
        for (const literal of literals(line)) {
          for (const fault of nonJoinerFaults(literal)) {
            if (!kept.has(fault.split(' ')[0])) faults.push(`${name}:${i + 1} ${fault}`);
          }
        }
      });
    }
    expect(faults).toEqual([]);
  });
});
