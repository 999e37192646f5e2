// The rules behind the document form: row arithmetic, the totals, the checks
// at save and the records sent to create_document / update_document, kept apart
// from the view so that they can be checked without rendering it. The native
// side stores the amounts it is given, so these functions decide every total a
// document carries.
import type {
  CreateInstallmentPlanInput,
  DocumentDetail,
  DocumentInput,
  DocumentItemInput,
  DocumentSettlementInput,
  LayerBreakdownItem,
} from '../../transport/commands.gen';
import { toJalali } from '../../formatting/dates';
import { toLatinDigits } from '../../formatting/digits';
import { formatMoney } from '../../formatting/numberFormat';

export const DOCUMENT_TEXTS = {
  duplicateWarning: 'این کالا قبلاً در فاکتور اضافه شده است',
  dateRequired: 'تاریخ الزامی است',
  contactRequired: 'طرف حساب الزامی است',
  sellerRequired: 'فروشنده را انتخاب کنید',
  invoiceDateRequired: 'تاریخ فاکتور الزامی است',
  itemsRequired: 'حداقل یک ردیف باید اضافه شود',
  productRequired: 'انتخاب آیتم الزامی است',
  duplicateRow: 'این کالا قبلاً در فاکتور ثبت شده است',
  quantityInvalid: 'مقدار باید بیشتر از صفر باشد',
  unitPriceInvalid: 'قیمت واحد نامعتبر است',
  productOnce: 'هر کالا فقط یک بار در فاکتور قابل ثبت است',
  rowsInvalid: 'ردیف‌های فاکتور نامعتبر است',
  purchasePrices: 'برای هر ردیف فاکتور خرید، قیمت خرید و قیمت فروش باید بیشتر از صفر باشد',
  installmentCount: 'تعداد اقساط باید حداقل ۲ باشد',
  installmentStart: 'تاریخ شروع اقساط نامعتبر است',
  loadFailed: 'خطا در بارگذاری فاکتور',
} as const;

export type DocumentType = 'sale' | 'purchase' | 'return_sale' | 'return_purchase';
export type InvoiceKind = 'invoice' | 'proforma';
export type AdjustMode = 'percent' | 'fixed';
export type Scope = 'invoice' | 'line';

export type FormRow = {
  key: string;
  product_id: number | null;
  preferred_layer_id: number | null;
  quantity: number | null;
  unit_price: number | null;
  suggested_sale_price: number;
  line_total: number;
  note: string;
  discount_mode: AdjustMode;
  discount_rate: number;
  discount_value: number;
  tax_mode: AdjustMode;
  tax_rate: number;
  tax_value: number;
  fifo_layer_breakdown: LayerBreakdownItem[] | null;
};

/**
 * Half-up rounding to a whole amount. The product is first cut to twelve
 * significant digits so that 0.15 × 1010 (151.49999… in binary) counts as the
 * 151.5 it is and rounds up.
 */
export function roundAmount(value: number): number {
  const n = Number(value);
  if (!Number.isFinite(n)) return 0;
  const clean = Number(n.toPrecision(12));
  return clean < 0 ? -Math.round(-clean) : Math.round(clean);
}

export function newRow(key: string): FormRow {
  return {
    key,
    product_id: null,
    preferred_layer_id: null,
    quantity: 1,
    unit_price: 0,
    suggested_sale_price: 0,
    line_total: 0,
    note: '',
    discount_mode: 'percent',
    discount_rate: 0,
    discount_value: 0,
    tax_mode: 'percent',
    tax_rate: 0,
    tax_value: 0,
    fifo_layer_breakdown: null,
  };
}

export function lineRateAmount(base: number, value: number, mode: AdjustMode): number {
  if (!(Number(value) > 0) || !(Number(base) > 0)) return 0;
  return mode === 'percent' ? roundAmount((base * value) / 100) : roundAmount(value);
}

export function recalcLineAdjustments(row: FormRow): FormRow {
  const discount_value =
    row.discount_mode === 'fixed' ? row.discount_value : lineRateAmount(row.line_total, row.discount_rate, 'percent');
  const tax_value =
    row.tax_mode === 'fixed'
      ? row.tax_value
      : lineRateAmount(Math.max(0, row.line_total - discount_value), row.tax_rate, 'percent');
  return { ...row, discount_value, tax_value };
}

export function applyLinePrice(row: FormRow, price: number, quantity: number | null): FormRow {
  const unit_price = roundAmount(price);
  return recalcLineAdjustments({ ...row, unit_price, line_total: roundAmount((quantity ?? 0) * unit_price) });
}

export type RowField =
  | 'quantity'
  | 'unit_price'
  | 'discount_rate'
  | 'discount_value'
  | 'tax_rate'
  | 'discount_mode'
  | 'note'
  | 'suggested_sale_price';

/** One field of a row typed by the user (the product is chosen through choseProduct). */
export function changeRowField(row: FormRow, field: RowField, value: unknown): FormRow {
  switch (field) {
    case 'quantity':
    case 'unit_price': {
      const next = { ...row, [field]: value === null || value === '' ? null : Number(value) };
      const total = roundAmount((next.quantity ?? 0) * (next.unit_price ?? 0));
      const changed = recalcLineAdjustments({ ...next, line_total: total });
      return field === 'unit_price' ? { ...changed, fifo_layer_breakdown: null } : changed;
    }
    case 'discount_rate':
      return recalcLineAdjustments({ ...row, discount_rate: Number(value) || 0 });
    case 'discount_value':
      return recalcLineAdjustments({ ...row, discount_value: roundAmount(Number(value) || 0) });
    case 'tax_rate': {
      const tax_rate = Number(value) || 0;
      if (row.tax_mode !== 'percent') return { ...row, tax_rate };
      return {
        ...row,
        tax_rate,
        tax_value: lineRateAmount(Math.max(0, row.line_total - row.discount_value), tax_rate, 'percent'),
      };
    }
    case 'discount_mode': {
      const mode = value === 'fixed' ? 'fixed' : 'percent';
      return recalcLineAdjustments({
        ...row,
        discount_mode: mode,
        discount_value: mode === 'fixed' ? 0 : row.discount_value,
      });
    }
    case 'note':
      return { ...row, note: String(value ?? '').slice(0, 500) };
    case 'suggested_sale_price':
      return { ...row, suggested_sale_price: roundAmount(Number(value) || 0) };
  }
}

/**
 * A product put on a row: a purchase starts at the product's purchase price
 * with its sale price as the suggested one, the rest at the sale price.
 */
export function choseProduct(
  row: FormRow,
  product: { id: number; sale_price: number; purchase_price?: number | null },
  type: DocumentType,
): FormRow {
  const base = { ...row, product_id: product.id, preferred_layer_id: null, fifo_layer_breakdown: null };
  if (type === 'purchase')
    return {
      ...applyLinePrice(base, roundAmount(Number(product.purchase_price) || 0), base.quantity),
      suggested_sale_price: roundAmount(Number(product.sale_price) || 0),
    };
  return applyLinePrice(base, product.sale_price, base.quantity);
}

/** The row after a FIFO suggestion arrived for it. */
export function applyFifoSuggestion(row: FormRow, suggested: number, breakdown: LayerBreakdownItem[]): FormRow {
  return { ...applyLinePrice(row, suggested, row.quantity), fifo_layer_breakdown: breakdown.length ? breakdown : null };
}

export const wantsFifo = (type: DocumentType, kind: InvoiceKind) => type === 'sale' && kind === 'invoice';

/** The average purchase price over a breakdown's layers (0 when they hold nothing). */
export function averageLayerCost(layers: readonly LayerBreakdownItem[]): number {
  const qty = layers.reduce((s, l) => s + Number(l.quantity || 0), 0);
  if (!(qty !== 0)) return 0;
  return roundAmount(layers.reduce((s, l) => s + Number(l.quantity || 0) * Number(l.unit_cost || 0), 0) / qty);
}

export type TotalsInput = {
  items: readonly FormRow[];
  adjustmentsEnabled: boolean;
  taxEnabled: boolean;
  taxRate: number;
  /** A stored document may carry a fixed invoice tax; new documents tax by rate. */
  taxMode?: AdjustMode;
  taxValueFixed?: number;
  discountEnabled: boolean;
  discountMode: AdjustMode;
  discountRate: number;
  discountValueFixed: number;
  taxScope: Scope;
  discountScope: Scope;
};

export type Totals = { subtotal: number; tax_value: number; discount_value: number; payable_amount: number };

const rowDiscount = (r: FormRow) =>
  r.discount_mode === 'fixed' ? r.discount_value : lineRateAmount(r.line_total, r.discount_rate, 'percent');

export function computeDocumentTotals(t: TotalsInput): Totals {
  const subtotal = t.items.reduce((s, r) => s + (Number(r.line_total) || 0), 0);
  let discount = 0;
  if (t.adjustmentsEnabled && t.discountEnabled) {
    if (t.discountScope === 'line') discount = t.items.reduce((s, r) => s + rowDiscount(r), 0);
    else if (t.discountMode === 'fixed') discount = roundAmount(t.discountValueFixed);
    else discount = subtotal > 0 && t.discountRate > 0 ? roundAmount((subtotal * t.discountRate) / 100) : 0;
  }
  let tax = 0;
  if (t.adjustmentsEnabled && t.taxEnabled) {
    if (t.taxScope === 'line')
      tax = t.items.reduce(
        (s, r) =>
          s +
          (r.tax_mode === 'fixed'
            ? r.tax_value
            : lineRateAmount(Math.max(0, r.line_total - rowDiscount(r)), r.tax_rate, 'percent')),
        0,
      );
    else if (t.taxMode === 'fixed') tax = roundAmount(Number(t.taxValueFixed) || 0);
    else {
      const base = Math.max(0, subtotal - discount);
      tax = base > 0 && t.taxRate > 0 ? roundAmount((base * t.taxRate) / 100) : 0;
    }
  }
  return { subtotal, tax_value: tax, discount_value: discount, payable_amount: Math.max(0, subtotal - discount + tax) };
}

export function isDuplicateProductRow(
  rows: readonly FormRow[],
  productId: number | null | undefined,
  exceptKey?: string,
): boolean {
  if (productId === null || productId === undefined) return false;
  return rows.some((r) => r.key !== exceptKey && r.product_id === productId);
}

export type RowMessages = { product?: string; quantity?: string; unit_price?: string };
export type ValidationResult = { contact_id?: string; date?: string; items?: string; itemDetails?: RowMessages[] };

export function validateDocumentInput(
  values: { contact_id?: number | null; date?: unknown },
  rows: readonly FormRow[],
  { allowDuplicateProducts }: { allowDuplicateProducts: boolean },
): ValidationResult {
  const out: ValidationResult = {};
  if (!values.contact_id) out.contact_id = DOCUMENT_TEXTS.contactRequired;
  if (!values.date) out.date = DOCUMENT_TEXTS.invoiceDateRequired;
  if (rows.length === 0) {
    out.items = DOCUMENT_TEXTS.itemsRequired;
    return out;
  }
  const seen = new Set<number>();
  let failed = false;
  let repeated = false;
  const details = rows.map((r) => {
    const m: RowMessages = {};
    if (r.product_id === null) m.product = DOCUMENT_TEXTS.productRequired;
    else if (seen.has(r.product_id)) {
      repeated = true;
      if (!allowDuplicateProducts) m.product = DOCUMENT_TEXTS.duplicateRow;
    }
    if (r.product_id !== null) seen.add(r.product_id);
    if (!(Number(r.quantity) > 0)) m.quantity = DOCUMENT_TEXTS.quantityInvalid;
    if (
      r.unit_price === null ||
      r.unit_price === undefined ||
      !Number.isFinite(Number(r.unit_price)) ||
      Number(r.unit_price) < 0
    )
      m.unit_price = DOCUMENT_TEXTS.unitPriceInvalid;
    if (m.product || m.quantity || m.unit_price) failed = true;
    return m;
  });
  if (failed) {
    out.itemDetails = details;
    if (!allowDuplicateProducts && repeated) out.items = DOCUMENT_TEXTS.productOnce;
  }
  return out;
}

/** The one message shown for a failed check: contact, items, date, then the first failed row. */
export function firstValidationMessage(v: ValidationResult): string | null {
  if (v.contact_id) return v.contact_id;
  if (v.items) return v.items;
  if (v.date) return v.date;
  if (v.itemDetails) {
    const row = v.itemDetails.find((m) => m.product || m.quantity || m.unit_price);
    return row?.product ?? row?.quantity ?? row?.unit_price ?? DOCUMENT_TEXTS.rowsInvalid;
  }
  return null;
}

export const purchasePricesMissing = (type: DocumentType, rows: readonly FormRow[]) =>
  type === 'purchase' && rows.some((r) => !(Number(r.unit_price) > 0) || !(Number(r.suggested_sale_price) > 0));

/** The Jalali year of a date as four Latin digits; empty without a date. */
export function numberingYearOf(date: unknown): string {
  if (!date) return '';
  const text = toLatinDigits(toJalali(date, 'jYYYY'));
  return /^\d{4}$/.test(text) ? text : '';
}

export type HiddenPayment = {
  settlement_mode: 'full' | 'partial';
  payment_method: string;
  financial_account_id: number | null;
  initial_paid_amount: number;
  payment_due_days: number | null;
};

const CHEQUE_NULLS = {
  cheque_number: null,
  cheque_date: null,
  cheque_bank: null,
  cheque_branch: null,
  cheque_account: null,
  cheque_account_holder: null,
};

/** The settlement the form sends when no payment terms were chosen. */
export function settlementFromHidden(h: HiddenPayment): DocumentSettlementInput {
  const base: DocumentSettlementInput =
    h.settlement_mode === 'partial'
      ? {
          mode: 'partial',
          payment_method: h.payment_method,
          account_id: h.financial_account_id,
          initial_paid_amount: roundAmount(h.initial_paid_amount || 0),
          payment_due_days: h.payment_due_days ?? 30,
          installment_plan: null,
        }
      : {
          mode: 'full',
          payment_method: h.payment_method,
          account_id: h.financial_account_id,
          initial_paid_amount: null,
          payment_due_days: null,
          installment_plan: null,
        };
  return h.payment_method === 'cheque' ? { ...base, ...CHEQUE_NULLS } : base;
}

/**
 * The settlement at save: none for a pre-invoice; the chosen terms (an
 * installment plan checked and its start date made a Gregorian date); else
 * the hidden values. Returns the refusal text instead when the plan is unfit.
 */
export function settlementAtSave(
  kind: InvoiceKind,
  chosen: DocumentSettlementInput | null,
  hidden: HiddenPayment,
  isoDate: (value: unknown) => string,
): { settlement: DocumentSettlementInput | null } | { error: string } {
  if (kind === 'proforma') return { settlement: null };
  if (!chosen) return { settlement: settlementFromHidden(hidden) };
  const plan = chosen.installment_plan;
  if (chosen.mode !== 'installment' || !plan) return { settlement: chosen };
  const count = Math.round(Number(plan.number_of_installments) || 0);
  if (count < 2) return { error: DOCUMENT_TEXTS.installmentCount };
  const start = plan.start_date ? isoDate(plan.start_date) : isoDate(new Date());
  if (!/^\d{4}-\d{2}-\d{2}$/.test(start)) return { error: DOCUMENT_TEXTS.installmentStart };
  return { settlement: { ...chosen, installment_plan: { ...plan, number_of_installments: count, start_date: start } } };
}

export type HeaderValues = {
  document_type: DocumentType;
  invoice_kind: InvoiceKind;
  contact_id: number | null;
  isoDate: string;
  description?: string | null;
  invoice_number?: string | null;
  invoice_number_auto: boolean;
  numbering_year: string;
  tax_enabled: boolean;
  tax_scope: Scope;
  tax_mode?: AdjustMode;
  tax_rate: number;
  discount_enabled: boolean;
  discount_scope: Scope;
  discount_mode: AdjustMode;
  discount_rate: number;
  adjustmentsEnabled: boolean;
  currency_label: string;
  currency_precision: number;
  seller_branding: unknown | null;
};

export function buildDocumentPayload(
  h: HeaderValues,
  rows: readonly FormRow[],
  totals: Totals,
  settlement: DocumentSettlementInput | null,
): { document: DocumentInput; items: DocumentItemInput[] } {
  const taxOn = h.adjustmentsEnabled && h.tax_enabled;
  const discountOn = h.adjustmentsEnabled && h.discount_enabled;
  const proforma = h.document_type === 'sale' && h.invoice_kind === 'proforma';
  const document: DocumentInput = {
    document_type: h.document_type,
    status: 'confirmed',
    invoice_kind: proforma ? 'proforma' : 'invoice',
    settlement: proforma ? null : settlement,
    contact_id: h.contact_id,
    date: h.isoDate,
    description: h.description?.trim() ? h.description : null,
    invoice_number: h.invoice_number ?? '',
    invoice_number_auto: h.invoice_number_auto,
    numbering_year: h.numbering_year,
    subtotal: totals.subtotal,
    tax_value: totals.tax_value,
    discount_value: totals.discount_value,
    payable_amount: totals.payable_amount,
    tax_enabled: taxOn,
    discount_enabled: discountOn,
    tax_mode: taxOn && h.tax_scope === 'invoice' && h.tax_mode === 'fixed' ? 'fixed' : 'percent',
    tax_rate: taxOn && h.tax_scope === 'invoice' && h.tax_mode !== 'fixed' ? Number(h.tax_rate) || 0 : 0,
    discount_mode: discountOn && h.discount_scope === 'invoice' ? h.discount_mode : 'percent',
    discount_rate:
      discountOn && h.discount_scope === 'invoice' && h.discount_mode === 'percent' ? Number(h.discount_rate) || 0 : 0,
    adjustment_scope: 'invoice',
    tax_scope: taxOn ? h.tax_scope : 'invoice',
    discount_scope: discountOn ? h.discount_scope : 'invoice',
    currency_label: h.currency_label,
    currency_precision: h.currency_precision,
    seller_branding: proforma ? h.seller_branding : null,
  };
  const items: DocumentItemInput[] = rows.map((r) => {
    const item: DocumentItemInput = {
      product_id: r.product_id as number,
      preferred_layer_id: r.preferred_layer_id ?? null,
      quantity: Number(r.quantity),
      unit_price: roundAmount(r.unit_price ?? 0),
      line_total: roundAmount(r.line_total),
      note: r.note ? r.note : null,
      discount_rate: r.discount_mode === 'fixed' ? 0 : r.discount_rate,
      discount_value: roundAmount(r.discount_value),
      tax_rate: r.tax_mode === 'fixed' ? 0 : r.tax_rate,
      tax_value: roundAmount(r.tax_value),
    };
    if (h.document_type === 'purchase') item.suggested_sale_price = roundAmount(r.suggested_sale_price);
    return item;
  });
  return { document, items };
}

/** The rows of a loaded document: a stored rate above 0 is a percentage, else the stored amount is fixed. */
export function rowsFromDetail(detail: Pick<DocumentDetail, 'items'>): FormRow[] {
  return detail.items.map((i) => ({
    ...newRow(`edit-${i.id}`),
    product_id: i.product_id,
    quantity: i.quantity,
    unit_price: i.unit_price,
    suggested_sale_price: i.suggested_sale_price ?? 0,
    line_total: i.line_total,
    note: i.note ?? '',
    discount_mode: i.discount_rate > 0 ? 'percent' : 'fixed',
    discount_rate: i.discount_rate,
    discount_value: i.discount_value,
    tax_mode: i.tax_rate > 0 ? 'percent' : 'fixed',
    tax_rate: i.tax_rate,
    tax_value: i.tax_value,
  }));
}

export type StoredAdjustments = {
  tax_enabled: boolean;
  tax_scope: Scope;
  tax_mode: AdjustMode;
  tax_rate: number;
  tax_value: number;
  discount_enabled: boolean;
  discount_scope: Scope;
  discount_mode: AdjustMode;
  discount_rate: number;
  discount_value: number;
};

type AdjustedDetail = Pick<
  DocumentDetail,
  | 'tax_enabled'
  | 'tax_mode'
  | 'tax_rate'
  | 'tax_value'
  | 'discount_enabled'
  | 'discount_mode'
  | 'discount_rate'
  | 'discount_value'
  | 'adjustment_scope'
>;

/**
 * The tax and discount fields of a loaded document. The document keeps one
 * scope for both; when it is "line", an adjustment stored with a rate or a
 * fixed mode of its own was made on the whole invoice, and the other one row
 * by row (an invoice-wide adjustment read as row by row would be summed from
 * the rows and lost).
 */
export function adjustmentsFromDetail(d: AdjustedDetail): StoredAdjustments {
  const line = d.adjustment_scope === 'line';
  const taxMode: AdjustMode = d.tax_mode === 'fixed' ? 'fixed' : 'percent';
  const discountMode: AdjustMode = d.discount_mode === 'fixed' ? 'fixed' : 'percent';
  const taxOwn = taxMode === 'fixed' || Number(d.tax_rate) > 0;
  const discountOwn = discountMode === 'fixed' || Number(d.discount_rate) > 0;
  return {
    tax_enabled: !!d.tax_enabled,
    tax_scope: line && !taxOwn ? 'line' : 'invoice',
    tax_mode: taxMode,
    tax_rate: Number(d.tax_rate) || 0,
    tax_value: Number(d.tax_value) || 0,
    discount_enabled: !!d.discount_enabled,
    discount_scope: line && !discountOwn ? 'line' : 'invoice',
    discount_mode: discountMode,
    discount_rate: Number(d.discount_rate) || 0,
    discount_value: Number(d.discount_value) || 0,
  };
}

/** A stored document with a tax or discount keeps them editable even while the setting hides them for new ones. */
export const hasStoredAdjustments = (d: Pick<DocumentDetail, 'tax_enabled' | 'discount_enabled'> | null | undefined) =>
  !!d && (!!d.tax_enabled || !!d.discount_enabled);

export function remainingOf(d: {
  payable_amount: number;
  paid_amount: number;
  remaining_amount?: number | null;
}): number {
  const r = d.remaining_amount;
  return r !== null && r !== undefined && Number.isFinite(Number(r)) ? Number(r) : d.payable_amount - d.paid_amount;
}

/** The hidden payment state of a loaded document, sent back as its settlement when it is saved again. */
export function hiddenFromDetail(
  d: Pick<DocumentDetail, 'payment_status' | 'payment_method' | 'payable_amount' | 'paid_amount' | 'remaining_amount'>,
): HiddenPayment {
  return {
    settlement_mode: d.payment_status === 'paid' && remainingOf(d) === 0 ? 'full' : 'partial',
    payment_method: d.payment_method || 'cash',
    financial_account_id: null,
    initial_paid_amount: d.paid_amount || 0,
    payment_due_days: 30,
  };
}

export type DraftRowSource = {
  key?: number | string;
  product_id: number;
  quantity?: number | null;
  unit_price?: number | null;
  line_total?: number | null;
  note?: string | null;
};

export function rowsFromDraft(
  items: readonly DraftRowSource[],
  salePrice: (productId: number) => number | undefined,
): FormRow[] {
  return items.map((d) => {
    const quantity = d.quantity ?? 1;
    const price = d.unit_price ?? salePrice(d.product_id) ?? 0;
    return {
      ...newRow(d.key !== undefined ? String(d.key) : `draft-${d.product_id}`),
      product_id: d.product_id,
      quantity,
      unit_price: price,
      line_total: d.line_total ?? roundAmount(quantity * price),
      note: d.note ?? '',
    };
  });
}

export type { CreateInstallmentPlanInput };

// ---- payment terms chosen before a new invoice is saved ----

export type TermsMode = 'full' | 'credit' | 'partial' | 'installment';

export const PAYMENT_METHOD_CHOICES = [
  { value: 'cash', label: 'نقد' },
  { value: 'card', label: 'کارت به کارت' },
  { value: 'transfer', label: 'واریز بانکی' },
  { value: 'cheque', label: 'چک' },
  { value: 'other', label: 'سایر' },
] as const;

export const TERMS_TEXTS = {
  overpayNeedsContact: 'برای پرداخت بیشتر از مبلغ فاکتور، ابتدا طرف حساب انتخاب کنید.',
  modeButton: { full: 'نقد', partial: 'جزئی', installment: 'اقساط' } as Record<string, string>,
} as const;

export type TermsValues = {
  payment_mode: TermsMode;
  payment_method?: string | null;
  financial_account_id?: number | null;
  full_paid_amount?: number | null;
  initial_paid_amount?: number | null;
  payment_due_days?: number | null;
  cheque_number?: string | null;
  bank_name?: string | null;
  cheque_date?: string | null; // issue, "YYYY-MM-DD"
  cheque_due_date?: string | null; // "YYYY-MM-DD"
  cheque_branch?: string | null;
  account_number?: string | null;
  cheque_account_holder?: string | null;
  installment?: Partial<CreateInstallmentPlanInput> | null;
};

const trimmedOrNull = (v: unknown) => {
  const t = typeof v === 'string' ? v.trim() : '';
  return t ? t : null;
};

/** The dialog's fields when it opens again on the terms chosen before (or fresh, on the payable amount). */
export function termsInitialValues(previous: DocumentSettlementInput | null | undefined, payable: number): TermsValues {
  if (!previous)
    return {
      payment_mode: 'full',
      payment_method: 'cash',
      full_paid_amount: payable,
      initial_paid_amount: 0,
      payment_due_days: 30,
    };
  const credit = previous.mode === 'partial' && !previous.initial_paid_amount;
  const mode = (credit ? 'credit' : (previous.mode ?? 'full')) as TermsMode;
  return {
    payment_mode: mode,
    payment_method: previous.payment_method ?? 'cash',
    financial_account_id: previous.account_id ?? null,
    initial_paid_amount: previous.initial_paid_amount ?? 0,
    full_paid_amount: previous.initial_paid_amount ?? payable,
    payment_due_days: previous.payment_due_days ?? 30,
    cheque_number: previous.cheque_number ?? null,
    bank_name: previous.cheque_bank ?? null,
    cheque_branch: previous.cheque_branch ?? null,
    account_number: previous.cheque_account ?? null,
    cheque_account_holder: previous.cheque_account_holder ?? null,
    cheque_date: previous.cheque_date ?? null,
    cheque_due_date: previous.cheque_date ?? null,
    installment: previous.installment_plan ?? null,
  };
}

export type TermsOutcome =
  { kind: 'settlement'; settlement: DocumentSettlementInput; excess: number } | { kind: 'error'; message: string };

/**
 * The settlement of the chosen terms. Full payment of a different amount is a
 * partial payment; credit is a partial payment of nothing. Full mode always
 * pays in cash: its method field is hidden, so a cheque chosen earlier in
 * partial mode would otherwise be sent without any of its details.
 */
export function termsToSettlement(v: TermsValues, payable: number, hasContact: boolean): TermsOutcome {
  const P = roundAmount(payable);
  const credit = v.payment_mode === 'credit';
  let mode: 'full' | 'partial' | 'installment';
  let paid = 0;
  if (v.payment_mode === 'full') {
    paid = roundAmount(Number(v.full_paid_amount) || 0);
    mode = paid === P ? 'full' : 'partial';
  } else if (v.payment_mode === 'partial') {
    paid = roundAmount(Number(v.initial_paid_amount) || 0);
    mode = 'partial';
  } else if (credit) mode = 'partial';
  else mode = 'installment';
  const excess = mode === 'partial' ? paid - P : 0;
  if (excess > 0 && !hasContact) return { kind: 'error', message: TERMS_TEXTS.overpayNeedsContact };

  if (mode === 'installment') {
    const plan = v.installment ?? {};
    return {
      kind: 'settlement',
      excess: 0,
      settlement: {
        mode: 'installment',
        payment_method: 'cash',
        account_id: null,
        initial_paid_amount: null,
        payment_due_days: null,
        installment_plan: {
          down_payment: roundAmount(Number(plan.down_payment) || 0),
          profit_percentage: Number(plan.profit_percentage) || 0,
          number_of_installments: roundAmount(Number(plan.number_of_installments) || 0),
          installment_period: plan.installment_period || 'monthly',
          start_date: plan.start_date ?? '',
          description: trimmedOrNull(plan.description),
          internal_notes: null,
          profit_method: plan.profit_method || 'simple',
        },
      },
    };
  }
  const method = credit || v.payment_mode === 'full' ? 'cash' : v.payment_method || 'cash';
  const settlement: DocumentSettlementInput = {
    mode,
    payment_method: method,
    account_id: credit || method === 'cheque' ? null : (v.financial_account_id ?? null),
    initial_paid_amount: mode === 'partial' ? paid : null,
    payment_due_days: mode === 'partial' ? (v.payment_due_days ?? 30) : null,
    installment_plan: null,
  };
  if (method === 'cheque') {
    Object.assign(settlement, {
      cheque_number: trimmedOrNull(v.cheque_number),
      cheque_date: trimmedOrNull(v.cheque_due_date) ?? trimmedOrNull(v.cheque_date),
      cheque_bank: trimmedOrNull(v.bank_name),
      cheque_branch: trimmedOrNull(v.cheque_branch),
      cheque_account: trimmedOrNull(v.account_number),
      cheque_account_holder: trimmedOrNull(v.cheque_account_holder),
    });
  }
  return { kind: 'settlement', settlement, excess: Math.max(0, excess) };
}

/** The payment-terms button's label once terms are chosen. */
export function termsButtonLabel(s: DocumentSettlementInput | null): string {
  if (!s?.mode) return 'شرایط پرداخت';
  return `شرایط پرداخت: ${TERMS_TEXTS.modeButton[s.mode] ?? ''}`;
}

// ---- pickers that create ----

/**
 * The product that Enter in a row's search box means: an exact name, then a
 * code (typed in either digit form, any letter case), then a name containing
 * the text. None means the user is naming a new product.
 */
export function findProductByText<P extends { name: string; code?: string | null }>(
  products: readonly P[],
  text: string,
): P | undefined {
  const t = text.trim();
  if (!t) return undefined;
  const code = toLatinDigits(t).toLowerCase();
  const lower = t.toLowerCase();
  return (
    products.find((p) => p.name === t) ??
    products.find((p) => !!p.code && toLatinDigits(p.code).toLowerCase() === code) ??
    products.find((p) => p.name.toLowerCase().includes(lower))
  );
}

export const newProductLink = (text: string) => `افزودن «${text}» به عنوان کالای جدید`;
export const newContactLink = (text: string) => `افزودن «${text}» به عنوان طرف حساب جدید`;

// Leaving a form whose values the user changed asks first.
export const LEAVE_TEXTS = {
  title: 'خروج بدون ذخیره',
  body: 'تغییرات این فاکتور ذخیره نشده است و از بین می‌رود. خارج می‌شوید؟',
  ok: 'بله، خارج شو',
  cancel: 'ادامه ویرایش',
} as const;

// ---- the thank-you SMS ----

export const THANK_YOU_TEXTS = {
  button: 'ارسال پیامک',
  tooltip: 'ارسال پیامک تشکر به مشتری',
  noContact: 'لطفاً ابتدا مخاطب را انتخاب کنید',
  contactMissing: 'مخاطب یافت نشد',
  noPhoneTitle: 'مخاطب شماره موبایل ندارد',
  noPhoneBody: (name: string) => `${name} شماره موبایل ثبت شده ندارد. آیا مایل هستید اطلاعات ایشان را تکمیل کنید؟`,
  editContact: 'بله، ویرایش اطلاعات',
  keepContact: 'خیر',
  editTitle: 'ویرایش اطلاعات مخاطب',
  sent: 'پیامک تشکر ارسال شد',
  failed: 'خطا در ارسال پیامک',
  // sent as it stands when the template setting was emptied
  defaultText: 'از خرید شما سپاسگزاریم.',
} as const;

type PhonedContact = { phone_fax?: string | null; profile?: { phone_fax?: string | null } | null };

/** The number a thank-you goes to: the contact's own, else its profile's; a blank one counts as none. */
export function thankYouPhone(contact: PhonedContact): string | null {
  for (const phone of [contact.phone_fax, contact.profile?.phone_fax]) {
    const t = String(phone ?? '').trim();
    if (t) return t;
  }
  return null;
}

export type ThankYouFacts = { name: string; invoiceNumber: string; payable: number };

/**
 * The thank-you text: the template (the default text when it is empty) with
 * each variable filled in one pass, so that a filled-in value that itself
 * reads like a variable (a contact named "{amount}") is sent as it stands.
 */
export function thankYouMessage(
  template: string | null | undefined,
  facts: ThankYouFacts,
  money: { currencyLabel: string; precision: number },
): string {
  const text = String(template ?? '').trim() ? String(template) : THANK_YOU_TEXTS.defaultText;
  const values: Record<string, string> = {
    name: facts.name,
    invoice_number: facts.invoiceNumber,
    amount: formatMoney(facts.payable, money.currencyLabel, money.precision),
  };
  return text.replace(/\{(name|invoice_number|amount)\}/g, (_, key: string) => values[key]);
}
