import { describe, expect, it } from 'vitest';
import { escapeHtml } from '../../src/formatting/escapeHtml';
import { helpUrl } from '../../src/components/help';
import {
  documentItemsTitle,
  documentKindLabel,
  documentTypeLabel,
  expenseStatusLabel,
  installmentStatusColor,
  installmentStatusLabel,
  paymentMethodLabel,
  roleLabel,
} from '../../src/formatting/labels';
import {
  layoutForDocumentKind,
  layoutFromHtml,
  mmToPx,
  normalizeHexColor,
  pageCss,
  printLayoutAttributes,
  printLayoutFor,
  printLayoutKey,
  receiptLayout,
  tintColor,
} from '../../src/formatting/printLayouts';

describe('print layouts', () => {
  it.each([
    ['A5', 'land', 'a5_landscape'],
    ['', '', 'a4_portrait'],
    [' a4_landscape ', 'portrait', 'a4_landscape'],
    ['receipt_58mm', '', 'receipt_58mm'],
    ['a5', 'portrait', 'a5_portrait'],
    ['legal', 'L', 'a4_landscape'],
    ['a4', 'horizontal', 'a4_landscape'],
    ['A4', 'a5_landscape', 'a4_landscape'],
  ])('printLayoutKey(%j, %j) = %s', (size, orientation, key) => {
    expect(printLayoutKey(size, orientation)).toBe(key);
  });

  it.each([
    [58, 70, 58],
    [80, 0, 72],
    [80, 25, 30],
    [58, undefined, 48],
    [80, 71.26, 71.3],
    ['58', '40', 40],
  ])('receipt paper %j printable %j has content width %d', (paper, printable, width) => {
    const layout = receiptLayout(paper, printable);
    expect(layout.contentWidthMm).toBe(width);
    expect(layout.isReceipt).toBe(true);
  });

  it('reads the layout back from a printable document', () => {
    const a5 = printLayoutFor('a5_landscape');
    const html = `<!DOCTYPE html><html dir="rtl" ${printLayoutAttributes(a5)}><body></body></html>`;
    expect(layoutFromHtml(html)).toEqual(a5);
    expect(layoutFromHtml('<html data-print-width-mm="100" data-print-height-mm="50">')).toMatchObject({
      widthMm: 100,
      heightMm: 50,
      contentWidthMm: 80,
      orientation: 'landscape',
    });
    expect(
      layoutFromHtml('<html data-print-width-mm="100" data-print-height-mm="50" data-print-layout="nope">').key,
    ).toBe('a4_portrait');
    expect(layoutFromHtml('<html><body>no attributes</body></html>').key).toBe('a4_portrait');
    expect(printLayoutFor('unknown').key).toBe('a4_portrait');
  });

  it('page rules, sizes and document kinds', () => {
    expect(pageCss(printLayoutFor('a4_landscape'))).toBe('@page { size: A4 landscape; margin: 0; }');
    expect(pageCss(printLayoutFor('receipt_80mm'))).toBe('@page { size: 80mm auto; margin: 0; }');
    expect(mmToPx(210)).toBe(794);
    expect(layoutForDocumentKind('official', {}).key).toBe('a4_landscape');
    expect(layoutForDocumentKind('official', { officialLayout: 'a5_portrait' }).key).toBe('a5_portrait');
    expect(layoutForDocumentKind('unofficial', null).key).toBe('a4_portrait');
  });

  it.each([
    ['#ABCDEF', '#ABCDEF'],
    ['#abc', '#aabbcc'],
    ['red', '#1a5fb4'],
    [null, '#1a5fb4'],
  ])('normalizeHexColor(%j) = %s', (input, output) => {
    expect(normalizeHexColor(input)).toBe(output);
  });

  it('tints toward white, or a given target, with the amount held within 0 and 1', () => {
    expect(tintColor('#000000', 0.5)).toBe('#808080');
    expect(tintColor('#1a5fb4', 0)).toBe('#1a5fb4');
    expect(tintColor('#1a5fb4', 2)).toBe('#ffffff');
    expect(tintColor('#ffffff', 1, 0)).toBe('#000000');
  });
});

describe('labels and helpers', () => {
  it.each([
    [documentTypeLabel('return_sale'), 'برگشت از فروش'],
    [documentTypeLabel('mystery'), 'فروش'],
    [documentKindLabel('purchase', 'proforma'), 'پیش‌فاکتور خرید'],
    [documentKindLabel('other', 'invoice'), 'فاکتور فروش'],
    [documentItemsTitle('invoice'), 'فاکتور فروش کالا | خدمات'],
    [expenseStatusLabel(''), 'پرداخت شده'],
    [expenseStatusLabel('odd'), 'odd'],
    [paymentMethodLabel(null), 'نقد'],
    [paymentMethodLabel('transfer'), 'واریز بانکی'],
    [installmentStatusLabel('partial', true), 'معوق'],
    [installmentStatusLabel('paid', true), 'پرداخت شده'],
    [installmentStatusLabel('', false), 'پرداخت‌نشده'],
    [installmentStatusColor('unpaid', true), 'red'],
    [roleLabel('viewer'), 'مشاهده‌گر'],
    [roleLabel('auditor'), 'auditor'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('escapes text for element content and either kind of attribute quote', () => {
    expect(escapeHtml(`<a href="x" title='y'>&</a>`)).toBe(
      '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;',
    );
    expect(escapeHtml(null)).toBe('');
  });

  it('builds help addresses from slugs', () => {
    expect(helpUrl('/orvandimax-products/')).toMatch(/\/orvandimax-products\/$/);
    expect(helpUrl('')).toMatch(/\/category\/orvandimax\/$/);
  });
});
