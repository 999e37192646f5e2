import ExcelJS from 'exceljs';
import { describe, expect, it, vi } from 'vitest';
import type { Product, ProductInput } from '../../src/services/products';
import {
  applyMarkup,
  bulkNewPrice,
  bulkPricePreview,
  codeTaken,
  computeInventoryValue,
  filterProducts,
  productPayload,
  validateProductInput,
} from '../../src/pages/products/productsLogic';
import {
  countImportDuplicates,
  importReport,
  matchHeader,
  parseItemType,
  parseNumberCell,
  prepareProductImportRows,
  readProductWorkbook,
  runProductImport,
  type ReadRow,
} from '../../src/pages/products/productImport';
import { normalizeCellText } from '../../src/output/workbookRead';
import { buildBarcodeLabelsHtml, labelName, labelSize } from '../../src/pages/products/productOutput';

function product(id: number, fields: Partial<Product>): Product {
  return {
    id,
    code: String(id),
    name: `p${id}`,
    item_type: 'good',
    sale_price: 0,
    purchase_price: 0,
    initial_stock: 0,
    current_stock: 0,
    reorder_point: 0,
    total_in: 0,
    total_out: 0,
    total_profit: 0,
    created_at: '2024-01-01 10:00:00',
    ...fields,
  };
}

describe('product list rules', () => {
  const list = [
    product(1, { name: 'Bolt', code: 'A-10', current_stock: 5, purchase_price: 100 }),
    product(2, { name: 'مهره', code: '20', current_stock: 0, purchase_price: 50 }),
    product(3, { name: 'نصب', code: '30', item_type: 'service', current_stock: -4, purchase_price: 999 }),
    product(4, { name: 'واشر', code: '40', current_stock: -2, purchase_price: 70 }),
  ];
  it('filters by name or code and by stock; services pass every stock filter', () => {
    expect(filterProducts(list, ' bolt ', 'all').map((p) => p.id)).toEqual([1]);
    expect(filterProducts(list, 'a-1', 'all').map((p) => p.id)).toEqual([1]);
    expect(filterProducts(list, '', 'inStock').map((p) => p.id)).toEqual([1, 3]);
    expect(filterProducts(list, '', 'outOfStock').map((p) => p.id)).toEqual([2, 3, 4]);
  });
  it('the inventory value ignores negative stock and services', () => {
    expect(computeInventoryValue(list)).toEqual({ value: 500, count: 1 });
  });
  it.each([
    ['decrease 150% gives 0', 1000, { direction: 'decrease', mode: 'percent', value: 150 }, 0],
    ['+10% rounded to 1000', 123456, { direction: 'increase', mode: 'percent', value: 10, roundTo: 1000 }, 136000],
    ['fixed increase', 1000, { direction: 'increase', mode: 'fixed', value: 250 }, 1250],
    ['no value leaves it', 777, { direction: 'increase', mode: 'percent', value: null }, 777],
    ['whole number at the end', 333, { direction: 'increase', mode: 'percent', value: 10 }, 366],
  ] as const)('bulk price: %s', (_, old, form, expected) => {
    expect(bulkNewPrice(old, form)).toBe(expected);
  });
  it('the bulk preview shows the first five and only the chosen prices', () => {
    const many = Array.from({ length: 7 }, (_, i) => product(i + 1, { sale_price: 100, purchase_price: 50 }));
    const rows = bulkPricePreview(many, { field: 'purchase', direction: 'increase', mode: 'fixed', value: 10 });
    expect(rows).toHaveLength(5);
    expect(rows[0]).toEqual({ id: 1, name: 'p1', purchase: [50, 60] });
  });
  it('validates the form and builds the payload; a service carries no purchase price or stock', () => {
    expect(validateProductInput({ name: '  ', item_type: '', sale_price: null })).toEqual({
      name: 'نام الزامی است',
      item_type: 'نوع آیتم الزامی است',
      sale_price: 'قیمت فروش الزامی است',
    });
    expect(validateProductInput({ name: 'x', item_type: 'good', sale_price: -1 })).toEqual({
      sale_price: 'قیمت فروش نمی‌تواند منفی باشد',
    });
    const payload: ProductInput = productPayload(
      {
        name: ' نصب ',
        item_type: 'service',
        sale_price: 10.6,
        purchase_price: 5,
        initial_stock: 3,
        reorder_point: 2,
        unit: ' ',
        note: '',
      },
      'S1',
    );
    expect(payload).toEqual({
      code: 'S1',
      name: 'نصب',
      item_type: 'service',
      category: null,
      unit: null,
      sale_price: 11,
      purchase_price: 0,
      initial_stock: 0,
      reorder_point: 0,
      note: null,
    });
  });
  it('markup and duplicate codes', () => {
    expect(applyMarkup(125000, 20, 'percent')).toEqual({ price: 150000 });
    expect(applyMarkup(100, 50.4, 'fixed')).toEqual({ price: 150 });
    expect(applyMarkup(0, 20, 'percent')).toEqual({ warning: 'ابتدا قیمت خرید را وارد کنید' });
    expect(applyMarkup(10, 0, 'percent')).toEqual({ warning: 'مقدار افزوده را وارد کنید' });
    expect(codeTaken(list, ' a-10 ')).toBe(true);
    expect(codeTaken(list, 'A-10', 1)).toBe(false);
  });
});

describe('reading products from a workbook', () => {
  it.each([
    ['\uFEFFكد\u200F  كالا', 'کد کالا'],
    ['نوع（کالا/خدمات）', 'نوع(کالا/خدمات)'],
    ['می\u200Cشود', 'میشود'],
  ])('normalises %j', (raw, clean) => expect(normalizeCellText(raw)).toBe(clean));

  it.each([
    ['کد کالا', 'code'],
    ['قیمت خرید (تومان)', 'purchase_price'],
    ['قیمت فروش واحد', 'sale_price'],
    ['تعداد', 'initial_stock'],
    ['نوع(کالا/خدمات)', 'item_type'],
    ['توضیحات', null],
  ])('header %j is %s', (title, field) => expect(matchHeader(title)).toBe(field));

  it('numbers and item types', () => {
    expect(['۱۲٬۵۰۰', '12,500', ' 7.5 kg', '', 'abc', 42].map(parseNumberCell)).toEqual([
      12500,
      12500,
      7.5,
      null,
      null,
      42,
    ]);
    expect(['كالا', 'خدمات فنی', 'Service', '', 'محصول'].map(parseItemType)).toEqual([
      'good',
      'service',
      'service',
      'good',
      null,
    ]);
  });

  async function workbook(rows: unknown[][]): Promise<Uint8Array> {
    const wb = new ExcelJS.Workbook();
    wb.addWorksheet('notes').addRow(['just a note']);
    const ws = wb.addWorksheet('products');
    rows.forEach((r) => ws.addRow(r));
    return new Uint8Array((await wb.xlsx.writeBuffer()) as ArrayBuffer);
  }

  it('finds the title row below a heading, keeps sheet row numbers and reports each bad row', async () => {
    const bytes = await workbook([
      ['فهرست کالا'],
      [],
      ['نوع محصول', 'نام', 'واحد', 'قیمت خرید', 'قیمت فروش', 'موجودی'],
      ['کالا', 'پیچ', 'عدد', '۱۲٬۵۰۰', 15000, 10],
      ['خدمات', 'نصب', 'ساعت', 5000, 20000, 3],
      ['محصول', 'چیز', '', '', 1, ''],
      ['کالا', '', 'عدد', 1, 1, 1],
    ]);
    const read = await readProductWorkbook(bytes);
    expect(read.error).toBeNull();
    expect(read.rows.map((r) => r.row)).toEqual([4, 5, 6, 7]);
    const { prepared, failures } = prepareProductImportRows(read.rows);
    expect(prepared.map((p) => [p.name, p.item_type, p.purchase_price, p.initial_stock])).toEqual([
      ['پیچ', 'good', 12500, 10],
      ['نصب', 'service', 0, 0],
    ]);
    expect(failures).toEqual([
      { row: 6, message: 'نوع محصول نامعتبر: «محصول». فقط «کالا» یا «خدمات» مجاز است' },
      { row: 7, message: 'شرح کالا/خدمات خالی است' },
    ]);
  });

  it('a sheet without recognisable titles says which titles it read', async () => {
    const read = await readProductWorkbook(
      await workbook([
        ['الف', 'ب'],
        ['1', '2'],
      ]),
    );
    expect(read.rows).toEqual([]);
    expect(read.error).toBe(
      'سرستون‌های خوانده‌شده: «الف، ب». ستون‌های مورد انتظار: نوع محصول، نام، واحد، قیمت خرید، قیمت فروش، موجودی. ردیف اول باید همین عنوان‌ها باشد.',
    );
    expect((await readProductWorkbook(12)).error).toBe('فرمت بایت فایل نامعتبر است');
    // bytes that are no workbook get the Persian text, not the reader's own English message
    expect((await readProductWorkbook(Array.from('not a workbook', (c) => c.charCodeAt(0)))).error).toBe(
      'خواندن فایل اکسل ناموفق بود',
    );
  });

  const row = (n: number, fields: Partial<ReadRow>): ReadRow => ({
    row: n,
    code: null,
    name: null,
    unit: null,
    purchase_price: null,
    sale_price: null,
    initial_stock: null,
    item_type: null,
    ...fields,
  });

  it('duplicates: codes always, names by choice, against the list and earlier rows', () => {
    const { prepared } = prepareProductImportRows([
      row(2, { code: 'A1', name: 'پیچ' }),
      row(3, { code: 'a1 ', name: 'مهره' }),
      row(4, { name: 'پیچ' }),
      row(5, { name: 'Existing' }),
    ]);
    const current = [{ code: 'Z', name: 'existing' }];
    expect(countImportDuplicates(prepared, current, true)).toEqual({ codeDuplicates: 1, nameDuplicates: 2 });
    expect(countImportDuplicates(prepared, current, false)).toEqual({ codeDuplicates: 1, nameDuplicates: 0 });
  });

  it('the run adds valid rows, generates codes, skips what it must and goes on after a refusal', async () => {
    const { prepared, failures } = prepareProductImportRows([
      row(2, { name: 'a', code: 'C1' }),
      row(3, { name: 'b' }),
      row(4, { name: 'c', code: 'c1' }),
      row(5, { name: 'refused' }),
      row(6, { name: '' }),
    ]);
    const added: ProductInput[] = [];
    const starts: (string | null | undefined)[] = [];
    const deps = {
      products: [],
      codeMode: 'auto' as const,
      generateCode: async (start?: string | null) => {
        starts.push(start);
        return `G${starts.length}`;
      },
      addProduct: async (p: ProductInput) => {
        if (p.name === 'refused') throw new Error('کد تکراری است');
        added.push(p);
        return added.length;
      },
    };
    const { counts, failures: addFailures } = await runProductImport(prepared, failures.length, true, deps);
    expect(added.map((p) => [p.code, p.name])).toEqual([
      ['C1', 'a'],
      ['G1', 'b'],
    ]);
    expect(starts).toEqual([null, null]); // the list got a product before the first generated code
    expect(counts).toEqual({ added: 2, names: 0, codes: 1, noCode: 0, invalid: 1, addFailed: 1 });
    expect(addFailures).toEqual([{ row: 5, message: 'کد تکراری است' }]);
    expect(importReport(counts).text).toBe(
      '2 آیتم اضافه شد — 1 کد تکراری رد شد — 1 ردیف نامعتبر — 1 ردیف دارای خطای ثبت',
    );

    const manual = await runProductImport(prepareProductImportRows([row(2, { name: 'x' })]).prepared, 0, true, {
      ...deps,
      codeMode: 'manual',
    });
    expect(manual.counts.noCode).toBe(1);
    expect(importReport(manual.counts)).toEqual({
      text: 'هیچ آیتم جدیدی اضافه نشد — 1 بدون کد (حالت دستی)',
      warning: true,
    });
  });

  it('the first generated code of an empty list starts at 1', async () => {
    const starts: (string | null | undefined)[] = [];
    await runProductImport(prepareProductImportRows([row(2, { name: 'x' }), row(3, { name: 'y' })]).prepared, 0, true, {
      products: [],
      codeMode: 'auto',
      generateCode: async (s) => (starts.push(s), `G${starts.length}`),
      addProduct: async () => 1,
    });
    expect(starts).toEqual(['1', null]);
  });
});

describe('barcode labels', () => {
  it.each([
    [10, 0, { w: 15, h: 25 }],
    [undefined, undefined, { w: 40, h: 25 }],
    [50.4, 5, { w: 50, h: 10 }],
  ])('size %s × %s', (w, h, size) => expect(labelSize(w, h)).toEqual(size));

  it('a name is cut for the label width', () => {
    const name = 'ن'.repeat(60);
    expect(labelName(name, 40)).toBe(name);
    expect(labelName(name, 20)).toBe(`${'ن'.repeat(26)}…`);
  });

  it('prints each product as many times as its count, with a barcode of its code', () => {
    // jsdom draws no text; the barcode library only measures the printed code with it
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
      font: '',
      measureText: (t: string) => ({ width: t.length * 8 }),
    } as unknown as CanvasRenderingContext2D);
    const html = buildBarcodeLabelsHtml([
      { code: 'P-1', name: 'none', quantity: 0 },
      { code: 'P-2', name: '<b>دو</b>', sale_price: 12000, quantity: 2 },
    ]);
    const doc = new DOMParser().parseFromString(html, 'text/html');
    expect(doc.querySelectorAll('.label')).toHaveLength(2);
    expect(doc.querySelectorAll('.label svg')).toHaveLength(2);
    expect(doc.querySelector('.name')?.textContent).toBe('<b>دو</b>'); // escaped, not markup
    expect(doc.documentElement.getAttribute('data-print-layout')).toBe('a4_portrait');
    const printer = buildBarcodeLabelsHtml([{ code: 'P', name: 'x', quantity: 1 }], {
      columnLayout: true,
      labelWidthMm: 50,
      labelHeightMm: 30,
      showPrice: false,
    });
    expect(printer).toContain('@page { size: 50mm 30mm; margin: 0; }');
    expect(printer).not.toContain('class="price"');
  });
});
