import { describe, expect, it } from 'vitest';
import { mixedTextHtml, mixedTextPieces } from '../../src/formatting/mixedText';
import { dashIfEmpty, normalizePhone, toLatinDigits, toPersianDigits, truncateText } from '../../src/formatting/digits';
import { formatMillions, formatMoney, formatNumber, persianDecimalInput } from '../../src/formatting/numberFormat';

describe('digits', () => {
  it.each([
    [1234567890, '۱۲۳۴۵۶۷۸۹۰'],
    ['INV-0042/ب', 'INV-۰۰۴۲/ب'],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('toPersianDigits(%j) = %j', (value, expected) => {
    expect(toPersianDigits(value)).toBe(expected);
  });

  it('converts back and forth position by position, leaving other characters', () => {
    const mixed = 'کد ۱۲ و 34 - ۵6';
    expect(toLatinDigits(mixed)).toBe('کد 12 و 34 - 56');
    expect(toPersianDigits(toLatinDigits(mixed))).toBe('کد ۱۲ و ۳۴ - ۵۶');
    expect(toLatinDigits(null)).toBe('');
  });

  it.each([
    ['912 345 6789', '09123456789'],
    ['+98-912-345-6789', '989123456789'],
    ['۰۹۱۲۳۴۵۶۷۸۹', '09123456789'],
    ['  بدون شماره  ', 'بدون شماره'],
    ['', ''],
  ])('normalizePhone(%j) = %j', (text, expected) => {
    expect(normalizePhone(text)).toBe(expected);
  });

  it('truncates and dashes', () => {
    expect(truncateText('abcdef', 3)).toBe('abc...');
    expect(truncateText('abc', 3)).toBe('abc');
    expect(truncateText('x'.repeat(51))).toBe(`${'x'.repeat(50)}...`);
    expect(truncateText(null)).toBe('');
    expect(dashIfEmpty('')).toBe('—');
    expect(dashIfEmpty(null)).toBe('—');
    expect(dashIfEmpty(0)).toBe('۰');
    expect(dashIfEmpty('A-12')).toBe('A-۱۲');
  });
});

describe('number and money formats', () => {
  it.each([
    [2468.5, undefined, '۲٬۴۶۸٫۵'],
    [2468, undefined, '۲٬۴۶۸'],
    [1234567.891, undefined, '۱٬۲۳۴٬۵۶۷٫۸۹'],
    [5.0000000001, undefined, '۵'],
    [3.14159, 3, '۳٫۱۴۲'],
    [3.1, 3, '۳٫۱'],
    [-1500, undefined, '−۱٬۵۰۰'],
    ['42', undefined, '۴۲'],
    [null, undefined, '-'],
    ['abc', undefined, '-'],
    [Number.NaN, undefined, '-'],
  ])('formatNumber(%j, %j) = %j', (value, decimals, expected) => {
    // The Persian format writes U+066C between thousands and U+066B before decimals.
    expect(formatNumber(value, decimals).replace('\u200e', '')).toBe(expected);
  });

  it('uses the Arabic separators exactly', () => {
    expect([...formatNumber(2468.5)].map((c) => c.codePointAt(0)!.toString(16))).toEqual([
      '6f2',
      '66c',
      '6f4',
      '6f6',
      '6f8',
      '66b',
      '6f5',
    ]);
  });

  it.each([
    [1500, 'ریال', 2, '۱٬۵۰۰٫۰۰ ریال'],
    [1500.456, 'ریال', 2, '۱٬۵۰۰٫۴۶ ریال'],
    [1500.6, undefined, 0, '۱٬۵۰۱ تومان'],
    [1500, '', 0, '۱٬۵۰۰'],
    [1500, 'تومان', 3, '۱٬۵۰۰ تومان'],
    [null, 'تومان', 0, '—'],
    ['x', 'تومان', 0, '—'],
  ])('formatMoney(%j, %j, %j) = %j', (value, label, precision, expected) => {
    expect(formatMoney(value, label, precision)).toBe(expected);
  });

  it.each([
    [2_500_000, '۲٫۵m'],
    [25_000_000, '۲۵m'],
    [2_000_000, '۲m'],
    [0, '۰m'],
    [-3_250_000, '−۳٫۳m'],
    ['nope', '—'],
  ])('formatMillions(%j) = %j', (value, expected) => {
    expect(formatMillions(value).replace('\u200e', '')).toBe(expected);
  });
});

describe('a decimal input', () => {
  it.each([
    ['a quantity of two places', 3, 2, '3٫00'],
    ['a typed fraction', '2.5', 2, '2٫50'],
    ['a whole number without places', 12, 0, '12'],
    ['nothing', undefined, 2, ''],
  ])('shows %s with the Persian separator', (_n, value, places, shown) => {
    expect(persianDecimalInput(places).formatter(value)).toBe(shown);
  });

  it('leaves what the user is typing as typed', () => {
    expect(persianDecimalInput(2).formatter('3', { userTyping: true, input: '3.' })).toBe('3.');
  });

  it.each([
    ['its own display', '3٫50', '3.5'],
    ['a typed point', '3.5', '3.5'],
    ['Persian digits', '۳٫۲۵', '3.25'],
    ['Arabic-Indic digits', '٣٫٢٥', '3.25'],
  ])('reads back %s', (_n, typed, value) => {
    expect(Number(persianDecimalInput(2).parser(typed))).toBe(Number(value));
  });
});

describe('technical runs inside a Persian line', () => {
  it.each([
    ['an invoice number before a colon', 'فاکتور INV-2: ثبت', ['فاکتور ', '[INV-2]', ': ثبت']],
    ['a phone with a dash', 'تلفن 021-88776655', ['تلفن ', '[021-88776655]']],
    ['a code and a path', 'کد t3-ui در /tmp/a.db', ['کد ', '[t3-ui]', ' در ', '[/tmp/a.db]']],
    ['a bare id stays with the line', 'دریافت #12', ['دریافت #12']],
    ['a marked invoice number keeps its mark', 'فروش فاکتور #F-77', ['فروش فاکتور ', '[#F-77]']],
    ['a marked code of letters', 'فاکتور #INV2 ثبت شد', ['فاکتور ', '[#INV2]', ' ثبت شد']],
    ['Persian digits are not technical', 'سند ۱۲-۳', ['سند ۱۲-۳']],
  ])('%s', (_n, text, want) => {
    expect(mixedTextPieces(text).map((p) => (p.ltr ? `[${p.text}]` : p.text))).toEqual(want);
  });

  it('prints the same runs as isolated HTML, the rest escaped', () => {
    expect(mixedTextHtml('فاکتور INV-2: <۱۰>')).toBe('فاکتور <bdi dir="ltr">INV-2</bdi>: &lt;۱۰&gt;');
  });
});
