import { describe, expect, it } from 'vitest';
import { nonJoinerFaults } from './nonJoiner';

// Every page source, as text, keyed by its path under web/src.
const SOURCES = import.meta.glob<string>('../../src/**/*.{ts,tsx}', { query: '?raw', import: 'default', eager: true });

describe('non-joiners in the page texts', () => {
  it.each([
    ['خارج میشوید؟', ['میشوید («می» before a verb)']],
    ['نمیتوانید', ['نمیتوانید («می» before a verb)']],
    ['این ردیف حذف می‌شود', []],
    ['میانگین فروش', []],
    ['حسابهای بانکی', ['حسابهای («های» suffix)']],
    ['حساب‌های بانکی و فاکتورهای باز', []],
    ['دادهها، پشتیبان', ['دادهها («ها» suffix)']],
    ['گم کردهاید', ['کردهاید («اید» after «ه»)']],
    ['مشاهدهگر', ['مشاهدهگر («گر» after «ه»)']],
    ['پیشفرض و پیشنهاد', ['پیشفرض («پیش» compound)']],
    ['بهطور خودکار، بهتر', ['بهطور («به» adverb)']],
    ['طرفحسابها', ['طرفحسابها («طرف‌حساب»)']],
    ['پرداختنشده، واردنشده، واردشده', ['پرداختنشده («نشده» compound)']],
    ['مغایرتگیری و پیگیری', ['مغایرتگیری («گیری» compound)']],
    ['ماندهی فاکتور، راهی، آگاهی و بدهی', ['ماندهی («ی» after «ه»)']],
    ['یکشنبه، سهشنبه، پنجشنبه', ['سهشنبه («شنبه» compound)', 'پنجشنبه («شنبه» compound)']],
  ])('%s', (text, faults) => expect(nonJoinerFaults(text)).toEqual(faults));

  it('finds none in web/src', () => {
    // the glob reached the sources (an empty scan would pass on anything)
    expect(Object.keys(SOURCES)).toContain('../../src/pages/settings/SettingsPage.tsx');
    const faults: string[] = [];
    for (const [file, text] of Object.entries(SOURCES)) {
      text.split('\n').forEach((line, i) => {
        if (/^\s*(\/\/|\*|\/\*)/.test(line)) return;
        for (const fault of nonJoinerFaults(line)) {
          faults.push(`${file.replace('../../src/', '')}:${i + 1} ${fault}`);
        }
      });
    }
    expect(faults).toEqual([]);
  });
});
