// The rules behind the product list and form, kept apart from the views so
// that they can be checked without rendering them.
import type { Product, ProductInput } from '../../services/products';
import { itemTypeLabel } from '../../formatting/labels';
import { toJalaliFromUtc } from '../../formatting/dates';
import type { SheetDefinition } from '../../output/excelStyle';

export const PRODUCT_TEXTS = {
  nameRequired: 'نام الزامی است',
  typeRequired: 'نوع آیتم الزامی است',
  saleRequired: 'قیمت فروش الزامی است',
  saleNegative: 'قیمت فروش نمی‌تواند منفی باشد',
  codeRequired: 'کد کالا الزامی است',
  codeTaken: 'این کد قبلاً برای کالای دیگری ثبت شده است',
  startCodeRequired: 'کد شروع اولین آیتم الزامی است',
  enterPurchaseFirst: 'ابتدا قیمت خرید را وارد کنید',
  enterMarkup: 'مقدار افزوده را وارد کنید',
  enterPriceChange: 'مقدار تغییر قیمت را وارد کنید',
} as const;

export type StockFilter = 'all' | 'inStock' | 'outOfStock';

export const isService = (p: { item_type?: string | null }) => p.item_type === 'service';

export function filterProducts(products: readonly Product[], search: string, stock: StockFilter): Product[] {
  const q = search.trim().toLowerCase();
  return products.filter((p) => {
    if (
      q &&
      !String(p.name ?? '')
        .toLowerCase()
        .includes(q) &&
      !String(p.code ?? '')
        .toLowerCase()
        .includes(q)
    )
      return false;
    if (stock === 'all' || isService(p)) return true;
    return stock === 'inStock' ? p.current_stock > 0 : p.current_stock <= 0;
  });
}

/** Goods in stock, and the purchase value of their stock (negative stock counts as none). */
export function computeInventoryValue(products: readonly Product[]): { value: number; count: number } {
  let value = 0;
  let count = 0;
  for (const p of products) {
    if (isService(p)) continue;
    if (p.current_stock > 0) count += 1;
    value += Math.max(0, p.current_stock) * (p.purchase_price || 0);
  }
  return { value, count };
}

export type BulkPriceForm = {
  field: 'sale' | 'purchase' | 'both';
  direction: 'increase' | 'decrease';
  mode: 'percent' | 'fixed';
  value?: number | null;
  roundTo?: number | null;
};

export function bulkNewPrice(
  old: number,
  form: Pick<BulkPriceForm, 'direction' | 'mode' | 'value' | 'roundTo'>,
): number {
  const x = Number(old) || 0;
  const v = form.value;
  if (v === null || v === undefined || !Number.isFinite(v)) return x;
  const d = form.mode === 'percent' ? (x * v) / 100 : v;
  let y = form.direction === 'increase' ? Math.max(0, x + d) : Math.max(0, x - d);
  const r = form.roundTo ?? 0;
  if (r > 0) y = Math.round(y / r) * r;
  return Math.round(y);
}

export type BulkPreviewRow = { id: number; name: string; sale?: [number, number]; purchase?: [number, number] };

export function bulkPricePreview(selected: readonly Product[], form: BulkPriceForm, limit = 5): BulkPreviewRow[] {
  return selected.slice(0, limit).map((p) => ({
    id: p.id,
    name: p.name,
    ...(form.field !== 'purchase'
      ? { sale: [p.sale_price, bulkNewPrice(p.sale_price, form)] as [number, number] }
      : {}),
    ...(form.field !== 'sale'
      ? { purchase: [p.purchase_price, bulkNewPrice(p.purchase_price, form)] as [number, number] }
      : {}),
  }));
}

export type ProductFormValues = {
  item_type?: string | null;
  code?: string | null;
  name?: string | null;
  unit?: string | null;
  note?: string | null;
  purchase_price?: number | null;
  sale_price?: number | null;
  initial_stock?: number | null;
  reorder_point?: number | null;
};

/** Field messages; an empty object when the values may be saved. */
export function validateProductInput(
  values: ProductFormValues,
): Partial<Record<'name' | 'item_type' | 'sale_price', string>> {
  const out: Partial<Record<'name' | 'item_type' | 'sale_price', string>> = {};
  if (!String(values.name ?? '').trim()) out.name = PRODUCT_TEXTS.nameRequired;
  if (!values.item_type) out.item_type = PRODUCT_TEXTS.typeRequired;
  if (values.sale_price === null || values.sale_price === undefined || Number.isNaN(Number(values.sale_price)))
    out.sale_price = PRODUCT_TEXTS.saleRequired;
  else if (Number(values.sale_price) < 0) out.sale_price = PRODUCT_TEXTS.saleNegative;
  return out;
}

/** The payload of add_product / update_product: services carry no purchase price or stock. */
export function productPayload(values: ProductFormValues, code: string): ProductInput {
  const service = values.item_type === 'service';
  const note = String(values.note ?? '').trim();
  const unit = String(values.unit ?? '').trim();
  return {
    code,
    name: String(values.name ?? '').trim(),
    item_type: service ? 'service' : 'good',
    category: null,
    unit: unit || null,
    sale_price: Math.round(Number(values.sale_price) || 0),
    purchase_price: service ? 0 : Math.round(Number(values.purchase_price) || 0),
    initial_stock: service ? 0 : Number(values.initial_stock) || 0,
    reorder_point: service ? 0 : Number(values.reorder_point) || 0,
    note: note || null,
  };
}

/** Whether another product has this code, compared trimmed and in lower case. */
export function codeTaken(products: readonly Product[], code: string, exceptId?: number): boolean {
  const key = code.trim().toLowerCase();
  return (
    key !== '' &&
    products.some(
      (p) =>
        p.id !== exceptId &&
        String(p.code ?? '')
          .trim()
          .toLowerCase() === key,
    )
  );
}

export type MarkupResult = { price: number } | { warning: string };

export function applyMarkup(
  purchase: number | null | undefined,
  value: number | null | undefined,
  mode: 'percent' | 'fixed',
): MarkupResult {
  const p = Number(purchase) || 0;
  const v = Number(value) || 0;
  if (p <= 0) return { warning: PRODUCT_TEXTS.enterPurchaseFirst };
  if (v <= 0) return { warning: PRODUCT_TEXTS.enterMarkup };
  return { price: mode === 'percent' ? Math.round(p * (1 + v / 100)) : Math.round(p + v) };
}

export function distinctUnits(products: readonly Product[]): string[] {
  const set = new Set<string>();
  for (const p of products) {
    const u = String(p.unit ?? '').trim();
    if (u) set.add(u);
  }
  return [...set];
}

/** The one sheet of the products export (all products, not the filtered ones). */
export function productsSheet(products: readonly Product[]): SheetDefinition {
  return {
    name: 'کالا-خدمات',
    title: `کالا و خدمات — ${products.length.toLocaleString('en-US')} ردیف`,
    titleTone: 'info',
    emptyText: 'کالا یا خدمتی برای نمایش وجود ندارد',
    columns: [
      { header: 'کد', key: 'code' },
      { header: 'نوع محصول', key: 'type' },
      { header: 'نام', key: 'name', wrap: true },
      { header: 'واحد', key: 'unit' },
      { header: 'قیمت خرید', key: 'purchase_price', type: 'money' },
      { header: 'قیمت فروش', key: 'sale_price', type: 'money' },
      { header: 'موجودی اولیه', key: 'initial_stock', type: 'decimal' },
      { header: 'موجودی', key: 'current_stock', type: 'decimal' },
      { header: 'نقطه سفارش', key: 'reorder_point', type: 'decimal' },
      { header: 'جمع ورود', key: 'total_in', type: 'decimal' },
      { header: 'جمع خروج', key: 'total_out', type: 'decimal' },
      { header: 'سود فروش', key: 'total_profit', type: 'money' },
      { header: 'یادداشت', key: 'note', wrap: true },
      { header: 'تاریخ ثبت', key: 'created', type: 'date' },
    ],
    rows: products.map((p) => {
      const s = isService(p);
      return {
        code: p.code,
        type: itemTypeLabel(p.item_type || 'good'),
        name: p.name,
        unit: p.unit ?? '',
        purchase_price: s ? 0 : p.purchase_price,
        sale_price: p.sale_price,
        initial_stock: s ? 0 : p.initial_stock,
        current_stock: s ? 0 : p.current_stock,
        reorder_point: s ? 0 : p.reorder_point,
        total_in: s ? 0 : p.total_in,
        total_out: s ? 0 : p.total_out,
        total_profit: s ? 0 : p.total_profit,
        note: p.note ?? '',
        created: p.created_at ? toJalaliFromUtc(p.created_at, 'jYYYY/jMM/jDD') : '',
      };
    }),
  };
}
