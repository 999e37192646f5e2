import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import {
  accountStatusNotice,
  summarizeAccountStatus,
  type AccountSummary,
} from '../../src/pages/documents/print/accountStatus';
import {
  buildDocumentsWorkbook,
  documentsWorkbookSheets,
  readDocumentLines,
} from '../../src/widgets/documents/documentWorkbook';
import {
  compactSize,
  digitBoxes,
  invoiceFileName,
  invoiceTermsText,
  officialRowAmounts,
  renderInvoiceHtml,
  shareOut,
  type InvoiceDetail,
  type InvoiceOptions,
} from '../../src/pages/documents/print/invoiceTemplates';
import { outputSavedText } from '../../src/pages/documents/print/formOutput';

const fa = (n: number) => n.toLocaleString('fa-IR');
const assets = { fontFaces: '', logo: null, stamp: null, signature: null };
const branding = {
  seller_name: 'فروشگاه نمونه',
  seller_phone: '02155554444',
  seller_economic_number: '12345678901234',
  seller_registration: '987',
  invoice_footer: 'کالای فروخته شده پس گرفته نمی‌شود',
  invoice_footer_enabled: true,
  proforma_footer: 'اعتبار پیش‌فاکتور یک هفته است',
  proforma_footer_enabled: true,
};

function detail(patch: Partial<InvoiceDetail> = {}): InvoiceDetail {
  return {
    id: 7,
    invoice_number: 'S-1001',
    date: '2026-03-21',
    document_type: 'sale',
    invoice_kind: 'invoice',
    payment_type: 'cash',
    contact_name: 'مشتری نمونه',
    contact_id: 3,
    subtotal: 1_000_000,
    tax_enabled: true,
    tax_value: 100_000,
    discount_enabled: false,
    discount_value: 0,
    payable_amount: 1_100_000,
    adjustment_scope: 'invoice',
    currency_label: 'تومان',
    currency_precision: 0,
    items: [
      {
        product_name: 'لامپ',
        product_code: 'L1',
        product_unit: 'عدد',
        quantity: 6,
        unit_price: 100_000,
        line_total: 600_000,
      },
      {
        product_name: 'کابل',
        product_code: 'K2',
        product_unit: null,
        quantity: 4,
        unit_price: 100_000,
        line_total: 400_000,
        note: 'سفید',
      },
    ],
    ...patch,
  };
}

const render = (d: InvoiceDetail, options: InvoiceOptions = {}, b: Record<string, unknown> = branding) =>
  renderInvoiceHtml(d, b, options, assets);
const page = (html: string) => new DOMParser().parseFromString(html, 'text/html');
const texts = (doc: Document, selector: string) =>
  [...doc.querySelectorAll(selector)].map((e) => (e.textContent ?? '').trim());

describe('the documents workbook', () => {
  const documents = [
    {
      id: 1,
      invoice_number: 'S-1',
      document_type: 'sale',
      type: 'sale',
      invoice_kind: 'invoice',
      contact_name: 'الف',
      description: 'شرح',
      date: '2026-03-21',
      payable_amount: 1000,
      paid_amount: 1200,
      payment_status: 'paid',
    },
    {
      id: 2,
      invoice_number: '',
      document_type: 'sale',
      type: 'sale',
      invoice_kind: 'proforma',
      contact_name: 'ب',
      description: null,
      date: '2026-03-22',
      payable_amount: 500,
      paid_amount: 0,
      payment_status: 'unpaid',
    },
    {
      id: 3,
      invoice_number: 'P-1',
      document_type: '',
      type: 'purchase',
      invoice_kind: 'invoice',
      contact_name: 'ج',
      description: '',
      date: '2026-03-23',
      payable_amount: 800,
      paid_amount: 300,
      payment_status: 'partial',
    },
  ];
  const lines = {
    1: [
      {
        product_code: 'A',
        product_name: 'لامپ',
        item_type: 'good',
        product_unit: 'عدد',
        quantity: 1.5,
        unit_price: 333,
        line_total: 500,
        discount_value: 50,
        tax_value: 41,
        note: 'یادداشت',
      },
      {
        product_code: 'B',
        product_name: 'نصب',
        item_type: 'service',
        product_unit: null,
        quantity: 2,
        unit_price: 250,
        line_total: Number.NaN,
        discount_value: 600,
        tax_value: 0,
        note: null,
      },
    ],
    3: [
      {
        product_code: 'C',
        product_name: 'کابل',
        item_type: 'good',
        product_unit: 'متر',
        quantity: 3,
        unit_price: 100,
        line_total: 300,
        discount_value: 0,
        tax_value: 27,
      },
    ],
  };

  it('writes one row a document and one a line, with the figures and totals the sheets add up', () => {
    const [docs, items] = documentsWorkbookSheets(documents, lines);
    expect(docs.title).toBe('فاکتورها — 3 سند');
    expect(docs.rows.map((r) => Object.values(r as Record<string, unknown>))).toEqual([
      ['S-1', 'فروش', 'فاکتور', 'الف', 'شرح', '۱۴۰۵/۰۱/۰۱', 1000, 1200, 0, 'تسویه‌شده'],
      ['۲', 'فروش', 'پیش‌فاکتور', 'ب', '', '۱۴۰۵/۰۱/۰۲', 500, 0, 500, ''],
      ['P-1', 'خرید', 'فاکتور', 'ج', '', '۱۴۰۵/۰۱/۰۳', 800, 300, 500, 'پرداخت جزئی'],
    ]);
    // Sales and purchases are totalled apart, each row named by its type.
    expect(docs.totalsRows).toEqual([
      { description: 'جمع فروش', payable: 1500, paid: 1200, remaining: 500 },
      { description: 'جمع خرید', payable: 800, paid: 300, remaining: 500 },
    ]);

    expect(items.title).toBe('ریز اقلام فاکتورها — 3 ردیف');
    const pick = (r: unknown) => {
      const x = r as Record<string, unknown>;
      return [x.number, x.row, x.itemType, x.unit, x.total, x.final];
    };
    // A line without a stored total is priced from quantity × unit price; the final amount never goes below 0.
    expect(items.rows.map(pick)).toEqual([
      ['S-1', 1, 'کالا', 'عدد', 500, 491],
      ['S-1', 2, 'خدمات', '', 500, 0],
      ['P-1', 1, 'کالا', 'متر', 300, 327],
    ]);
    expect(items.totalsRows).toEqual([
      { name: 'جمع فروش', total: 1000, discount: 650, tax: 41, final: 491 },
      { name: 'جمع خرید', total: 300, discount: 0, tax: 27, final: 327 },
    ]);
    // One type alone keeps the plain word.
    expect(documentsWorkbookSheets(documents.slice(0, 2), lines)[0].totalsRows).toEqual([
      { description: 'جمع', payable: 1500, paid: 1200, remaining: 500 },
    ]);
  });

  it('reads back as two right-to-left sheets with their empty texts when there is nothing to show', async () => {
    const bytes = await buildDocumentsWorkbook([], new Map());
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load(bytes.buffer as ArrayBuffer);
    expect(wb.worksheets.map((w) => w.name)).toEqual(['فاکتورها', 'ریز فاکتورها']);
    expect(wb.worksheets[0].getCell('A1').value).toBe('فاکتورها — 0 سند');
    expect(wb.worksheets[0].getCell('A3').value).toBe('فاکتوری برای نمایش وجود ندارد');
    expect(wb.worksheets[1].getCell('A3').value).toBe('ریز فاکتوری برای نمایش وجود ندارد');
    expect(wb.worksheets[1].views[0].rightToLeft).toBe(true);
  });

  it('reads the lines of every document, at most eight at a time, and counts the reads that failed', async () => {
    const docs = Array.from({ length: 20 }, (_, i) => ({ id: i + 1 }));
    let running = 0;
    let most = 0;
    const { itemsById, failed } = await readDocumentLines(docs, async (id) => {
      running += 1;
      most = Math.max(most, running);
      await new Promise((r) => setTimeout(r, (id * 7) % 5));
      running -= 1;
      if (id % 6 === 0) throw new Error('گم شد');
      if (id === 7) return null;
      return {
        items: [
          {
            product_code: String(id),
            product_name: 'x',
            item_type: 'good',
            quantity: 1,
            unit_price: id,
            line_total: id,
            discount_value: 0,
            tax_value: 0,
          },
        ],
      };
    });
    expect(most).toBeLessThanOrEqual(8);
    expect(failed).toBe(4); // 6, 12, 18 threw; 7 had no detail
    expect([...itemsById.keys()].sort((a, b) => a - b)).toEqual(
      docs.map((d) => d.id).filter((id) => id % 6 !== 0 && id !== 7),
    );
  });
});

describe('the invoice templates', () => {
  it('share an invoice-level tax over the rows by their part of the subtotal, adding up exactly', () => {
    expect(officialRowAmounts(detail()).map((r) => [r.total, r.tax, r.final])).toEqual([
      [600_000, 60_000, 660_000],
      [400_000, 40_000, 440_000],
    ]);
    const cases: [number, number[], number[]][] = [
      [100, [1, 1, 1], [34, 33, 33]],
      [10, [0, 5, 5], [0, 5, 5]],
      [7, [0, 0], [0, 0]],
      [-100, [1, 1, 1], [-34, -33, -33]],
      [1, [3, 1], [1, 0]],
    ];
    for (const [total, weights, shares] of cases) {
      expect(shareOut(total, weights), `${total} over ${weights}`).toEqual(shares);
      expect(shares.reduce((s, v) => s + v, 0)).toBe(weights.some((w) => w > 0) ? total : 0);
    }
    // row-level adjustments are the rows' own
    const line = detail({
      adjustment_scope: 'line',
      items: [{ product_name: 'x', quantity: 1, unit_price: 100, line_total: 100, discount_value: 10.4, tax_value: 9 }],
    });
    expect(officialRowAmounts(line)).toEqual([{ total: 100, discount: 10, tax: 9, final: 99 }]);
  });

  it('print the official layout with the shared row taxes, digit boxes and the amount in words', () => {
    const doc = page(render(detail(), { templateType: 'official', showProductCode: true }));
    expect(doc.documentElement.getAttribute('data-print-layout')).toBe('a4_landscape');
    expect(doc.querySelector('.official-title')?.textContent).toBe('صورتحساب فروش کالا و خدمات');
    expect(doc.title).toBe('صورتحساب رسمی S-1001');
    const cells = (i: number) => texts(doc, `table.items tbody:not(.totals) tr:nth-child(${i}) td`);
    expect(cells(1)).toEqual(['۱', 'L1', 'لامپ', '۶', 'عدد', fa(100_000), fa(600_000), '۰', fa(60_000), fa(660_000)]);
    expect(cells(2)[4]).toBe('—');
    expect(cells(2)[8]).toBe(fa(40_000));
    expect(texts(doc, '.words-row td')[0]).toBe('مبلغ قابل پرداخت به حروف: یک میلیون و صد هزار تومان');
    // seller boxes: 14 for the economic number, a 3-digit registration number fills 3 of 6
    const sellerBoxes = doc.querySelectorAll('.party-box')[0].querySelectorAll('.digit-boxes');
    expect([...sellerBoxes].map((b) => b.children.length)).toEqual([14, 11, 6, 10]);
    expect(texts(sellerBoxes[2] as unknown as Document, '.digit-box')).toEqual(['۹', '۸', '۷', '', '', '']);
    expect(texts(doc, '.footer-block .notes')[0]).toBe('کالای فروخته شده پس گرفته نمی‌شودنحوه پرداخت: نقدی');
    const proforma = page(
      render(detail({ invoice_kind: 'proforma', payment_type: 'credit' }), { templateType: 'official' }),
    );
    expect(proforma.querySelector('.official-title')?.textContent).toBe('پیش‌فاکتور فروش کالا و خدمات');
    expect(texts(proforma, '.footer-block .notes')[0]).toBe('اعتبار پیش‌فاکتور یک هفته استنحوه پرداخت: غیرنقدی');
  });

  it('put the digits of a number into its boxes, cut to the box count, whatever digits it was written in', () => {
    const cases: [string, number, string[]][] = [
      ['123456789012345678', 14, '12345678901234'.split('')],
      ['۰۲۱-٥٥', 6, ['0', '2', '1', '5', '5', '']],
      ['', 3, ['', '', '']],
    ];
    for (const [text, n, digits] of cases) {
      const boxes = texts(page(digitBoxes(text, n)), '.digit-box');
      expect(boxes, text).toEqual(digits.map((d) => (d ? fa(Number(d)) : '')));
    }
  });

  it('print the unofficial layout with the parties, the totals and the amount in words', () => {
    const doc = page(
      render(detail(), {
        printSettings: { unofficialLayout: 'a5_landscape', printLineItemNotes: true, themeColor: '#aa0000' },
      }),
    );
    expect(doc.documentElement.getAttribute('data-print-layout')).toBe('a5_landscape');
    expect(doc.querySelector('.invoice-page')?.className).toBe('invoice-page is-a5 is-a5-landscape');
    expect(doc.querySelector('.invoice-title')?.textContent).toBe('فاکتور فروش کالا | خدمات');
    expect(texts(doc, '.party-label')).toEqual(['فروشنده', 'خریدار']);
    expect(texts(doc, '.party-content')[0]).toContain('فروشگاه نمونه');
    expect(texts(doc, '.party-content')[0]).toContain(`کد اقتصادی: 12345678901234`);
    expect(texts(doc, 'table.totals td.value')).toEqual([fa(1_000_000), fa(100_000), '۰', fa(1_100_000)]);
    expect(texts(doc, '.amount-words')[0]).toBe('مبلغ به حروف : یک میلیون و صد هزار تومان');
    expect(texts(doc, '.row-note')).toEqual(['یادداشت: سفید']);
    // a row without a unit shows a dash here and "عدد" on the receipt
    expect(texts(doc, 'table.items tbody tr:nth-child(2) td')[2]).toBe('—');
    expect(doc.querySelector('style')?.textContent).toContain('border: 1.5px solid #aa0000');
    expect(texts(doc, '.print-page-footer')).toEqual(['نرم افزار OrvandiMax']);
  });

  it('print a purchase with the counterparty as the seller and the business as the buyer', () => {
    for (const document_type of ['purchase', 'return_purchase']) {
      const doc = page(render(detail({ document_type }), {}));
      const [seller, buyer] = texts(doc, '.party-content');
      expect(seller, document_type).toContain('مشتری نمونه');
      expect(buyer, document_type).toContain('فروشگاه نمونه');
    }
  });

  it('print the receipt at its roll width, with the default unit and without an empty logo block', () => {
    const doc = page(
      render(
        detail(),
        { templateType: 'receipt', printSettings: { receiptWidthMm: 58, receiptPrintableWidthMm: 0 } },
        {},
      ),
    );
    expect(doc.documentElement.getAttribute('data-print-width-mm')).toBe('58');
    expect(doc.querySelector('.receipt-logo')).toBeNull();
    expect(texts(doc, 'table.receipt-items tbody tr:nth-child(2) td')).toEqual(['کابل', '۴', 'عدد', fa(400_000)]);
    expect(texts(doc, '.receipt-words')[0]).toBe('مبلغ کل به حروف: یک میلیون و صد هزار (تومان)');
    expect(texts(doc, '.payable-value')).toEqual([fa(1_100_000)]);
    expect(texts(doc, '.receipt-buyer')).toEqual(['خریدار: مشتری نمونه']);
    const named = page(render(detail(), { templateType: 'receipt' }));
    expect(texts(named, '.receipt-logo .brand-fallback')).toEqual(['فروشگاه نمونه']);
  });

  it('escape every text that comes from data', () => {
    const hostile = '<img src=x onerror="alert(1)">\'';
    for (const templateType of ['unofficial', 'official', 'receipt']) {
      const html = render(
        detail({
          contact_name: hostile,
          description: hostile,
          items: [{ product_name: hostile, quantity: 1, unit_price: 1, line_total: 1 }],
        }),
        { templateType },
      );
      expect(html, templateType).not.toContain('<img src=x');
      expect(page(html).querySelectorAll('img').length, templateType).toBe(0);
    }
  });

  it('choose the terms text: the description, else the footer of the kind unless it is switched off', () => {
    const cases: [Partial<InvoiceDetail>, Record<string, unknown>, string][] = [
      [{ description: '  شرح خاص ' }, branding, 'شرح خاص'],
      [{ description: '' }, branding, 'کالای فروخته شده پس گرفته نمی‌شود'],
      [{ invoice_kind: 'proforma' }, branding, 'اعتبار پیش‌فاکتور یک هفته است'],
      [{ invoice_kind: 'proforma' }, { ...branding, proforma_footer_enabled: false }, ''],
      [{ invoice_kind: 'proforma', description: 'شرح' }, { ...branding, proforma_footer_enabled: false }, 'شرح'],
      [{}, { ...branding, invoice_footer_enabled: 'false' }, ''],
    ];
    for (const [patch, b, text] of cases)
      expect(invoiceTermsText({ invoice_kind: 'invoice', ...patch }, b), JSON.stringify(patch)).toBe(text);
  });

  it('size the A5 layout halfway to its compact measures', () => {
    expect([compactSize(10, 4), compactSize(10, 6), compactSize(12, 6), compactSize(7, 4), compactSize(5, 4)]).toEqual([
      7, 8, 9, 6, 5,
    ]);
  });

  it('name the PDF after the invoice number, made safe for a file name', () => {
    expect(invoiceFileName({ id: 12, invoice_number: ' S/12 ' })).toBe('invoice-S-12.pdf');
    expect(invoiceFileName({ id: 12, invoice_number: '' })).toBe('invoice-۱۲.pdf');
  });
});

describe('the account status under an invoice', () => {
  const money = (n: number) => fa(n);
  const summary = (patch: Partial<AccountSummary>): AccountSummary => ({
    balance: 0,
    received_pending_checks: 0,
    received_pending_check_count: 0,
    issued_pending_checks: 0,
    issued_pending_check_count: 0,
    remaining_installments: 0,
    remaining_installment_count: 0,
    ...patch,
  });
  const text = (html: string) => page(html).body.textContent ?? '';

  it('says the balance once with its currency, and in the summary mode the open cheques and installments', () => {
    const cases: [string, Parameters<typeof accountStatusNotice>[0], Partial<AccountSummary>, string | null, string][] =
      [
        ['debtor', 'balance', { balance: 1500 }, 'علی', `علی با احتساب این فاکتور مبلغ ${fa(1500)} تومان بدهکار است`],
        [
          'creditor',
          'balance',
          { balance: -200 },
          '',
          `طرف‌حساب با احتساب این فاکتور مبلغ ${fa(200)} تومان طلبکار است`,
        ],
        ['settled summary', 'summary', { balance: 0 }, 'علی', 'حساب علی با احتساب این فاکتور تسویه است'],
        [
          'summary',
          'summary',
          { balance: 10, received_pending_checks: 300, remaining_installments: 40 },
          'علی',
          `علی با احتساب این فاکتور مبلغ ${fa(10)} تومان بدهکار استچک‌های دریافتی در جریان: ${fa(300)} توماناقساط باقیمانده: ${fa(40)} تومان`,
        ],
        ['none', 'none', { balance: 10 }, 'علی', ''],
      ];
    for (const [name, mode, s, party, expected] of cases)
      expect(text(accountStatusNotice(mode, summary(s), money, 'تومان', party)), name).toBe(expected);
    expect(accountStatusNotice('balance', null, money, 'تومان', 'x')).toBe('');
  });

  it('sums only the pending received cheques, the issued cheques still out and the installments left', () => {
    const rows = [
      { source: 'cheque_received', cheque_kind: 'received', cheque_status: 'pending', amount: 100 },
      { source: 'cheque_received', cheque_kind: 'received', cheque_status: 'cashed', amount: 999 },
      { source: 'cheque_issued', cheque_kind: 'issued', cheque_status: 'issued', amount: 50 },
      { source: 'cheque_issued', cheque_kind: 'issued', cheque_status: 'delivered', amount: 25 },
      { source: 'cheque_issued', cheque_kind: 'issued', cheque_status: 'cleared', amount: 999 },
      { source: 'installment', remaining_amount: 70, amount: 100 },
      { source: 'installment', remaining_amount: 0, amount: 100 },
      { source: 'document', amount: 5000 },
    ];
    expect(summarizeAccountStatus({ net_balance: -30 }, rows as never)).toEqual({
      balance: -30,
      received_pending_checks: 100,
      received_pending_check_count: 1,
      issued_pending_checks: 75,
      issued_pending_check_count: 2,
      remaining_installments: 70,
      remaining_installment_count: 1,
    });
    expect(summarizeAccountStatus(null, null).balance).toBe(0);
  });
});

describe('the texts after a save with an output', () => {
  it.each([
    ['print', 'فاکتور', false, false, 'فاکتور ثبت شد؛ فرم چاپ باز شد'],
    ['print', 'پیش‌فاکتور', true, false, 'پیش‌فاکتور ذخیره شد؛ فرم چاپ باز شد'],
    ['receipt', 'فاکتور', false, false, 'فاکتور ثبت و روی فیش پرینتر چاپ شد'],
    ['pdf', 'فاکتور', true, false, 'فاکتور ذخیره و PDF ذخیره شد'],
    ['pdf', 'فاکتور', false, true, 'ذخیره PDF لغو شد؛ فاکتور ثبت شد'],
  ] as const)('%s %s edit=%s cancelled=%s', (kind, label, editing, cancelled, text) => {
    expect(outputSavedText(kind, label, editing, cancelled)).toBe(text);
  });
});
