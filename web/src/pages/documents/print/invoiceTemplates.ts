// The printed invoice in three templates, each a complete standalone HTML
// document carrying its page layout on its root element:
//
//   const html = await buildInvoiceHtml(detail, branding, { templateType: 'official', printSettings });
//   await printHtml(html);                      // or renderHtmlToPdf(html)
//
// - unofficial: branded in the theme colour, A4 or A5, either orientation;
// - official: the black-and-white tax-invoice layout with boxed identity numbers;
// - receipt: a receipt printer roll, 80 or 58 mm wide.
//
// buildInvoiceHtml reads the fonts and the logo, stamp and signature images,
// then renderInvoiceHtml (pure, synchronous) writes the page. Every text taken
// from data goes through escapeHtml.
import type { DocumentDetail, DocumentItem } from '../../../transport/commands.gen';
import { amountInWords } from '../../../output/amountInWords';
import { imageToDataUrl } from '../../../output/imageDataUrl';
import { safeFileNamePart } from '../../../output/excelStyle';
import { DEFAULT_CURRENCY_LABEL } from '../../../formatting/constants';
import { toJalali } from '../../../formatting/dates';
import { toPersianDigits } from '../../../formatting/digits';
import { embeddedFontFaces, printFontStack, printLtrCss } from '../../../formatting/fontPreference';
import { escapeHtml } from '../../../formatting/escapeHtml';
import { ltrHtml } from '../../../formatting/mixedText';
import { documentItemsTitle } from '../../../formatting/labels';
import { formatMoney, formatNumber } from '../../../formatting/numberFormat';
import {
  layoutForDocumentKind,
  mmToPx,
  normalizeHexColor,
  printLayoutAttributes,
  receiptLayout,
  tintColor,
  type PrintLayout,
} from '../../../formatting/printLayouts';
import type { PrintSettings } from '../../../stores/settingsStore';
import {
  documentPartyProfile,
  formatProfileAddress,
  sellerSettingsToProfile,
  type Profile,
} from '../../../widgets/contacts/partyProfile';
import { accountStatusNotice, type AccountSummary, type AccountSummaryMode } from './accountStatus';

export type TemplateType = 'unofficial' | 'official' | 'receipt';

export const INVOICE_TEXTS = {
  seller: 'فروشنده',
  buyer: 'خریدار',
  footer: 'نرم افزار OrvandiMax',
  logoAlt: 'لوگو',
  stampAlt: 'مهر',
  signatureAlt: 'امضا',
  officialInvoice: 'صورتحساب فروش کالا و خدمات',
  officialProforma: 'پیش‌فاکتور فروش کالا و خدمات',
  sellerSign: 'مهر و امضای فروشنده',
  buyerSign: 'مهر و امضای خریدار',
  inWords: 'مبلغ به حروف :',
  cashPayment: 'نحوه پرداخت: نقدی',
  creditPayment: 'نحوه پرداخت: غیرنقدی',
  receiptUnit: 'عدد',
  notePrefix: 'یادداشت: ',
} as const;

export type InvoiceDetail = Pick<DocumentDetail, 'id' | 'date' | 'invoice_kind' | 'subtotal' | 'payable_amount'> &
  Partial<
    Pick<
      DocumentDetail,
      | 'invoice_number'
      | 'document_type'
      | 'type'
      | 'payment_type'
      | 'tax_enabled'
      | 'tax_value'
      | 'discount_enabled'
      | 'discount_value'
      | 'adjustment_scope'
      | 'currency_label'
      | 'currency_precision'
      | 'contact_party'
      | 'contact_name'
      | 'contact_id'
      | 'description'
    >
  > & { items?: readonly InvoiceItem[] | null };
export type InvoiceItem = Pick<DocumentItem, 'product_name' | 'quantity' | 'unit_price' | 'line_total'> &
  Partial<Pick<DocumentItem, 'product_code' | 'product_unit' | 'note' | 'discount_value' | 'tax_value'>>;
export type Branding = Record<string, unknown>;

export type InvoiceOptions = {
  templateType?: string;
  includeStampSignature?: boolean;
  showProductCode?: boolean;
  printSettings?: Partial<PrintSettings> | null;
  layout?: PrintLayout | null;
  accountSummaryMode?: AccountSummaryMode;
  /** Older callers: true means the balance mode. */
  printPreviousDebt?: boolean;
  accountSummary?: AccountSummary | null;
  /** Older callers: a bare balance. */
  customerBalance?: number | null;
};

export type InvoiceAssets = { fontFaces: string; logo: string | null; stamp: string | null; signature: string | null };

// ---------------------------------------------------------------------------
// Derived values, shared by the templates

export const templateOf = (t: unknown): TemplateType => (t === 'official' || t === 'receipt' ? t : 'unofficial');
export const invoiceNumberOf = (d: Pick<InvoiceDetail, 'invoice_number' | 'id'>) =>
  String(d.invoice_number ?? '').trim() || String(d.id);
export const documentTypeOf = (d: Pick<InvoiceDetail, 'document_type' | 'type'>) => d.document_type || d.type || 'sale';
export const currencyOf = (d: Pick<InvoiceDetail, 'currency_label'>) =>
  String(d.currency_label ?? '').trim() || DEFAULT_CURRENCY_LABEL;
const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) ? n : 0;
};
export const taxAmountOf = (d: Pick<InvoiceDetail, 'tax_enabled' | 'tax_value'>) =>
  d.tax_enabled ? num(d.tax_value) : 0;
export const discountAmountOf = (d: Pick<InvoiceDetail, 'discount_enabled' | 'discount_value'>) =>
  d.discount_enabled ? num(d.discount_value) : 0;

/** The PDF's file name: "invoice-{number}.pdf", the number made safe for a file name. */
export function invoiceFileName(d: Pick<InvoiceDetail, 'invoice_number' | 'id'> | null | undefined): string {
  const number = String(d?.invoice_number ?? '').trim();
  const id = d?.id ? toPersianDigits(d.id) : '';
  return `invoice-${safeFileNamePart(number || id, 'invoice')}.pdf`;
}

export function invoiceLayout(
  template: TemplateType,
  settings?: Partial<PrintSettings> | null,
  override?: PrintLayout | null,
): PrintLayout {
  if (override) return override;
  if (template === 'receipt')
    return receiptLayout(settings?.receiptWidthMm ?? 80, settings?.receiptPrintableWidthMm ?? 0);
  return layoutForDocumentKind(template, settings ?? undefined);
}

const flagOn = (v: unknown) => v !== false && v !== 'false' && v !== 0 && v !== '0';

/** The document's description when given; else the pre-invoice or invoice footer, unless switched off. */
export function invoiceTermsText(
  detail: Pick<InvoiceDetail, 'description' | 'invoice_kind'>,
  branding: Branding | null | undefined,
): string {
  const description = String(detail.description ?? '').trim();
  if (description) return description;
  const b = branding ?? {};
  const proforma = detail.invoice_kind === 'proforma';
  const enabled = proforma ? b.proforma_footer_enabled : b.invoice_footer_enabled;
  if (!flagOn(enabled)) return '';
  return String((proforma ? b.proforma_footer : b.invoice_footer) ?? '').trim();
}

/** Purchases print the counterparty as the seller and the business as the buyer. */
export function invoiceParties(
  detail: InvoiceDetail,
  branding: Branding | null | undefined,
): { seller: Profile; buyer: Profile; business: Profile; counterparty: Profile } {
  const business = sellerSettingsToProfile(branding ?? {});
  const counterparty = documentPartyProfile(detail as Parameters<typeof documentPartyProfile>[0]);
  const purchase = ['purchase', 'return_purchase'].includes(documentTypeOf(detail));
  return purchase
    ? { seller: counterparty, buyer: business, business, counterparty }
    : { seller: business, buyer: counterparty, business, counterparty };
}

/**
 * Shares `total` out over `weights` in whole units of `unit`, so that the
 * shares add up to the total exactly: each row gets its rounded-down share and
 * the units left over go to the rows with the largest remainders.
 */
export function shareOut(total: number, weights: readonly number[], unit = 1): number[] {
  const sum = weights.reduce((s, w) => s + Math.max(0, w), 0);
  if (!(sum > 0) || !total) return weights.map(() => 0);
  if (total < 0) return shareOut(-total, weights, unit).map((v) => -v);
  const units = Math.round(total / unit);
  const exact = weights.map((w) => (units * Math.max(0, w)) / sum);
  const shares = exact.map((e) => Math.floor(e));
  let left = units - shares.reduce((s, v) => s + v, 0);
  const order = exact.map((e, i) => ({ i, r: e - Math.floor(e) })).sort((a, b) => b.r - a.r || a.i - b.i);
  for (let k = 0; left > 0 && order.length > 0; k = (k + 1) % order.length, left -= 1) shares[order[k].i] += 1;
  return shares.map((s) => Math.round(s * unit * 1e6) / 1e6);
}

export type OfficialRow = { total: number; discount: number; tax: number; final: number };

/**
 * The official template's row amounts. Row-level adjustments are the rows'
 * own; document-level ones are shared out by each row's part of the subtotal
 * so that the rows add up to the printed totals.
 */
export function officialRowAmounts(detail: InvoiceDetail): OfficialRow[] {
  const items = detail.items ?? [];
  const totals = items.map((i) => num(i.line_total));
  const unit = Number(detail.currency_precision) === 2 ? 0.01 : 1;
  let discounts: number[];
  let taxes: number[];
  if (detail.adjustment_scope === 'line') {
    discounts = items.map((i) => Math.round(num(i.discount_value) / unit) * unit);
    taxes = items.map((i) => Math.round(num(i.tax_value) / unit) * unit);
  } else {
    const weights = num(detail.subtotal) > 0 ? totals : totals.map(() => 0);
    discounts = shareOut(discountAmountOf(detail), weights, unit);
    taxes = shareOut(taxAmountOf(detail), weights, unit);
  }
  return totals.map((total, i) => ({
    total,
    discount: discounts[i],
    tax: taxes[i],
    final: Math.max(0, total - discounts[i] + taxes[i]),
  }));
}

const DIGIT_MAP: Record<string, string> = {};
'۰۱۲۳۴۵۶۷۸۹'.split('').forEach((d, i) => (DIGIT_MAP[d] = String(i)));
'٠١٢٣٤٥٦٧٨٩'.split('').forEach((d, i) => (DIGIT_MAP[d] = String(i)));

export function latinDigitsOnly(text: unknown): string {
  return String(text ?? '')
    .replace(/[۰-۹٠-٩]/g, (d) => DIGIT_MAP[d])
    .replace(/[^0-9]/g, '');
}

/** n boxes laid out left to right, the text's digits (cut to n) one a box in Persian digits. */
export function digitBoxes(text: unknown, n: number): string {
  const digits = latinDigitsOnly(text).slice(0, n);
  const boxes = Array.from(
    { length: n },
    (_, i) => `<span class="digit-box">${i < digits.length ? toPersianDigits(digits[i]) : ''}</span>`,
  );
  return `<span class="digit-boxes" dir="ltr">${boxes.join('')}</span>`;
}

/** Halfway between the full and the compact size, half up. */
export const compactSize = (full: number, compact: number) => Math.floor((full + compact) / 2 + 0.5);

// ---------------------------------------------------------------------------
// Images and the whole document

export async function buildInvoiceHtml(
  detail: InvoiceDetail,
  branding: Branding | null | undefined,
  options: InvoiceOptions = {},
): Promise<string> {
  const b = branding ?? {};
  const [fontFaces, logo, stamp, signature] = await Promise.all([
    embeddedFontFaces(),
    imageToDataUrl(b.store_logo_path as string | undefined),
    imageToDataUrl(b.store_stamp_path as string | undefined),
    imageToDataUrl(b.store_signature_path as string | undefined),
  ]);
  return renderInvoiceHtml(detail, b, options, { fontFaces, logo, stamp, signature });
}

type Context = {
  detail: InvoiceDetail;
  branding: Branding;
  options: InvoiceOptions;
  assets: InvoiceAssets;
  layout: PrintLayout;
  template: TemplateType;
  number: string;
  date: string;
  currency: string;
  precision: number;
  seller: Profile;
  buyer: Profile;
  business: Profile;
  counterparty: Profile;
  terms: string;
  notice: string;
};

export function renderInvoiceHtml(
  detail: InvoiceDetail,
  branding: Branding,
  options: InvoiceOptions,
  assets: InvoiceAssets,
): string {
  const template = templateOf(options.templateType);
  const layout = invoiceLayout(template, options.printSettings, options.layout);
  const precision = Number(detail.currency_precision) === 2 ? 2 : 0;
  const currency = currencyOf(detail);
  const parties = invoiceParties(detail, branding);
  const money = template === 'official' ? (n: number) => formatNumber(n) : (n: number) => formatMoney(n, '', precision);
  const mode: AccountSummaryMode = options.accountSummaryMode ?? (options.printPreviousDebt ? 'balance' : 'none');
  const summary =
    options.accountSummary ??
    (options.customerBalance !== undefined && options.customerBalance !== null
      ? {
          balance: num(options.customerBalance),
          received_pending_checks: 0,
          received_pending_check_count: 0,
          issued_pending_checks: 0,
          issued_pending_check_count: 0,
          remaining_installments: 0,
          remaining_installment_count: 0,
        }
      : null);
  const ctx: Context = {
    detail,
    branding,
    options,
    assets,
    layout,
    template,
    number: invoiceNumberOf(detail),
    date: toJalali(detail.date),
    currency,
    precision,
    ...parties,
    terms: invoiceTermsText(detail, branding),
    notice: accountStatusNotice(mode, summary, money, currency, parties.counterparty.name),
  };
  if (template === 'official') return officialHtml(ctx);
  if (template === 'receipt') return receiptHtml(ctx);
  return unofficialHtml(ctx);
}

const e = escapeHtml;
// A phone, a code or a number with a dash reads left to right inside the Persian line.
const ltr = ltrHtml;
const noteBlock = (ctx: Context, item: InvoiceItem, style: string) => {
  const note = String(item.note ?? '').trim();
  if (!ctx.options.printSettings?.printLineItemNotes || !note) return '';
  return `<div class="row-note" style="${style}">${e(INVOICE_TEXTS.notePrefix + note)}</div>`;
};
const docHead = (ctx: Context, title: string, style: string) =>
  `<!DOCTYPE html><html lang="fa" dir="rtl" ${printLayoutAttributes(ctx.layout)}><head><meta charset="utf-8"><title>${e(title)}</title><style>
${ctx.assets.fontFaces}
${style}
${printLtrCss}
</style></head>`;
const logoHtml = (ctx: Context) =>
  ctx.assets.logo
    ? `<img class="brand-logo" src="${e(ctx.assets.logo)}" alt="${INVOICE_TEXTS.logoAlt}">`
    : ctx.business.name
      ? `<div class="brand-fallback">${e(ctx.business.name)}</div>`
      : '';
const stampSignature = (ctx: Context) => {
  if (!ctx.options.includeStampSignature) return '';
  const parts = [
    ctx.assets.stamp ? `<img class="stamp-img" src="${e(ctx.assets.stamp)}" alt="${INVOICE_TEXTS.stampAlt}">` : '',
    ctx.assets.signature
      ? `<img class="signature-img" src="${e(ctx.assets.signature)}" alt="${INVOICE_TEXTS.signatureAlt}">`
      : '',
  ].filter(Boolean);
  return parts.length ? `<div class="stamp-signature">${parts.join('')}</div>` : '';
};

// ---------------------------------------------------------------------------
// Unofficial template

function partyLine(ctx: Context, p: Profile): string {
  const sep = `<span class="sep" style="color:${normalizeHexColor(themeOf(ctx))}">|</span>`;
  const address = formatProfileAddress(p);
  const parts = [
    p.name ? `<b>${e(p.name)}</b>` : '',
    address ? `آدرس: ${e(address)}` : '',
    p.phone_fax ? `تلفن: ${ltr(p.phone_fax)}` : '',
    p.registration_number ? `ثبت: ${e(p.registration_number)}` : '',
    p.economic_number ? `کد اقتصادی: ${e(p.economic_number)}` : '',
    p.national_id ? `شناسه ملی: ${e(p.national_id)}` : '',
  ].filter(Boolean);
  return parts.length ? parts.join(` ${sep} `) : '—';
}

const themeOf = (ctx: Context) => {
  const fromSettings = ctx.options.printSettings?.themeColor;
  if (typeof fromSettings === 'string' && fromSettings.trim()) return normalizeHexColor(fromSettings);
  return normalizeHexColor(ctx.branding.print_theme_color);
};

function unofficialHtml(ctx: Context): string {
  const { layout, detail } = ctx;
  const a5 = layout.isA5;
  const landscapeA5 = a5 && layout.orientation === 'landscape';
  const size = (full: number, landscapeCompact: number, portraitCompact: number) =>
    !a5 ? full : compactSize(full, landscapeA5 ? landscapeCompact : portraitCompact);
  const s = !a5 ? 1 : landscapeA5 ? 0.82 : 0.87;
  const font = (px: number) => Math.round(px * s);
  const theme = themeOf(ctx);
  const tint1 = tintColor(theme, 0.88);
  const tint2 = tintColor(theme, 0.94);
  const m = {
    margin: size(10, 4, 6),
    radius: size(12, 6, 8),
    cellV: size(7, 3, 4),
    cellH: size(5, 3, 4),
    headV: size(8, 4, 5),
    gap: size(12, 4, 6),
    partyMargin: size(15, 4, 6),
    partyGap: size(8, 3, 5),
    partyMin: size(50, 28, 36),
    partyLabel: size(40, 26, 32),
    logoMax: size(56, 34, 44),
    logoBox: size(100, 72, 86),
    noteMin: size(56, 32, 42),
    signTop: size(24, 6, 10),
    signArea: size(72, 28, 44),
    stampMax: size(72, 44, 56),
    noteGap: size(10, 4, 6),
  };
  const outer = a5 ? 1.5 : 2;
  const rule = a5 ? 2 : 3;
  const bodyLine = !a5 ? 1.5 : landscapeA5 ? 1.4 : 1.45;
  const tableLine = landscapeA5 ? 1.3 : 1.35;
  const currency = e(ctx.currency);
  const money = (n: unknown) => formatMoney(num(n), '', ctx.precision);
  const code = !!ctx.options.showProductCode;
  const items = detail.items ?? [];
  const cols = code ? 7 : 6;
  const rows = items.length
    ? items
        .map(
          (it, i) =>
            `<tr><td>${formatNumber(i + 1)}</td>${code ? `<td>${it.product_code ? ltr(it.product_code) : '—'}</td>` : ''}<td class="desc">${e(it.product_name)}${noteBlock(ctx, it, 'font-size:0.9em; font-weight:normal; color:#555; white-space:pre-line;')}</td><td>${e(it.product_unit || '—')}</td><td>${formatNumber(it.quantity)}</td><td class="money">${money(it.unit_price)}</td><td class="money">${money(it.line_total)}</td></tr>`,
        )
        .join('')
    : `<tr><td colspan="${cols}">—</td></tr>`;
  const title = documentItemsTitle(detail.invoice_kind, documentTypeOf(detail));
  const party = (label: string, p: Profile) =>
    `<div class="party-box"><div class="party-label"><span>${label}</span></div><div class="party-content">${partyLine(ctx, p)}</div></div>`;
  const style = `
@page { size: ${layout.pageSize} ${layout.orientation}; margin: ${m.margin}mm; }
* { margin: 0; padding: 0; box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
html, body { width: ${layout.widthMm}mm; }
body { padding: ${m.margin}mm; background: #fff; color: #111; direction: rtl; font-family: ${printFontStack}; font-size: ${font(12)}px; line-height: ${bodyLine}; }
.invoice-page { width: ${layout.contentWidthMm}mm; margin: 0 auto; }
.invoice-header { display: flex; align-items: center; justify-content: space-between; gap: ${landscapeA5 ? 8 : m.gap}px; padding-bottom: ${landscapeA5 ? 6 : 8}px; border-bottom: ${rule}px solid ${theme}; }
.logo-box { width: ${m.logoBox}px; display: flex; align-items: center; justify-content: center; }
.brand-logo { max-height: ${m.logoMax}px; max-width: ${m.logoBox}px; }
.brand-fallback { font-size: ${font(14)}px; font-weight: bold; color: ${theme}; text-align: center; }
.invoice-title { flex: 1; text-align: center; color: ${theme}; font-weight: bold; font-size: ${font(17)}px; ${landscapeA5 ? 'padding-top: 4px;' : ''} }
.number-date { min-width: ${landscapeA5 ? 115 : 130}px; line-height: ${landscapeA5 ? 1.65 : 1.9}; }
.number-date b { color: #333; }
.parties { display: flex; flex-direction: column; gap: ${m.partyGap}px; margin: ${m.partyMargin}px 0; }
.party-box { display: flex; border: ${outer}px solid ${theme}; border-radius: ${m.radius}px; min-height: ${m.partyMin}px; overflow: hidden; }
.party-label { width: ${m.partyLabel}px; background: linear-gradient(to left, ${tint1}, #fff); display: flex; align-items: center; justify-content: center; border-left: 1px solid ${theme}; ${landscapeA5 ? 'padding: 5px;' : ''} }
.party-label span { transform: rotate(-90deg); white-space: nowrap; font-weight: bold; font-size: ${font(11)}px; color: ${theme}; }
.party-content { flex: 1; padding: ${m.cellV}px ${m.cellH + 4}px; font-size: ${font(11)}px; display: flex; flex-wrap: wrap; align-items: center; gap: 2px 6px; }
table.items { width: 100%; border-collapse: separate; border-spacing: 0; border: ${outer}px solid ${theme}; border-radius: ${m.radius}px; overflow: hidden; font-size: ${font(11)}px; line-height: ${tableLine}; }
table.items th { background: ${theme}; color: #fff; padding: ${m.headV}px ${m.cellH}px; font-weight: bold; }
table.items td { padding: ${m.cellV}px ${m.cellH}px; text-align: center; border-top: 1px solid ${tint1}; }
table.items tbody tr:nth-child(even) td { background: ${tint2}; }
table.items td.desc { text-align: right; font-weight: 600; ${landscapeA5 ? 'padding-right: 6px;' : ''} }
table.items td.money, table.items th.money { white-space: nowrap; }
.invoice-footer { display: flex; flex-direction: row-reverse; gap: ${m.gap}px; margin-top: ${m.gap}px; align-items: flex-start; }
table.totals { width: 32%; min-width: ${landscapeA5 ? 175 : 200}px; border-collapse: separate; border-spacing: 0; border: ${outer}px solid ${theme}; border-radius: ${m.radius}px; overflow: hidden; font-size: ${font(11)}px; }
table.totals td { padding: ${m.cellV}px ${landscapeA5 ? 7 : m.cellH + 4}px; border-top: 1px solid ${tint1}; }
table.totals tr:first-child td { border-top: 0; }
table.totals td.value { text-align: left; direction: ltr; font-weight: 600; white-space: nowrap; }
table.totals tr.grand td { background: ${tint1}; font-weight: bold; }
table.totals tr.grand td.label { color: ${theme}; }
.notes { flex: 1; display: flex; flex-direction: column; gap: ${m.noteGap}px; }
.note-box { border: 1px solid ${theme}; border-radius: ${m.radius}px; min-height: ${m.noteMin}px; padding: ${m.cellV}px ${m.cellH + 4}px; font-size: ${font(10)}px; white-space: pre-line; }
.note-box b { color: ${theme}; }
.signatures { display: flex; justify-content: space-between; gap: ${m.gap}px; margin-top: ${m.signTop}px; break-inside: avoid; page-break-inside: avoid; }
.sign-block { flex: 1; text-align: center; }
.sign-area { min-height: ${m.signArea}px; display: flex; align-items: center; justify-content: center; }
.stamp-signature { display: flex; gap: 8px; align-items: center; justify-content: center; }
.stamp-img, .signature-img { max-height: ${m.stampMax}px; max-width: ${landscapeA5 ? 120 : 140}px; }
.sign-caption { font-size: ${font(11)}px; font-weight: bold; }
.print-page-footer { margin-top: ${landscapeA5 ? 4 : 5}px; padding-top: 3px; border-top: 1px solid #eee; color: #bbb; font-size: ${font(8)}px; text-align: left; }
@media print {
  body { padding: 0; }
  .invoice-page { width: 100%; }
  .print-page-footer { font-size: 7px; }
}`;
  const tax = taxAmountOf(detail);
  const discount = discountAmountOf(detail);
  const terms = ctx.terms ? `<div class="note-box">${e(ctx.terms)}</div>` : '';
  const pageClass = ['invoice-page', a5 ? 'is-a5' : '', landscapeA5 ? 'is-a5-landscape' : ''].filter(Boolean).join(' ');
  return `${docHead(ctx, `${title} ${ctx.number}`, style)}<body><div class="${pageClass}">
<div class="invoice-header"><div class="logo-box">${logoHtml(ctx)}</div><div class="invoice-title">${e(title)}</div><div class="number-date"><div><b>شماره :</b> ${ltr(ctx.number)}</div><div><b>تاریخ :</b> ${e(ctx.date)}</div></div></div>
<div class="parties">${party(INVOICE_TEXTS.seller, ctx.seller)}${party(INVOICE_TEXTS.buyer, ctx.buyer)}</div>
<table class="items"><thead><tr><th style="width:4%">ردیف</th>${code ? '<th style="width:9%">کد کالا</th>' : ''}<th style="width:34%">شرح کالا | خدمات</th><th style="width:8%">واحد</th><th style="width:8%">مقدار</th><th class="money" style="width:13%">قیمت واحد (${currency})</th><th class="money" style="width:13%">قیمت کل (${currency})</th></tr></thead><tbody>${rows}</tbody></table>
<div class="invoice-footer"><table class="totals"><tbody>
<tr><td class="label">قیمت کل :</td><td class="value">${money(detail.subtotal)}</td></tr>
<tr><td class="label">مالیات :</td><td class="value">${money(tax)}</td></tr>
<tr><td class="label">تخفیف :</td><td class="value">${money(discount)}</td></tr>
<tr class="grand"><td class="label">مبلغ کل (${currency}) :</td><td class="value">${money(detail.payable_amount)}</td></tr>
</tbody></table><div class="notes"><div class="note-box amount-words"><b>${INVOICE_TEXTS.inWords}</b> ${e(amountInWords(detail.payable_amount, ctx.currency))}</div>${terms}</div></div>
<div class="signatures"><div class="sign-block"><div class="sign-area">${stampSignature(ctx)}</div><div class="sign-caption">${INVOICE_TEXTS.sellerSign}</div></div><div class="sign-block"><div class="sign-area"></div><div class="sign-caption">${INVOICE_TEXTS.buyerSign}</div></div></div>
${ctx.notice}
<footer class="print-page-footer" role="contentinfo">${INVOICE_TEXTS.footer}</footer>
</div></body></html>`;
}

// ---------------------------------------------------------------------------
// Official template

function officialHtml(ctx: Context): string {
  const { layout, detail } = ctx;
  const proforma = detail.invoice_kind === 'proforma';
  const title = proforma ? INVOICE_TEXTS.officialProforma : INVOICE_TEXTS.officialInvoice;
  const headTitle = `${proforma ? 'پیش‌فاکتور رسمی' : 'صورتحساب رسمی'} ${ctx.number}`;
  const n = (v: unknown) => formatNumber(num(v));
  const currency = e(ctx.currency);
  const code = !!ctx.options.showProductCode;
  const items = detail.items ?? [];
  const amounts = officialRowAmounts(detail);
  const cols = code ? 10 : 9;
  const rows = items.length
    ? items
        .map((it, i) => {
          const a = amounts[i];
          return `<tr><td>${formatNumber(i + 1)}</td>${code ? `<td>${it.product_code ? ltr(it.product_code) : '—'}</td>` : ''}<td class="desc">${e(it.product_name)}${noteBlock(ctx, it, 'font-size:0.9em; font-weight:normal; color:#555; white-space:pre-line;')}</td><td>${formatNumber(it.quantity)}</td><td>${e(it.product_unit || '—')}</td><td>${n(it.unit_price)}</td><td>${n(a.total)}</td><td>${n(a.discount)}</td><td>${n(a.tax)}</td><td>${n(a.final)}</td></tr>`;
        })
        .join('')
    : `<tr><td colspan="${cols}" style="height:40px">—</td></tr>`;
  const dash = (t: string) => (t ? e(t) : '—');
  const field = (label: string, value: string) =>
    `<div class="field"><span class="label">${label}</span>${value}</div>`;
  const party = (label: string, p: Profile) => {
    const registration = latinDigitsOnly(p.registration_number);
    return `<div class="party-box"><div class="party-row"><div><span class="label">${label}:</span> <span class="party-name">${dash(p.name)}</span></div><div><span class="label">شماره تلفن / نمابر:</span> ${p.phone_fax ? ltr(p.phone_fax) : '—'}</div></div>
<div class="party-row boxes">${field('شماره اقتصادی:', digitBoxes(p.economic_number, 14))}${field('شناسه ملی:', digitBoxes(p.national_id, 11))}${field('شماره ثبت:', digitBoxes(registration, Math.max(6, registration.length)))}${field('کد پستی:', digitBoxes(p.postal_code, 10))}</div>
<div class="party-row"><div><span class="label">استان / شهرستان:</span> ${dash(p.province)} / ${dash(p.city)}</div><div class="address"><span class="label">نشانی:</span> ${dash(p.address_detail)}</div></div></div>`;
  };
  const notes = [ctx.terms, detail.payment_type === 'credit' ? INVOICE_TEXTS.creditPayment : INVOICE_TEXTS.cashPayment]
    .filter(Boolean)
    .map(e)
    .join('<br>');
  const stamp = ctx.options.includeStampSignature ? stampSignature(ctx) : '';
  const spanToUnit = code ? 6 : 5;
  const discount = discountAmountOf(detail);
  const tax = taxAmountOf(detail);
  const style = `
@page { size: ${layout.pageSize} ${layout.orientation}; margin: 10mm; }
* { margin: 0; padding: 0; box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
html, body { width: ${layout.widthMm}mm; }
body { padding: 10mm; background: #fff; color: #333; direction: rtl; font-family: ${printFontStack}; font-size: 12px; line-height: 1.5; }
.label { color: #000; font-weight: bold; }
.official-header { display: grid; grid-template-columns: 100px 1fr 200px; align-items: center; border: 2px solid #000; border-radius: 10px; padding: 6px 10px; }
.brand-logo { max-width: 100px; max-height: 40px; }
.brand-fallback { font-weight: bold; font-size: 13px; }
.official-title { text-align: center; font-size: 1.5em; font-weight: 900; white-space: nowrap; color: #000; }
.number-date { font-size: 13px; font-weight: bold; line-height: 1.8; color: #000; }
.party-box { border: 2px solid #000; border-radius: 8px; margin-top: 8px; padding: 6px 10px; display: flex; flex-direction: column; gap: 4px; }
.party-row { display: flex; justify-content: space-between; gap: 12px; flex-wrap: wrap; }
.party-name { font-size: 13px; font-weight: bold; color: #000; }
.party-row.boxes { justify-content: flex-start; gap: 14px; }
.field { display: flex; align-items: center; gap: 4px; }
.digit-boxes { display: inline-flex; direction: ltr; gap: 1px; }
.digit-box { display: inline-flex; align-items: center; justify-content: center; width: 12px; height: 16px; border: 0.5px solid #000; border-radius: 3px; font-size: 10px; font-weight: bold; color: #000; }
table.items { width: 100%; margin-top: 8px; table-layout: fixed; border-collapse: separate; border-spacing: 0; border: 1px solid #000; border-radius: 8px; overflow: hidden; }
table.items th, table.items td { border-left: 1px solid #000; border-top: 1px solid #000; padding: 4px 3px; text-align: center; word-wrap: break-word; }
table.items tr > *:last-child { border-left: 0; }
table.items thead tr:first-child th { border-top: 0; }
table.items th { background: #f2f2f2; font-weight: 800; color: #000; }
table.items td.desc { text-align: right; }
table.items tr.total-row td { background: #eee; font-weight: 800; color: #000; }
.official-footer { display: flex; justify-content: space-between; gap: 8px; margin-top: 8px; break-inside: avoid; page-break-inside: avoid; }
.footer-block { width: 32%; min-height: 100px; border: 1px solid #000; border-radius: 8px; padding: 6px 8px; }
.footer-block .notes { font-size: 11px; margin-top: 4px; }
.stamp-signature { display: flex; gap: 8px; justify-content: center; align-items: center; margin-top: 6px; }
.stamp-img, .signature-img { max-height: 80px; max-width: 130px; }
.print-page-footer { margin-top: 6px; color: #bbb; font-size: 8px; text-align: left; }
@media screen { body { padding: 6mm; } }
@media print { table.items tfoot { display: table-row-group; } .print-page-footer { font-size: 7px; } }`;
  return `${docHead(ctx, headTitle, style)}<body><div class="official-page">
<div class="official-header"><div class="logo-box">${logoHtml(ctx)}</div><div class="official-title">${title}</div><div class="number-date"><div>شماره: ${ltr(ctx.number)}</div><div>تاریخ: ${e(ctx.date)}</div></div></div>
${party(INVOICE_TEXTS.seller, ctx.seller)}${party(INVOICE_TEXTS.buyer, ctx.buyer)}
<table class="items"><thead><tr><th style="width:4%">ردیف</th>${code ? '<th style="width:8%">کد کالا</th>' : ''}<th style="width:${code ? 30 : 38}%">شرح کالا یا خدمات</th><th style="width:6%">تعداد</th><th style="width:6%">واحد</th><th style="width:10%">مبلغ واحد (${currency})</th><th style="width:10%">مبلغ کل</th><th style="width:8%">تخفیف</th><th style="width:8%">مالیات</th><th style="width:10%">مبلغ نهایی</th></tr></thead>
<tbody>${rows}</tbody>
<tbody class="totals"><tr class="total-row"><td colspan="${spanToUnit}">جمع کل:</td><td>${n(detail.subtotal)}</td><td>${n(discount)}</td><td>${n(tax)}</td><td>${n(detail.payable_amount)}</td></tr>
<tr class="total-row words-row"><td colspan="${cols - 1}">مبلغ قابل پرداخت به حروف: ${e(amountInWords(detail.payable_amount, ctx.currency))}</td><td>${n(detail.payable_amount)}</td></tr></tbody></table>
<div class="official-footer"><div class="footer-block"><div class="label">توضیحات</div><div class="notes">${notes}</div></div><div class="footer-block"><div class="label">${INVOICE_TEXTS.sellerSign}</div>${stamp}</div><div class="footer-block"><div class="label">${INVOICE_TEXTS.buyerSign}</div></div></div>
${ctx.notice}
<footer class="print-page-footer" role="contentinfo">${INVOICE_TEXTS.footer}</footer>
</div></body></html>`;
}

// ---------------------------------------------------------------------------
// Receipt template

function safeWords(amount: unknown): string {
  try {
    return amountInWords(amount);
  } catch {
    return '';
  }
}

function receiptHtml(ctx: Context): string {
  const { layout, detail } = ctx;
  const money = (v: unknown) => formatMoney(num(v), '', ctx.precision);
  const currency = e(ctx.currency);
  const items = detail.items ?? [];
  const rows = items.length
    ? items
        .map(
          (it) =>
            `<tr><td class="desc">${e(it.product_name)}${noteBlock(ctx, it, 'font-size:7.5px; font-weight:normal; white-space:pre-line;')}</td><td>${formatNumber(it.quantity)}</td><td>${e(it.product_unit || INVOICE_TEXTS.receiptUnit)}</td><td class="money">${money(it.line_total)}</td></tr>`,
        )
        .join('')
    : '<tr><td colspan="4">—</td></tr>';
  const title = documentItemsTitle(detail.invoice_kind, documentTypeOf(detail));
  const logo = ctx.assets.logo
    ? `<div class="receipt-logo"><img class="brand-logo" src="${e(ctx.assets.logo)}" alt="${INVOICE_TEXTS.logoAlt}"></div>`
    : ctx.business.name
      ? `<div class="receipt-logo"><div class="brand-fallback">${e(ctx.business.name)}</div></div>`
      : '';
  const buyer = ctx.counterparty.name ? `<div class="receipt-buyer">خریدار: ${e(ctx.counterparty.name)}</div>` : '';
  const style = `
@page { size: ${layout.widthMm}mm auto; margin: 0; }
* { margin: 0; padding: 0; box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
html, body { width: ${layout.widthMm}mm; }
body { font-family: ${printFontStack}; font-size: 10px; font-weight: bold; color: #000; background: #fff; direction: rtl; padding: 1mm 2mm; line-height: 1.4; -webkit-font-smoothing: none; text-rendering: geometricPrecision; }
.receipt { width: ${layout.contentWidthMm}mm; margin: 0 auto; }
.receipt-logo { border: 1px solid #000; min-height: 14mm; display: flex; align-items: center; justify-content: center; }
.receipt-logo .brand-logo { max-height: 13mm; max-width: 100%; }
.brand-fallback { font-size: 12px; font-weight: bold; }
table { width: 100%; border-collapse: collapse; }
table.receipt-head td { border: 1px solid #000; font-size: 9px; padding: 1px 3px; }
.receipt-title { text-align: center; font-size: 11px; margin: 3px 0 1px; }
.receipt-buyer { margin-bottom: 2px; }
table.receipt-items { table-layout: fixed; font-size: 8.5px; }
table.receipt-items th, table.receipt-items td { border: 1px solid #000; padding: 1px 2px; text-align: center; word-wrap: break-word; }
table.receipt-items th { background: #fff; font-weight: 900; border-bottom: 2px solid #000; }
table.receipt-items td.desc { text-align: right; }
table.receipt-items td.money { direction: ltr; }
table.receipt-summary { margin-top: 3px; }
table.receipt-summary td { border: 1px solid #000; padding: 1px 3px; vertical-align: top; }
.sum-line { display: flex; justify-content: space-between; }
table.receipt-summary tr.payable td { border: 2px solid #000; padding: 5px 4mm; }
.payable-line { display: flex; justify-content: space-between; align-items: center; }
.payable-label { font-size: 11px; font-weight: 900; }
.payable-value { font-size: 13px; font-weight: 900; text-align: left; direction: ltr; }
.receipt-footer { text-align: center; font-size: 8.5px; margin-top: 3px; }
@media print { body { padding-bottom: 14mm; } }`;
  const seller = ctx.business;
  return `${docHead(ctx, `${title} ${ctx.number}`, style)}<body><div class="receipt">
${logo}
<table class="receipt-head"><tbody>
<tr><td>${e(seller.name || '—')}</td><td>شماره: ${ltr(ctx.number)}</td></tr>
<tr><td>${seller.phone_fax ? ltr(toPersianDigits(seller.phone_fax)) : '—'}</td><td>تاریخ: ${e(ctx.date)}</td></tr>
</tbody></table>
<div class="receipt-title">${e(title)}</div>
${buyer}
<table class="receipt-items"><thead><tr><th style="width:38%">شرح کالا</th><th style="width:14%">مقدار</th><th style="width:14%">واحد</th><th style="width:34%">کل (${currency})</th></tr></thead><tbody>${rows}</tbody></table>
<table class="receipt-summary"><tbody>
<tr><td style="width:52%" class="receipt-words">مبلغ کل به حروف: ${e(safeWords(detail.payable_amount))} (${currency})</td><td>
<div class="sum-line"><span>جمع کل</span><span>${money(detail.subtotal)}</span></div>
<div class="sum-line"><span>تخفیف</span><span>${money(discountAmountOf(detail))}</span></div>
<div class="sum-line"><span>مالیات</span><span>${money(taxAmountOf(detail))}</span></div></td></tr>
<tr class="payable"><td colspan="2"><div class="payable-line"><span class="payable-label">قابل پرداخت</span><span class="payable-value">${money(detail.payable_amount)}</span></div></td></tr>
</tbody></table>
${ctx.notice}
<div class="receipt-footer">${INVOICE_TEXTS.footer}</div>
</div></body></html>`;
}

/** The preview frame's size in pixels and its zoom to fit `room` pixels (the dialog's, at most 920). */
export function previewFrameSize(layout: PrintLayout, room = 920) {
  const width = mmToPx(layout.widthMm);
  const height = mmToPx(layout.heightMm);
  return { width, height, zoom: Math.min(1, Math.min(920, room) / width) };
}
