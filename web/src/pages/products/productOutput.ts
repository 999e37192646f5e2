// Printable pages of the product tools: a product's stock card (kardex) and
// sheets of barcode labels. Both are complete HTML documents for printHtml,
// the print preview and the PDF writer; every value from the data is escaped.
import JsBarcode from 'jsbarcode';
import type { KardexEntry, Product } from '../../services/products';
import { printFontStack, printLtrCss } from '../../formatting/fontPreference';
import { ltrHtml, mixedTextHtml } from '../../formatting/mixedText';
import { escapeHtml } from '../../formatting/escapeHtml';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { toPersianDigits } from '../../formatting/digits';
import { toJalali } from '../../formatting/dates';
import { pageCss, printLayoutAttributes, printLayoutFor } from '../../formatting/printLayouts';

export const KARDEX_LABELS: Record<string, { label: string; color: string }> = {
  initial: { label: 'موجودی اولیه', color: 'blue' },
  in: { label: 'ورود', color: 'green' },
  out: { label: 'خروج', color: 'red' },
  sale: { label: 'فروش', color: 'blue' },
  purchase: { label: 'خرید', color: 'cyan' },
  return_sale: { label: 'برگشت از فروش', color: 'orange' },
  return_purchase: { label: 'برگشت از خرید', color: 'gold' },
};
export const kardexLabel = (type: string) => KARDEX_LABELS[type]?.label ?? type;

/**
 * The stock card's heading, cut where the product's code stands: the code is a
 * technical run that keeps its own digits and direction, on screen and in print.
 */
export function kardexHeading(
  product: Pick<Product, 'name' | 'code' | 'category' | 'current_stock'> | null | undefined,
): { lead: string; code: string; rest: string } {
  if (!product) return { lead: 'کاردکس', code: '', rest: '' };
  const category = String(product.category ?? '').trim() || '—';
  return {
    lead: `کاردکس — ${product.name} (کد `,
    code: String(product.code ?? '').trim() || '—',
    rest: `) ؛ گروه: ${category} ؛ موجودی فعلی: ${formatNumber(product.current_stock)}`,
  };
}

export function kardexHeadingHtml(product: Parameters<typeof kardexHeading>[0]): string {
  const h = kardexHeading(product);
  return `${escapeHtml(h.lead)}${h.code ? ltrHtml(h.code) : ''}${escapeHtml(h.rest)}`;
}

export const finalBalance = (rows: readonly KardexEntry[]) => (rows.length > 0 ? rows[rows.length - 1].balance : 0);

export function buildKardexHtml(product: Product, rows: readonly KardexEntry[], now: Date = new Date()): string {
  const layout = printLayoutFor('a4_portrait');
  const qty = (n: number) => (n > 0 ? escapeHtml(formatNumber(n)) : '—');
  const body = rows.length
    ? rows
        .map((r, i) => {
          const initial = r.document_type === 'initial';
          return `<tr><td>${escapeHtml(formatNumber(i + 1))}</td><td>${initial ? '—' : escapeHtml(toJalali(r.date))}</td><td>${escapeHtml(kardexLabel(r.document_type))}</td><td>${r.description ? mixedTextHtml(r.description) : '—'}</td><td>${initial || !r.contact_name ? '—' : escapeHtml(r.contact_name)}</td><td>${qty(r.quantity_in)}</td><td>${qty(r.quantity_out)}</td><td><b>${escapeHtml(formatNumber(r.balance))}</b></td></tr>`;
        })
        .join('')
    : '<tr><td colspan="8" style="text-align:center">—</td></tr>';
  const printed = toPersianDigits(now.toLocaleString('fa-IR'));
  return `<!DOCTYPE html><html lang="fa" dir="rtl" ${printLayoutAttributes(layout)}><head><meta charset="utf-8"><title>${escapeHtml(product.code)} — کاردکس</title>
<style>${pageCss(layout).replace('margin: 0', 'margin: 12mm')}
body{font-family:${printFontStack};margin:16px;color:#333}
h1{font-size:17px;margin:0 0 6px}h2{font-size:14px;margin:10px 0 6px}
table{width:100%;border-collapse:collapse}th,td{border:1px solid #d9d9d9;padding:6px 7px;font-size:12.5px;text-align:right}
thead th,tfoot td{background:#fafafa}
${printLtrCss}
.meta{font-size:11.5px;color:#666;text-align:left;margin-top:8px}.printed{font-size:11px;color:#999;text-align:center;margin-top:12px}</style></head>
<body><h1>${kardexHeadingHtml(product)}</h1><h2>ریز تراکنش‌ها</h2>
<table><thead><tr><th>ردیف</th><th>تاریخ</th><th>نوع عملیات</th><th>شرح</th><th>طرف حساب</th><th>ورود</th><th>خروج</th><th>موجودی</th></tr></thead>
<tbody>${body}</tbody><tfoot><tr><td colspan="7">موجودی نهایی</td><td><b>${escapeHtml(formatNumber(finalBalance(rows)))}</b></td></tr></tfoot></table>
<div class="meta">نقطه سفارش: ${escapeHtml(formatNumber(product.reorder_point))}  ·  تاریخ انقضا: —</div>
<div class="printed">تاریخ چاپ: ${escapeHtml(printed)}</div></body></html>`;
}

export type LabelItem = { code: string; name: string; sale_price?: number | null; quantity: number };
export type LabelOptions = {
  showPrice?: boolean;
  currencyLabel?: string;
  labelWidthMm?: number;
  labelHeightMm?: number;
  columnLayout?: boolean;
};

export function labelSize(widthMm?: number, heightMm?: number): { w: number; h: number } {
  const w0 = !widthMm ? 40 : widthMm;
  const h0 = !heightMm ? 25 : heightMm;
  return { w: Math.round(Math.max(15, w0)), h: Math.round(Math.max(10, h0)) };
}

/** The name as it fits one line of a label of this width. */
export function labelName(name: string, widthMm: number): string {
  const r = Math.max(widthMm - 4, 6);
  const limit = Math.max(4, Math.round(r * 1.7));
  const chars = [...name];
  return chars.length > limit ? `${chars.slice(0, limit - 1).join('')}…` : name;
}

/** CODE128 of the code as SVG markup; none for an empty or unencodable code. */
export function barcodeSvg(code: string): string {
  if (!code) return '';
  try {
    const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    JsBarcode(svg, code, { format: 'CODE128', displayValue: true, fontSize: 16, height: 40, margin: 4 });
    svg.setAttribute('preserveAspectRatio', 'xMidYMid meet');
    return new XMLSerializer().serializeToString(svg);
  } catch {
    return '';
  }
}

export const labelCount = (items: readonly LabelItem[]) =>
  items.reduce((s, i) => s + Math.max(0, Math.floor(i.quantity || 0)), 0);

export function buildBarcodeLabelsHtml(items: readonly LabelItem[], options: LabelOptions = {}): string {
  const { showPrice = true, currencyLabel = 'تومان', columnLayout = false } = options;
  const { w, h } = labelSize(options.labelWidthMm, options.labelHeightMm);
  const labels: string[] = [];
  for (const item of items) {
    const n = Math.max(0, Math.floor(item.quantity || 0));
    const svg = barcodeSvg(item.code);
    const price = showPrice
      ? `<div class="price">${escapeHtml(formatMoney(item.sale_price ?? 0, currencyLabel))}</div>`
      : '';
    for (let i = 0; i < n; i += 1)
      labels.push(
        `<div class="label"><div class="name" dir="auto">${escapeHtml(labelName(item.name, w))}</div>${svg ? `<div class="code">${svg}</div>` : ''}${price}</div>`,
      );
  }
  const a4 = printLayoutFor('a4_portrait');
  const page = columnLayout ? `@page { size: ${w}mm ${h}mm; margin: 0; }` : pageCss(a4);
  const rootAttrs = columnLayout ? `data-print-width-mm="${w}" data-print-height-mm="${h}"` : printLayoutAttributes(a4);
  const sheet = columnLayout
    ? `body{margin:0;padding:0}.label{page-break-after:always;break-after:page}.label:last-child{page-break-after:auto;break-after:auto}`
    : `body{margin:0;padding:4mm}.sheet{display:flex;flex-wrap:wrap;gap:3mm}.label{border:1px dashed #aaa;border-radius:2mm}@media print{.label{border-style:solid}}`;
  return `<!DOCTYPE html><html lang="fa" dir="rtl" ${rootAttrs}><head><meta charset="utf-8"><title>چاپ لیبل بارکد کالا</title>
<style>${page}
body{font-family:${printFontStack}}
.label{box-sizing:border-box;width:${w}mm;height:${h}mm;padding:2mm 2mm 1mm;display:flex;flex-direction:column;align-items:center;justify-content:center;overflow:hidden;break-inside:avoid;page-break-inside:avoid}
.name{font-size:11px;font-weight:600;white-space:nowrap;max-width:100%;overflow:hidden}
/* the barcode takes the room the name and price leave, so neither is cut off */
.name,.price{flex:none}.code{flex:1 1 0;min-height:0;max-width:100%;display:flex;justify-content:center;align-items:center}.code svg{height:100%;width:auto;max-width:100%}
.price{font-size:11px;font-weight:600;margin-top:1mm}
${sheet}</style></head><body><div class="sheet">${labels.join('')}</div></body></html>`;
}
