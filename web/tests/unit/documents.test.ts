import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Document } from '../../src/services/documents';
import {
  applyFifoSuggestion,
  averageLayerCost,
  buildDocumentPayload,
  changeRowField,
  choseProduct,
  computeDocumentTotals,
  DOCUMENT_TEXTS as T,
  firstValidationMessage,
  adjustmentsFromDetail,
  hasStoredAdjustments,
  hiddenFromDetail,
  isDuplicateProductRow,
  newRow,
  purchasePricesMissing,
  rowsFromDetail,
  rowsFromDraft,
  settlementAtSave,
  settlementFromHidden,
  termsInitialValues,
  termsToSettlement,
  thankYouMessage,
  thankYouPhone,
  validateDocumentInput,
  type FormRow,
  type HeaderValues,
  type TotalsInput,
} from '../../src/pages/documents/documentsLogic';
import {
  documentSearchText,
  filterDocuments,
  EMPTY_FILTERS,
  listTotals,
  readPageSize,
  PAGE_SIZE_KEY,
  prepareSearchTexts,
  refilter,
  refilterInSteps,
  searchTextOf,
  toggleFilter,
  type ListFilters,
} from '../../src/pages/documents/documentListLogic';
import { useDocumentStore } from '../../src/stores/documentStore';
import { useSessionStore } from '../../src/stores/sessionStore';
import { useDraftInvoiceStore } from '../../src/stores/draftInvoiceStore';
import { DEFAULT_SMS_THANK_YOU_TEMPLATE } from '../../src/stores/settingsStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';
import { forgetEarlyReads, startEarlyRead } from '../../src/transport/earlyRead';

// A row as the user builds it: the product at a price, then the typed fields in order.
function row(
  key: string,
  productId: number,
  quantity: number,
  price: number,
  typed: Partial<Record<Parameters<typeof changeRowField>[1], unknown>> = {},
): FormRow {
  let r = choseProduct({ ...newRow(key), quantity }, { id: productId, sale_price: price }, 'sale');
  for (const [field, value] of Object.entries(typed))
    r = changeRowField(r, field as Parameters<typeof changeRowField>[1], value);
  return r;
}

const invoiceLevel: Omit<TotalsInput, 'items'> = {
  adjustmentsEnabled: true,
  taxEnabled: true,
  taxRate: 9,
  discountEnabled: true,
  discountMode: 'percent',
  discountRate: 10,
  discountValueFixed: 0,
  taxScope: 'invoice',
  discountScope: 'invoice',
};

describe('row arithmetic and totals', () => {
  it('rounds each row and the invoice amounts half up, as they are stored', () => {
    const cases: Array<{
      name: string;
      items: FormRow[];
      opts: Partial<TotalsInput>;
      want: [number, number, number, number];
    }> = [
      {
        name: 'invoice discount then tax on the rest',
        items: [row('a', 1, 1.5, 333), row('b', 2, 2, 1005)],
        opts: {},
        want: [2510, 251, 203, 2462],
      },
      {
        name: 'adjustments off in the settings',
        items: [row('a', 1, 1.5, 333), row('b', 2, 2, 1005)],
        opts: { adjustmentsEnabled: false },
        want: [2510, 0, 0, 2510],
      },
      {
        name: 'fixed discount above the subtotal',
        items: [row('a', 1, 1, 1000)],
        opts: { discountMode: 'fixed', discountValueFixed: 1500 },
        want: [1000, 1500, 0, 0],
      },
      {
        name: 'binary halves still round up',
        items: [row('a', 1, 0.15, 1010), row('b', 2, 1, 852)],
        opts: { discountRate: 12.5, taxEnabled: false },
        want: [1004, 126, 0, 878],
      },
      {
        name: 'row by row: percent, fixed discount, fixed tax',
        items: [
          row('a', 1, 1, 1000, { discount_rate: 10, tax_rate: 9 }),
          row('b', 2, 1, 333, { discount_mode: 'fixed', discount_value: 50, tax_rate: 9 }),
          { ...row('c', 3, 1, 200), tax_mode: 'fixed', tax_value: 7 },
        ],
        opts: { taxScope: 'line', discountScope: 'line' },
        want: [1533, 150, 113, 1496],
      },
    ];
    for (const c of cases) {
      const t = computeDocumentTotals({ ...invoiceLevel, ...c.opts, items: c.items });
      expect([t.subtotal, t.discount_value, t.tax_value, t.payable_amount], c.name).toEqual(c.want);
    }
  });

  it('keeps a row consistent through each kind of change', () => {
    let r = row('a', 1, 2, 1000, { discount_rate: 10, tax_rate: 9 });
    expect([r.line_total, r.discount_value, r.tax_value]).toEqual([2000, 200, 162]);
    r = changeRowField(r, 'quantity', 3);
    expect([r.line_total, r.discount_value, r.tax_value]).toEqual([3000, 300, 243]);
    r = changeRowField(r, 'discount_mode', 'fixed');
    expect([r.discount_value, r.tax_value]).toEqual([0, 270]);
    r = changeRowField(r, 'discount_value', 1000);
    expect(r.tax_value).toBe(180);
    r = { ...r, fifo_layer_breakdown: [{ layer_id: 1, quantity: 3, unit_cost: 1, suggested_sale_price: 1 }] };
    r = changeRowField(r, 'unit_price', 999.6);
    expect([r.line_total, r.fifo_layer_breakdown]).toEqual([2999, null]);
  });

  it('prices products by the document type and takes the FIFO suggestion', () => {
    // A purchase row takes the product's known prices; a product without them leaves the row to be typed.
    const known = choseProduct(
      { ...newRow('a'), quantity: 2, unit_price: 50 },
      { id: 7, sale_price: 1200, purchase_price: 900 },
      'purchase',
    );
    expect([known.unit_price, known.suggested_sale_price, known.line_total]).toEqual([900, 1200, 1800]);
    expect(purchasePricesMissing('purchase', [known])).toBe(false);
    const p = choseProduct({ ...newRow('a'), quantity: 2, unit_price: 50 }, { id: 7, sale_price: 0 }, 'purchase');
    expect([p.unit_price, p.suggested_sale_price, p.line_total]).toEqual([0, 0, 0]);
    expect(purchasePricesMissing('purchase', [p])).toBe(true);
    expect(purchasePricesMissing('purchase', [{ ...p, unit_price: 10, suggested_sale_price: 12 }])).toBe(false);
    const s = applyFifoSuggestion(row('b', 7, 3, 1200), 1100.5, [
      { layer_id: 1, quantity: 1, unit_cost: 800, suggested_sale_price: 1000 },
      { layer_id: 2, quantity: 2, unit_cost: 901, suggested_sale_price: 1151 },
    ]);
    expect([s.unit_price, s.line_total]).toEqual([1101, 3303]);
    expect(averageLayerCost(s.fifo_layer_breakdown ?? [])).toBe(867);
    expect(applyFifoSuggestion(s, 5, []).fifo_layer_breakdown).toBeNull();
    expect(averageLayerCost([])).toBe(0);
  });
});

describe('checks at save', () => {
  const rows = [row('a', 1, 1, 10), row('b', 1, 0, -1), { ...newRow('c'), unit_price: null }];
  it('reports the fields and then one message in their order', () => {
    const cases = [
      { name: 'nothing', values: {}, rows: [], dup: false, want: T.contactRequired, items: T.itemsRequired },
      {
        name: 'no rows',
        values: { contact_id: 1, date: 'x' },
        rows: [],
        dup: false,
        want: T.itemsRequired,
        items: T.itemsRequired,
      },
      {
        name: 'no date',
        values: { contact_id: 1 },
        rows: [row('a', 1, 1, 1)],
        dup: false,
        want: T.invoiceDateRequired,
        items: undefined,
      },
      {
        name: 'a repeated product',
        values: { contact_id: 1, date: 'x' },
        rows,
        dup: false,
        want: T.productOnce,
        items: T.productOnce,
      },
      {
        name: 'repeats allowed',
        values: { contact_id: 1, date: 'x' },
        rows,
        dup: true,
        want: T.quantityInvalid,
        items: undefined,
      },
      {
        name: 'all good',
        values: { contact_id: 1, date: 'x' },
        rows: [row('a', 1, 1, 0)],
        dup: false,
        want: null,
        items: undefined,
      },
    ];
    for (const c of cases) {
      const v = validateDocumentInput(c.values, c.rows, { allowDuplicateProducts: c.dup });
      expect(firstValidationMessage(v), c.name).toBe(c.want);
      expect(v.items, c.name).toBe(c.items);
    }
    const v = validateDocumentInput({ contact_id: 1, date: 'x' }, rows, { allowDuplicateProducts: false });
    expect(v.itemDetails).toEqual([
      {},
      { product: T.duplicateRow, quantity: T.quantityInvalid, unit_price: T.unitPriceInvalid },
      { product: T.productRequired, unit_price: T.unitPriceInvalid },
    ]);
    expect(isDuplicateProductRow(rows, 1, 'a')).toBe(true);
    expect(isDuplicateProductRow(rows.slice(0, 1), 1, 'a')).toBe(false);
    expect(isDuplicateProductRow(rows, null)).toBe(false);
  });
});

describe('settlement', () => {
  const iso = (v: unknown) => (typeof v === 'string' ? v : '2026-12-15');
  it('turns the chosen terms into what create_document books', () => {
    const P = 1_000_000;
    const cases = [
      {
        name: 'full, less than payable',
        v: { payment_mode: 'full', full_paid_amount: 700_000, financial_account_id: 4 },
        contact: true,
        want: {
          mode: 'partial',
          payment_method: 'cash',
          account_id: 4,
          initial_paid_amount: 700_000,
          payment_due_days: 30,
        },
      },
      {
        name: 'full, exactly',
        v: { payment_mode: 'full', full_paid_amount: P, financial_account_id: 4 },
        contact: false,
        want: {
          mode: 'full',
          payment_method: 'cash',
          account_id: 4,
          initial_paid_amount: null,
          payment_due_days: null,
        },
      },
      {
        name: 'full keeps cash after a cheque in partial',
        v: { payment_mode: 'full', payment_method: 'cheque', full_paid_amount: P },
        contact: true,
        want: { mode: 'full', payment_method: 'cash', initial_paid_amount: null },
      },
      {
        name: 'credit',
        v: { payment_mode: 'credit', payment_method: 'card', financial_account_id: 4, payment_due_days: 45 },
        contact: true,
        want: {
          mode: 'partial',
          payment_method: 'cash',
          account_id: null,
          initial_paid_amount: 0,
          payment_due_days: 45,
        },
      },
      {
        name: 'partial cheque',
        v: {
          payment_mode: 'partial',
          payment_method: 'cheque',
          financial_account_id: 4,
          initial_paid_amount: 400_000,
          cheque_number: ' 12 ',
          bank_name: 'ملت',
          cheque_date: '2026-12-01',
          cheque_due_date: '2027-01-10',
          cheque_branch: '',
        },
        contact: true,
        want: {
          mode: 'partial',
          payment_method: 'cheque',
          account_id: null,
          initial_paid_amount: 400_000,
          cheque_number: '12',
          cheque_bank: 'ملت',
          cheque_date: '2027-01-10',
          cheque_branch: null,
          cheque_account: null,
          cheque_account_holder: null,
        },
      },
    ] as const;
    for (const c of cases) {
      const out = termsToSettlement(c.v as never, P, c.contact);
      expect(out.kind, c.name).toBe('settlement');
      if (out.kind === 'settlement') expect(out.settlement, c.name).toMatchObject(c.want);
    }
    expect(termsToSettlement({ payment_mode: 'partial', initial_paid_amount: P + 5 }, P, false)).toEqual({
      kind: 'error',
      message: 'برای پرداخت بیشتر از مبلغ فاکتور، ابتدا طرف حساب انتخاب کنید.',
    });
    const over = termsToSettlement({ payment_mode: 'partial', initial_paid_amount: P + 5 }, P, true);
    expect(over.kind === 'settlement' && over.excess).toBe(5);
  });

  it('reopens credit as credit and checks an installment plan at save', () => {
    const credit = termsToSettlement({ payment_mode: 'credit', payment_due_days: 20 }, 500, true);
    expect(credit.kind === 'settlement' && termsInitialValues(credit.settlement, 500).payment_mode).toBe('credit');
    const plan = termsToSettlement(
      { payment_mode: 'installment', installment: { number_of_installments: 1.4, down_payment: 10.6 } },
      500,
      false,
    );
    if (plan.kind !== 'settlement') throw new Error('no plan');
    expect(plan.settlement.installment_plan).toMatchObject({
      down_payment: 11,
      installment_period: 'monthly',
      profit_method: 'simple',
    });
    const hidden = {
      settlement_mode: 'full' as const,
      payment_method: 'cash',
      financial_account_id: 3,
      initial_paid_amount: 0,
      payment_due_days: 30,
    };
    expect(settlementAtSave('invoice', plan.settlement, hidden, iso)).toEqual({ error: T.installmentCount });
    const three = {
      ...plan.settlement,
      installment_plan: { ...plan.settlement.installment_plan!, number_of_installments: 3 },
    };
    const saved = settlementAtSave('invoice', three, hidden, iso);
    expect('settlement' in saved && saved.settlement?.installment_plan?.start_date).toBe('2026-12-15');
    expect(
      settlementAtSave(
        'invoice',
        { ...three, installment_plan: { ...three.installment_plan!, start_date: 'bad' } },
        hidden,
        () => '',
      ),
    ).toEqual({ error: T.installmentStart });
    expect(settlementAtSave('proforma', three, hidden, iso)).toEqual({ settlement: null });
    expect(settlementAtSave('invoice', null, hidden, iso)).toEqual({ settlement: settlementFromHidden(hidden) });
  });

  it('sends an edited document back with its own payment state', () => {
    const cases = [
      {
        d: {
          payment_status: 'paid',
          payment_method: 'card',
          payable_amount: 100,
          paid_amount: 100,
          remaining_amount: 0,
        },
        want: { mode: 'full', payment_method: 'card', initial_paid_amount: null },
      },
      {
        d: {
          payment_status: 'partial',
          payment_method: '',
          payable_amount: 100,
          paid_amount: 40,
          remaining_amount: 60,
        },
        want: { mode: 'partial', payment_method: 'cash', initial_paid_amount: 40, payment_due_days: 30 },
      },
      {
        d: {
          payment_status: 'unpaid',
          payment_method: 'cheque',
          payable_amount: 100,
          paid_amount: 0,
          remaining_amount: 100,
        },
        want: { mode: 'partial', payment_method: 'cheque', initial_paid_amount: 0, cheque_number: null },
      },
    ];
    for (const c of cases) expect(settlementFromHidden(hiddenFromDetail(c.d))).toMatchObject(c.want);
  });
});

describe('the document record', () => {
  const header: HeaderValues = {
    document_type: 'sale',
    invoice_kind: 'invoice',
    contact_id: 5,
    isoDate: '2026-12-15',
    description: '',
    invoice_number: 'S-1',
    invoice_number_auto: true,
    numbering_year: '1405',
    tax_enabled: true,
    tax_scope: 'line',
    tax_rate: 9,
    discount_enabled: true,
    discount_scope: 'invoice',
    discount_mode: 'fixed',
    discount_rate: 5,
    adjustmentsEnabled: true,
    currency_label: 'تومان',
    currency_precision: 0,
    seller_branding: { seller_name: 'x' },
  };
  const rows = [
    row('a', 1, 1.5, 333, { tax_rate: 9 }),
    { ...row('b', 2, 1, 100), tax_mode: 'fixed' as const, tax_value: 4 },
  ];
  it('sends the totals and the adjustment fields as the native side stores them', () => {
    const totals = computeDocumentTotals({
      ...invoiceLevel,
      discountMode: 'fixed',
      discountValueFixed: 30,
      taxScope: 'line',
      items: rows,
    });
    const { document, items } = buildDocumentPayload(
      header,
      rows,
      totals,
      settlementFromHidden(
        hiddenFromDetail({
          payment_status: 'paid',
          payment_method: 'cash',
          payable_amount: 1,
          paid_amount: 1,
          remaining_amount: 0,
        }),
      ),
    );
    expect(document).toMatchObject({
      document_type: 'sale',
      status: 'confirmed',
      invoice_kind: 'invoice',
      description: null,
      subtotal: 600,
      discount_value: 30,
      tax_value: 49,
      payable_amount: 619,
      tax_rate: 0,
      discount_mode: 'fixed',
      discount_rate: 0,
      tax_scope: 'line',
      discount_scope: 'invoice',
      adjustment_scope: 'invoice',
      seller_branding: null,
      settlement: { mode: 'full' },
    });
    expect(
      items.map((i) => [i.unit_price, i.line_total, i.tax_rate, i.tax_value, 'suggested_sale_price' in i]),
    ).toEqual([
      [333, 500, 9, 45, false],
      [100, 100, 0, 4, false],
    ]);
    const off = buildDocumentPayload({ ...header, adjustmentsEnabled: false, invoice_kind: 'proforma' }, rows, totals, {
      mode: 'full',
    });
    expect(off.document).toMatchObject({
      tax_enabled: false,
      discount_enabled: false,
      tax_scope: 'invoice',
      discount_mode: 'percent',
      invoice_kind: 'proforma',
      settlement: null,
      seller_branding: { seller_name: 'x' },
    });
    const purchase = buildDocumentPayload(
      { ...header, document_type: 'purchase', invoice_kind: 'proforma' },
      [{ ...rows[0], suggested_sale_price: 410.4 }],
      totals,
      null,
    );
    expect([purchase.document.invoice_kind, purchase.items[0].suggested_sale_price]).toEqual(['invoice', 410]);
  });
});

describe('a stored document edited again', () => {
  type Stored = Parameters<typeof adjustmentsFromDetail>[0];
  const none: Stored = {
    tax_enabled: false,
    tax_mode: 'percent',
    tax_rate: 0,
    tax_value: 0,
    discount_enabled: false,
    discount_mode: 'percent',
    discount_rate: 0,
    discount_value: 0,
    adjustment_scope: 'invoice',
  };
  const item = (
    id: number,
    fields: Partial<{
      quantity: number;
      unit_price: number;
      line_total: number;
      discount_rate: number;
      discount_value: number;
      tax_rate: number;
      tax_value: number;
    }>,
  ) => ({
    id,
    document_id: 1,
    product_id: id,
    quantity: 1,
    unit_price: 0,
    line_total: 0,
    note: null,
    discount_rate: 0,
    discount_value: 0,
    tax_rate: 0,
    tax_value: 0,
    unit_cost: 0,
    suggested_sale_price: 0,
    product_name: 'p',
    product_code: 'P1',
    item_type: 'product',
    ...fields,
  });
  const header = (a: ReturnType<typeof adjustmentsFromDetail>): HeaderValues => ({
    document_type: 'sale',
    invoice_kind: 'invoice',
    contact_id: 5,
    isoDate: '2026-12-15',
    invoice_number: 'S-1',
    invoice_number_auto: false,
    numbering_year: '1405',
    adjustmentsEnabled: hasStoredAdjustments(a),
    currency_label: 'تومان',
    currency_precision: 0,
    seller_branding: null,
    ...a,
  });
  const totalsOf = (a: ReturnType<typeof adjustmentsFromDetail>, rows: FormRow[]) =>
    computeDocumentTotals({
      items: rows,
      adjustmentsEnabled: hasStoredAdjustments(a),
      taxEnabled: a.tax_enabled,
      taxRate: a.tax_rate,
      taxMode: a.tax_mode,
      taxValueFixed: a.tax_value,
      discountEnabled: a.discount_enabled,
      discountMode: a.discount_mode,
      discountRate: a.discount_rate,
      discountValueFixed: a.discount_value,
      taxScope: a.tax_scope,
      discountScope: a.discount_scope,
    });

  // Each stored document is loaded, one quantity is changed, and the totals and the record sent back are checked.
  const cases: Array<{
    name: string;
    stored: Partial<Stored>;
    items: ReturnType<typeof item>[];
    want: {
      totals: [number, number, number, number];
      document: Record<string, unknown>;
      itemAdjustments?: Array<[number, number, number, number]>;
    };
  }> = [
    {
      name: 'a fixed invoice tax stays that amount',
      stored: { tax_enabled: true, tax_mode: 'fixed', tax_value: 100000 },
      items: [item(1, { quantity: 1, unit_price: 1000000, line_total: 1000000 })],
      want: {
        totals: [2000000, 0, 100000, 2100000],
        document: {
          tax_enabled: true,
          tax_mode: 'fixed',
          tax_rate: 0,
          tax_value: 100000,
          payable_amount: 2100000,
          tax_scope: 'invoice',
        },
      },
    },
    {
      name: 'an invoice tax rate and a fixed discount',
      stored: { tax_enabled: true, tax_rate: 9, discount_enabled: true, discount_mode: 'fixed', discount_value: 50000 },
      items: [item(1, { quantity: 1, unit_price: 1000000, line_total: 1000000 })],
      want: {
        totals: [2000000, 50000, 175500, 2125500],
        document: {
          tax_mode: 'percent',
          tax_rate: 9,
          discount_mode: 'fixed',
          discount_value: 50000,
          discount_rate: 0,
          payable_amount: 2125500,
        },
      },
    },
    {
      name: 'row taxes beside a fixed invoice discount keep their own scopes',
      stored: {
        adjustment_scope: 'line',
        tax_enabled: true,
        tax_value: 90,
        discount_enabled: true,
        discount_mode: 'fixed',
        discount_value: 30,
      },
      items: [item(1, { quantity: 1, unit_price: 1000, line_total: 1000, tax_rate: 9, tax_value: 90 })],
      want: {
        totals: [2000, 30, 180, 2150],
        document: {
          tax_scope: 'line',
          discount_scope: 'invoice',
          discount_mode: 'fixed',
          discount_value: 30,
          tax_value: 180,
        },
        itemAdjustments: [[0, 0, 9, 180]],
      },
    },
    {
      name: 'row discounts beside an invoice tax rate',
      stored: {
        adjustment_scope: 'line',
        tax_enabled: true,
        tax_rate: 10,
        tax_value: 95,
        discount_enabled: true,
        discount_value: 50,
      },
      items: [item(1, { quantity: 1, unit_price: 1000, line_total: 1000, discount_value: 50 })],
      want: {
        totals: [2000, 50, 195, 2145],
        document: { tax_scope: 'invoice', discount_scope: 'line', tax_rate: 10, discount_value: 50 },
        itemAdjustments: [[0, 50, 0, 0]],
      },
    },
  ];
  it('keeps its tax and discount through an edit of a quantity', () => {
    for (const c of cases) {
      const stored = { ...none, ...c.stored };
      const a = adjustmentsFromDetail(stored);
      const rows = rowsFromDetail({ items: c.items }).map((r, i) => (i === 0 ? changeRowField(r, 'quantity', 2) : r));
      const totals = totalsOf(a, rows);
      expect([totals.subtotal, totals.discount_value, totals.tax_value, totals.payable_amount], c.name).toEqual(
        c.want.totals,
      );
      const { document, items } = buildDocumentPayload(header(a), rows, totals, null);
      expect(document, c.name).toMatchObject(c.want.document);
      if (c.want.itemAdjustments)
        expect(
          items.map((i) => [i.discount_rate, i.discount_value, i.tax_rate, i.tax_value]),
          c.name,
        ).toEqual(c.want.itemAdjustments);
    }
  });

  it('shows adjustments for a document that has them, even with the setting off', () => {
    expect(hasStoredAdjustments({ ...none })).toBe(false);
    expect(hasStoredAdjustments({ ...none, tax_enabled: true })).toBe(true);
    expect(hasStoredAdjustments({ ...none, discount_enabled: true })).toBe(true);
    expect(hasStoredAdjustments(null)).toBe(false);
  });
});

describe('the draft invoice', () => {
  afterEach(() => useDraftInvoiceStore.getState().clearDraft());
  it('adds, merges and updates rows, and the form takes them over', () => {
    const s = useDraftInvoiceStore.getState();
    s.addItemToDraft({ id: 1, code: 'c1', name: 'پیچ', sale_price: 1000.4 }, 1.234, 'a');
    s.addItemToDraft({ id: 1, code: 'c1', name: 'پیچ', sale_price: 1200 }, 0.005);
    s.addItemToDraft({ id: 2, code: 'c2', name: 'مهره', sale_price: 10 }, 0);
    let items = useDraftInvoiceStore.getState().items;
    expect(items.map((i) => [i.product_id, i.quantity, i.unit_price, i.line_total, i.note])).toEqual([
      [1, 1.24, 1200, 1488, 'a'],
    ]);
    s.updateDraftItemByProductId(1, 2.5);
    items = useDraftInvoiceStore.getState().items;
    expect([items[0].quantity, items[0].line_total, items[0].note]).toEqual([2.5, 3000, '']);
    const rows = rowsFromDraft([...items, { product_id: 9 }], (id) => (id === 9 ? 70 : undefined));
    expect(
      rows.map((r) => [r.key.startsWith('draft-') ? r.key : 'kept', r.quantity, r.unit_price, r.line_total]),
    ).toEqual([
      ['kept', 2.5, 1200, 3000],
      ['draft-9', 1, 70, 70],
    ]);
  });
});

function doc(id: number, fields: Partial<Document>): Document {
  return {
    id,
    type: 'sale',
    document_type: 'sale',
    status: 'confirmed',
    invoice_kind: 'invoice',
    payment_type: 'cash',
    date: '2026-12-10',
    subtotal: 0,
    tax_enabled: false,
    tax_mode: 'percent',
    tax_rate: 0,
    tax_value: 0,
    discount_enabled: false,
    discount_mode: 'percent',
    discount_rate: 0,
    discount_value: 0,
    payable_amount: 0,
    paid_amount: 0,
    remaining_amount: 0,
    payment_status: 'unpaid',
    payment_method: 'cash',
    adjustment_scope: 'invoice',
    currency_label: 'تومان',
    currency_precision: 0,
    created_at: '',
    profit_amount: 0,
    ...fields,
  };
}

describe('the document list', () => {
  const rows = [
    doc(1, {
      payable_amount: 2462,
      paid_amount: 1000,
      payment_status: 'partial',
      contact_name: 'علی رضایی',
      description: 'نیم فاصله',
    }),
    doc(2, { invoice_kind: 'proforma', payable_amount: 500, payment_status: '' }),
    doc(3, {
      document_type: 'purchase',
      payable_amount: 300,
      paid_amount: 300,
      payment_status: 'paid',
      date: '2026-11-01',
    }),
    doc(4, { date: 'not a date', payable_amount: 10 }),
  ];
  // A row whose description counts its reads: a search text built again reads it again.
  function counted(id: number) {
    const reads = { n: 0 };
    const row = doc(id, {});
    Object.defineProperty(row, 'description', {
      get: () => {
        reads.n += 1;
        return `شرح ${id}`;
      },
    });
    return { row, reads };
  }

  it("builds each row's search text once, in slices between timers, and stops when told", () => {
    vi.useFakeTimers();
    try {
      const long = Array.from({ length: 7 }, (_, i) => counted(i + 1));
      let done = false;
      prepareSearchTexts(
        long.map((c) => c.row),
        () => (done = true),
        3,
      );
      expect(long.map((c) => c.reads.n)).toEqual([0, 0, 0, 0, 0, 0, 0]); // nothing before the first timer
      vi.advanceTimersToNextTimer();
      vi.advanceTimersToNextTimer();
      expect(done).toBe(false); // two slices of three rows: one row still to go
      expect(long.map((c) => c.reads.n)).toEqual([1, 1, 1, 1, 1, 1, 0]);
      vi.advanceTimersToNextTimer();
      expect(done).toBe(true);
      // searching reads no row again
      filterDocuments(
        long.map((c) => c.row),
        { ...EMPTY_FILTERS, search: 'شرح ۱' },
      );
      expect(long.map((c) => c.reads.n)).toEqual([1, 1, 1, 1, 1, 1, 1]);
      // a store change puts a new object in for a changed row: only that one is built again
      const changed = counted(3);
      const after = long.map((c) => (c.row.id === 3 ? changed.row : c.row));
      let againDone = false;
      prepareSearchTexts(after, () => (againDone = true), 3);
      vi.runAllTimers();
      expect([againDone, changed.reads.n, ...long.map((c) => c.reads.n)]).toEqual([true, 1, 1, 1, 1, 1, 1, 1, 1]);
      for (const row of after) expect(searchTextOf(row)).toBe(documentSearchText(row));

      const fresh = Array.from({ length: 4 }, (_, i) => counted(i + 1));
      let stopped = false;
      prepareSearchTexts(
        fresh.map((c) => c.row),
        () => (stopped = true),
        3,
      )();
      vi.runAllTimers();
      expect([stopped, ...fresh.map((c) => c.reads.n)]).toEqual([false, 0, 0, 0, 0]);
    } finally {
      vi.useRealTimers();
    }
  });
  it('filters by kind, type, status, dates and normalised text', () => {
    const ids = (f: Partial<typeof EMPTY_FILTERS>) =>
      filterDocuments(rows, { ...EMPTY_FILTERS, ...f }).map((d) => d.id);
    // rows 1 and 2 share a day
    const cases: Array<[string, Partial<typeof EMPTY_FILTERS>, number[]]> = [
      ['all', {}, [1, 2, 3, 4]],
      ['a status hides pre-invoices', { status: 'unpaid' }, [4]],
      ['kind', { kind: 'proforma' }, [2]],
      ['type', { type: 'purchase' }, [3]],
      ['from a day', { from: new Date(2026, 11, 10, 15) }, [1, 2]],
      ['up to a day', { to: new Date(2026, 10, 1, 8) }, [3]],
      ['Persian digits of the payable', { search: '۲۴۶۲' }, [1]],
      ['the Jalali date', { search: '۱۴۰۵/۰۸/۱۰' }, [3]],
      ['a non-joiner matches a blank', { search: 'نیم\u200cفاصله' }, [1]],
      ['a non-joiner among blanks is one blank', { search: ' نیم \u200c  فاصله ' }, [1]],
      ['the Jalali date of a shared day', { search: '۱۴۰۵/۰۹/۱۹' }, [1, 2]],
      ['the type label', { search: 'خرید' }, [3]],
    ];
    for (const [name, f, want] of cases) expect(ids(f), name).toEqual(want);
    for (const r of rows) expect(searchTextOf(r)).toBe(documentSearchText(r));
    expect(documentSearchText(rows[0])).toContain('2462 تومان');
  });

  it('narrows the previous result only where the new filters can only narrow it', () => {
    // The previous result leaves row 1 out on purpose (it matches «وم» as every row
    // does): a result without row 1 was taken from it, one with row 1 from the list.
    // Row 4 has no readable date, so the from-day holds it back either way.
    const before: ListFilters = { ...EMPTY_FILTERS, search: 'وم', from: new Date(2026, 0, 1, 8) };
    const previous = { source: rows, filters: before, rows: rows.filter((r) => r.id !== 1) };
    const cases: Array<[string, Partial<ListFilters>, Document[] | null, number[]]> = [
      ['a key typed at the end', { search: 'ومان' }, null, [2, 3]],
      ['a key typed inside', { search: 'تومان' }, null, [2, 3]],
      ['the same bound later that day', { search: 'تومان', from: new Date(2026, 0, 1, 20) }, null, [2, 3]],
      ['a key taken away', { search: 'و' }, null, [1, 2, 3]],
      ['a text that does not contain the old one', { search: 'تو' }, null, [1, 2, 3]],
      ['another type', { search: 'ومان', type: 'sale' }, null, [1, 2]],
      ['another day', { search: 'ومان', from: new Date(2026, 0, 2) }, null, [1, 2, 3]],
      ['another list', { search: 'ومان' }, [...rows], [1, 2, 3]],
    ];
    for (const [name, f, source, want] of cases) {
      const next = refilter(previous, source ?? rows, { ...before, ...f });
      expect(
        next.rows.map((d) => d.id),
        name,
      ).toEqual(want);
    }
    // the same filters written differently give the previous result itself
    expect(refilter(previous, rows, { ...before, search: ' وم ' })).toBe(previous);

    // Typed key by key, taken back and retyped, the rows are always those of the whole list.
    let kept = refilter(null, rows, EMPTY_FILTERS);
    for (const search of ['ف', 'فر', 'فرو', 'فروش', 'فرو', 'فروش', 'فروش ۱۴۰۵']) {
      const f = { ...EMPTY_FILTERS, search };
      kept = refilter(kept, rows, f);
      expect(kept.rows, search).toEqual(filterDocuments(rows, f));
    }
  });

  it('filters and sums in slices to the same rows and totals as at once, from the latest result', () => {
    const run = (step: () => ReturnType<ReturnType<typeof refilterInSteps>>) => {
      let calls = 1;
      let done = step();
      for (; !done; calls += 1) done = step();
      return { done, calls };
    };
    let kept = run(refilterInSteps(null, rows, EMPTY_FILTERS, 1)).done;
    expect(kept.rows).toEqual(rows);
    for (const [f, slices] of [
      [{ ...EMPTY_FILTERS, search: 'ف' }, rows.length], // from the whole list, a row a slice
      [{ ...EMPTY_FILTERS, search: 'فر' }, filterDocuments(rows, { ...EMPTY_FILTERS, search: 'ف' }).length], // from the last result
      [{ ...EMPTY_FILTERS, search: 'فر', type: 'purchase' }, rows.length], // another type: the whole list again
      [{ ...EMPTY_FILTERS, search: 'فر', type: 'purchase' }, 1], // the same filters: the result itself
    ] as Array<[ListFilters, number]>) {
      const before = kept;
      const { done, calls } = run(refilterInSteps(kept, rows, f, 1));
      expect(done.rows).toEqual(filterDocuments(rows, f));
      expect(done.totals).toEqual(listTotals(filterDocuments(rows, f), rows));
      expect(calls, f.search + f.type).toBe(Math.max(slices, 1));
      if (f === before.filters || JSON.stringify(f) === JSON.stringify(before.filters)) expect(done).toBe(before);
      kept = done;
    }
    // a slice as long as the list finishes at once
    expect(
      refilterInSteps(null, rows, { ...EMPTY_FILTERS, status: 'unpaid' }, Infinity)()?.rows.map((d) => d.id),
    ).toEqual([4]);
  });

  it('sums the payable and the remainder per document type, pre-invoices only in the first', () => {
    // A sale and a purchase are never added together: each type keeps its own pair.
    expect(listTotals(rows, rows)).toMatchObject({
      byType: [
        { type: 'sale', label: 'فروش', total: 2972, remaining: 1472 },
        { type: 'purchase', label: 'خرید', total: 300, remaining: 0 },
      ],
      currencyLabel: 'تومان',
      precision: 0,
    });
    expect(listTotals([], [])).toEqual({ byType: [], currencyLabel: 'تومان', precision: 0 });
    expect(toggleFilter(toggleFilter('all', 'sale'), 'sale')).toBe('all');
  });

  it('keeps the page size, rewriting the old small ones', () => {
    const cases: Array<[string | null, number, string | null]> = [
      [null, 20, null],
      ['x', 20, 'x'],
      ['0', 20, '0'],
      ['15', 20, '20'],
      ['10', 20, '20'],
      ['50', 50, '50'],
    ];
    for (const [stored, want, after] of cases) {
      const m = new Map<string, string>();
      if (stored !== null) m.set(PAGE_SIZE_KEY, stored);
      const storage = { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v) };
      expect(readPageSize(storage), String(stored)).toBe(want);
      expect(m.get(PAGE_SIZE_KEY) ?? null).toBe(after);
    }
  });
});

describe('the document store', () => {
  beforeEach(() => signInForTests());
  afterEach(() => {
    removeFakeHost();
    signOutForTests();
    forgetEarlyReads();
  });
  it('puts saved rows into the list and keeps a refusal as its text', async () => {
    const calls: string[] = [];
    installFakeHost((cmd, args) => {
      calls.push(cmd);
      if (cmd === 'get_documents') return [doc(1, {}), doc(2, {})];
      if (cmd === 'create_document') return { id: 2, document: doc(2, { payable_amount: 99 }) };
      if (cmd === 'update_document') return { id: args.id, document: doc(1, { payable_amount: 7 }) };
      if (cmd === 'delete_document') throw new Error('سند پرداخت دارد');
      return null;
    });
    const s = useDocumentStore.getState();
    await s.fetchDocuments();
    await s.createDocument({} as never, []);
    expect(useDocumentStore.getState().documents.map((d) => [d.id, d.payable_amount])).toEqual([
      [2, 99],
      [1, 0],
    ]);
    await s.updateDocument(1, {} as never, []);
    expect(useDocumentStore.getState().documents.map((d) => d.payable_amount)).toEqual([99, 7]);
    await expect(s.deleteDocument(1)).rejects.toThrow('سند پرداخت دارد');
    expect(useDocumentStore.getState()).toMatchObject({ loading: false, error: 'سند پرداخت دارد' });
    expect(calls).toEqual(['get_documents', 'create_document', 'update_document', 'delete_document']);
  });

  it('takes the list asked for as the page started once, and asks again after a refusal or a write', async () => {
    // The early call is sent before anyone is known to be signed in: refused, it is asked again.
    let signedIn = false;
    let list = [doc(1, {})];
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      if (cmd === 'get_documents') {
        if (!signedIn) throw new Error('لطفاً ابتدا وارد شوید');
        return list;
      }
      if (cmd === 'delete_document') list = [];
      return null;
    });
    startEarlyRead('get_documents');
    await Promise.resolve();
    signedIn = true;
    await useDocumentStore.getState().fetchDocuments();
    expect(useDocumentStore.getState()).toMatchObject({ error: null, denied: false });
    expect(useDocumentStore.getState().documents.map((d) => d.id)).toEqual([1]);
    expect(calls).toEqual(['get_documents', 'get_documents']);

    // Answered, it serves the first read alone: the read after a write is a fresh one.
    calls.length = 0;
    list = [doc(2, {}), doc(1, {})];
    startEarlyRead('get_documents');
    await useDocumentStore.getState().fetchDocuments();
    expect(useDocumentStore.getState().documents.map((d) => d.id)).toEqual([2, 1]);
    await useDocumentStore.getState().deleteDocument(2);
    expect(useDocumentStore.getState().documents).toEqual([]);
    expect(calls).toEqual(['get_documents', 'delete_document', 'get_documents']);

    // An answer asked for before a sign-out is another session's: the next user's read asks afresh.
    calls.length = 0;
    startEarlyRead('get_documents');
    await useSessionStore.getState().logout();
    signInForTests();
    list = [doc(4, {})];
    await useDocumentStore.getState().fetchDocuments();
    expect(useDocumentStore.getState().documents.map((d) => d.id)).toEqual([4]);
    expect(calls).toEqual(['get_documents', 'logout', 'get_documents']);
  });
});

describe('the thank-you SMS', () => {
  const toman = { currencyLabel: 'تومان', precision: 0 };
  const facts = { name: 'مریم کاظمی', invoiceNumber: 'S-0007', payable: 2462 };

  it.each([
    [
      'the default template, every variable filled',
      DEFAULT_SMS_THANK_YOU_TEMPLATE,
      facts,
      toman,
      'سلام مریم کاظمی عزیز، فاکتور شماره S-0007 به مبلغ ۲٬۴۶۲ تومان با موفقیت ثبت شد. از خرید شما سپاسگزاریم.',
    ],
    ['an emptied template', '', facts, toman, 'از خرید شما سپاسگزاریم.'],
    ['a template of blanks only', '  \n ', facts, toman, 'از خرید شما سپاسگزاریم.'],
    ['no template at all', null, facts, toman, 'از خرید شما سپاسگزاریم.'],
    ['a variable used twice', '{name}، {name}!', facts, toman, 'مریم کاظمی، مریم کاظمی!'],
    [
      'the amount in rials with two decimals',
      'مبلغ: {amount}',
      { ...facts, payable: 1500.5 },
      { currencyLabel: 'ریال', precision: 2 },
      'مبلغ: ۱٬۵۰۰٫۵۰ ریال',
    ],
    [
      'a filled value that reads like a variable is sent as it stands',
      '{name} / {invoice_number} / {amount}',
      { name: '{amount}', invoiceNumber: '{name}', payable: 0 },
      toman,
      '{amount} / {name} / ۰ تومان',
    ],
    ['names the form does not fill stay', 'بدهی {debt} به {phone}', facts, toman, 'بدهی {debt} به {phone}'],
    ['an empty number field', 'فاکتور {invoice_number}.', { ...facts, invoiceNumber: '' }, toman, 'فاکتور .'],
  ] as const)('%s', (_, template, given, money, expected) => {
    expect(thankYouMessage(template, given, money)).toBe(expected);
  });

  it.each([
    ['its own number', { phone_fax: '09121234567' }, '09121234567'],
    ['its own number, without the blanks around it', { phone_fax: ' 0912 123 4567 ' }, '0912 123 4567'],
    ['the profile number when it has none', { phone_fax: null, profile: { phone_fax: '09351112222' } }, '09351112222'],
    [
      'the profile number when its own is blank',
      { phone_fax: '   ', profile: { phone_fax: '09351112222' } },
      '09351112222',
    ],
    ['its own number before the profile one', { phone_fax: '0912', profile: { phone_fax: '0935' } }, '0912'],
    ['none at all', { phone_fax: '', profile: { phone_fax: ' ' } }, null],
    ['none without a profile', {}, null],
  ] as const)('goes to %s', (_, contact, expected) => {
    expect(thankYouPhone(contact)).toBe(expected);
  });
});
