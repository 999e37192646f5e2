// Reading products out of a spreadsheet a user prepared by hand or exported
// from another program: the sheet and its title row are found by matching
// Persian column titles, text and digits are cleaned, and every row is
// checked with the row number the user sees in the spreadsheet.
import type { Product } from '../../services/products';
import { toLatinDigits } from '../../formatting/digits';
import {
  normalizeCellText,
  readWorkbookGrids,
  toBytes,
  WORKBOOK_UNREADABLE,
  type Cell,
} from '../../output/workbookRead';
import { validateProductInput } from './productsLogic';

export type ImportField = 'code' | 'name' | 'unit' | 'purchase_price' | 'sale_price' | 'initial_stock' | 'item_type';

export const PRODUCT_HEADER_ALIASES: ReadonlyArray<[ImportField, readonly string[]]> = [
  ['code', ['کد', 'کد کالا', 'کد محصول', 'شماره']],
  ['name', ['شرح کالا', 'شرح', 'نام کالا', 'نام', 'مشخصات']],
  ['unit', ['واحد']],
  ['purchase_price', ['قیمت خرید']],
  ['sale_price', ['قیمت فروش', 'قیمت', 'فی', 'مبلغ']],
  ['initial_stock', ['موجودی', 'موجودی اولیه', 'موجودی فعلی', 'تعداد', 'استوک']],
  ['item_type', ['نوع', 'نوع کالا', 'نوع آیتم', 'نوع محصول', 'نوع (کالا/خدمات)', 'نوع(کالا/خدمات)']],
];

export const IMPORT_TEXTS = {
  badBytes: 'فرمت بایت فایل نامعتبر است',
  noSheets: 'هیچ برگای در فایل یافت نشد',
  noData: 'هیچ داده‌ای در فایل اکسل یافت نشد',
  expected:
    'ستون‌های مورد انتظار: نوع محصول، نام، واحد، قیمت خرید، قیمت فروش، موجودی. ردیف اول باید همین عنوان‌ها باشد.',
  nameEmpty: 'شرح کالا/خدمات خالی است',
  saleNegative: 'قیمت فروش نمی‌تواند منفی باشد',
  purchaseNegative: 'قیمت خرید نمی‌تواند منفی باشد',
  stockNegative: 'موجودی نمی‌تواند منفی باشد',
  invalid: 'داده نامعتبر',
} as const;

export const badTypeText = (type: string) => `نوع محصول نامعتبر: «${type}». فقط «کالا» یا «خدمات» مجاز است`;

const NORMALIZED_ALIASES = PRODUCT_HEADER_ALIASES.flatMap(([field, aliases]) =>
  aliases.map((alias) => ({ field, alias: normalizeCellText(alias) })),
);

/**
 * The field a column title stands for: an exact alias first; otherwise the
 * longest alias that the title begins or ends with, so that "قیمت فروش واحد"
 * is a sale price and not the unit.
 */
export function matchHeader(title: unknown): ImportField | null {
  const t = normalizeCellText(title);
  if (!t) return null;
  const exact = NORMALIZED_ALIASES.find((a) => a.alias === t);
  if (exact) return exact.field;
  let best: { field: ImportField; alias: string } | null = null;
  for (const a of NORMALIZED_ALIASES) {
    if ((t.startsWith(a.alias) || t.endsWith(a.alias)) && (!best || a.alias.length > best.alias.length)) best = a;
  }
  return best?.field ?? null;
}

export function parseNumberCell(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  const text = toLatinDigits(String(value)).replace(/[,٬]/g, '').trim();
  if (!text) return null;
  const m = /^[-+]?(?:\d+(?:\.\d*)?|\.\d+)/.exec(text);
  return m ? Number(m[0]) : null;
}

export function parseItemType(value: unknown): 'good' | 'service' | null {
  const t = normalizeCellText(value).toLowerCase();
  if (!t) return 'good';
  if (t === 'service' || t === 'خدمات' || t === 'خدمت' || t.includes('خدم')) return 'service';
  if (t === 'کالا' || t === 'good' || t.includes('کال')) return 'good';
  return null;
}

export type ReadRow = {
  row: number; // the row of the sheet, as the spreadsheet program numbers it
  code: string | null;
  name: string | null;
  unit: string | null;
  purchase_price: number | null;
  sale_price: number | null;
  initial_stock: number | null;
  item_type: string | null;
};

function textOrNull(v: Cell): string | null {
  if (v === null || v === undefined) return null;
  const t = typeof v === 'number' ? String(v) : String(v).trim();
  return t === '' ? null : t;
}

function readSheet(grid: Cell[][]): { rows: ReadRow[] } {
  let headerIndex = 0;
  let bestMatches = 0;
  for (let i = 0; i < Math.min(25, grid.length); i += 1) {
    const matches = (grid[i] ?? []).filter((c) => matchHeader(c) !== null).length;
    if (matches > bestMatches) {
      bestMatches = matches;
      headerIndex = i;
    }
  }
  if (bestMatches < 2) headerIndex = 0;
  const header = (grid[headerIndex] ?? []).map((c) => matchHeader(c));
  const rows: ReadRow[] = [];
  for (let r = headerIndex + 1; r < grid.length; r += 1) {
    const cells = grid[r] ?? [];
    const read: ReadRow = {
      row: r + 1,
      code: null,
      name: null,
      unit: null,
      purchase_price: null,
      sale_price: null,
      initial_stock: null,
      item_type: null,
    };
    header.forEach((field, c) => {
      if (!field) return;
      const v = cells[c] ?? null;
      if (field === 'purchase_price' || field === 'sale_price' || field === 'initial_stock')
        read[field] = parseNumberCell(v);
      else read[field] = textOrNull(v);
    });
    const any =
      read.code ||
      read.name ||
      read.unit ||
      read.item_type ||
      read.purchase_price !== null ||
      read.sale_price !== null ||
      read.initial_stock !== null;
    if (any) rows.push(read);
  }
  return { rows };
}

/** The rows of the best sheet, or the text that says why there are none. */
export async function readProductWorkbook(input: unknown): Promise<{ rows: ReadRow[]; error: string | null }> {
  const bytes = toBytes(input);
  if (!bytes) return { rows: [], error: IMPORT_TEXTS.badBytes };
  const grids = await readWorkbookGrids(bytes);
  if (!grids) return { rows: [], error: WORKBOOK_UNREADABLE };
  if (grids.length === 0) return { rows: [], error: IMPORT_TEXTS.noSheets };
  let best: ReturnType<typeof readSheet> | null = null;
  let anyData = false;
  let titles: string[] = [];
  let mostFilled = 0;
  for (const grid of grids) {
    // The titles to show when nothing is recognised: those of the fullest sheet.
    const filled = grid.filter((r) => r.some((c) => c !== null && c !== undefined && c !== '')).length;
    if (filled > mostFilled) {
      mostFilled = filled;
      titles = (grid[0] ?? []).map((c) => normalizeCellText(c)).filter((t) => t !== '');
      anyData = true;
    }
    const read = readSheet(grid);
    if (!best || read.rows.length > best.rows.length) best = read;
  }
  if (!best || best.rows.length === 0) {
    if (!anyData) return { rows: [], error: IMPORT_TEXTS.noData };
    const head = titles.length > 0 ? `سرستون‌های خوانده‌شده: «${titles.join('، ')}». ` : '';
    return { rows: [], error: head + IMPORT_TEXTS.expected };
  }
  return { rows: best.rows, error: null };
}

export type PreparedProduct = {
  row: number;
  code: string | null;
  name: string;
  item_type: 'good' | 'service';
  unit: string | null;
  sale_price: number;
  purchase_price: number;
  initial_stock: number;
};
export type ImportFailure = { row: number; message: string };

export function prepareProductImportRows(rows: readonly ReadRow[]): {
  prepared: PreparedProduct[];
  failures: ImportFailure[];
} {
  const prepared: PreparedProduct[] = [];
  const failures: ImportFailure[] = [];
  for (const r of rows) {
    const fail = (message: string) => failures.push({ row: r.row, message });
    const name = (r.name ?? '').trim();
    if (!name) {
      fail(IMPORT_TEXTS.nameEmpty);
      continue;
    }
    const type = parseItemType(r.item_type);
    if (!type) {
      fail(badTypeText(r.item_type ?? ''));
      continue;
    }
    const sale = Math.round(r.sale_price ?? 0);
    if (sale < 0) {
      fail(IMPORT_TEXTS.saleNegative);
      continue;
    }
    let purchase = 0;
    let stock = 0;
    if (type === 'good') {
      purchase = Math.round(r.purchase_price ?? 0);
      if (purchase < 0) {
        fail(IMPORT_TEXTS.purchaseNegative);
        continue;
      }
      stock = r.initial_stock ?? 0;
      if (stock < 0) {
        fail(IMPORT_TEXTS.stockNegative);
        continue;
      }
    }
    const messages = Object.values(validateProductInput({ name, item_type: type, sale_price: sale }));
    if (messages.length > 0) {
      fail(messages[0] || IMPORT_TEXTS.invalid);
      continue;
    }
    const code = (r.code ?? '').trim();
    prepared.push({
      row: r.row,
      code: code || null,
      name,
      item_type: type,
      unit: r.unit,
      sale_price: sale,
      purchase_price: purchase,
      initial_stock: stock,
    });
  }
  return { prepared, failures };
}

export const nameKey = (name: unknown) =>
  String(name ?? '')
    .replace(/\u200C/g, '')
    .replace(/\s+/g, ' ')
    .trim()
    .toLowerCase();
export const codeKey = (code: unknown) =>
  String(code ?? '')
    .trim()
    .toLowerCase();

export type DuplicateKind = 'code' | 'name' | null;

/**
 * Walks the prepared rows in order and says which are duplicates of the
 * current products or of an earlier row; every row's keys count as seen for
 * the rows after it, skipped or not.
 */
export function classifyDuplicates(
  prepared: readonly PreparedProduct[],
  products: readonly Pick<Product, 'name' | 'code'>[],
  skipDuplicateNames: boolean,
): DuplicateKind[] {
  const codes = new Set(products.map((p) => codeKey(p.code)).filter((k) => k !== ''));
  const names = new Set(products.map((p) => nameKey(p.name)));
  return prepared.map((p) => {
    const c = codeKey(p.code);
    const n = nameKey(p.name);
    let kind: DuplicateKind = null;
    if (c && codes.has(c)) kind = 'code';
    else if (skipDuplicateNames && names.has(n)) kind = 'name';
    if (c) codes.add(c);
    names.add(n);
    return kind;
  });
}

export function countImportDuplicates(
  prepared: readonly PreparedProduct[],
  products: readonly Pick<Product, 'name' | 'code'>[],
  skipDuplicateNames: boolean,
): { nameDuplicates: number; codeDuplicates: number } {
  const kinds = classifyDuplicates(prepared, products, skipDuplicateNames);
  return {
    codeDuplicates: kinds.filter((k) => k === 'code').length,
    nameDuplicates: kinds.filter((k) => k === 'name').length,
  };
}

export type ImportCounts = {
  added: number;
  names: number;
  codes: number;
  noCode: number;
  invalid: number;
  addFailed: number;
};

/** The report after an import, and whether it is a warning (nothing was added). */
export function importReport(c: ImportCounts): { text: string; warning: boolean } {
  const parts: string[] = [];
  if (c.added > 0) parts.push(`${c.added} آیتم اضافه شد`);
  if (c.names > 0) parts.push(`${c.names} نام تکراری رد شد`);
  if (c.codes > 0) parts.push(`${c.codes} کد تکراری رد شد`);
  if (c.noCode > 0) parts.push(`${c.noCode} بدون کد (حالت دستی)`);
  if (c.invalid > 0) parts.push(`${c.invalid} ردیف نامعتبر`);
  if (c.addFailed > 0) parts.push(`${c.addFailed} ردیف دارای خطای ثبت`);
  if (c.added > 0) return { text: parts.join(' — '), warning: false };
  if (parts.length > 0) return { text: `هیچ آیتم جدیدی اضافه نشد — ${parts.join(' — ')}`, warning: true };
  return {
    text: 'هیچ آیتم جدیدی اضافه نشد. سرستون‌ها را بررسی کنید یا گزینهٔ «رد کردن تکراری» را خاموش کنید.',
    warning: true,
  };
}

export type ImportDeps = {
  products: readonly Pick<Product, 'name' | 'code'>[];
  codeMode: 'auto' | 'manual';
  generateCode: (startCode?: string | null) => Promise<string>;
  addProduct: (p: import('../../services/products').ProductInput) => Promise<number>;
};

/**
 * Adds the prepared rows one by one. Duplicates and (in manual code mode)
 * rows without a code are counted and skipped; a failed add is recorded and
 * the run goes on.
 */
export async function runProductImport(
  prepared: readonly PreparedProduct[],
  invalid: number,
  skipDuplicateNames: boolean,
  deps: ImportDeps,
): Promise<{ counts: ImportCounts; failures: ImportFailure[] }> {
  const counts: ImportCounts = { added: 0, names: 0, codes: 0, noCode: 0, invalid, addFailed: 0 };
  const failures: ImportFailure[] = [];
  const kinds = classifyDuplicates(prepared, deps.products, skipDuplicateNames);
  let firstOfEmptyList = deps.products.length === 0;
  for (let i = 0; i < prepared.length; i += 1) {
    const p = prepared[i];
    if (kinds[i] === 'code') {
      counts.codes += 1;
      continue;
    }
    if (kinds[i] === 'name') {
      counts.names += 1;
      continue;
    }
    try {
      let code = p.code?.trim() ?? '';
      if (!code) {
        if (deps.codeMode === 'manual') {
          counts.noCode += 1;
          continue;
        }
        code = await deps.generateCode(firstOfEmptyList ? '1' : null);
      }
      await deps.addProduct({
        code,
        name: p.name,
        item_type: p.item_type || 'good',
        category: null,
        unit: p.unit ?? null,
        sale_price: p.sale_price ?? 0,
        purchase_price: p.item_type === 'service' ? 0 : (p.purchase_price ?? 0),
        initial_stock: p.item_type === 'service' ? 0 : (p.initial_stock ?? 0),
        reorder_point: 0,
      });
      firstOfEmptyList = false;
      counts.added += 1;
    } catch (error) {
      counts.addFailed += 1;
      failures.push({ row: p.row, message: (error instanceof Error ? error.message : String(error)) || 'خطای نامشخص' });
    }
  }
  return { counts, failures };
}
