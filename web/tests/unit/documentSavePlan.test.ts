import { describe, expect, it } from 'vitest';
import { jalaliPickerValue } from '../../src/formatting/pickerDates';
import { planDocumentSave, type SaveInput, type SavePlan } from '../../src/pages/documents/documentSavePlan';
import {
  choseProduct,
  changeRowField,
  DOCUMENT_TEXTS,
  newRow,
  termsToSettlement,
  type FormRow,
} from '../../src/pages/documents/documentsLogic';
import type { DocumentSettlementInput } from '../../src/services/documents';

const row = (key: string, productId: number, quantity: number, price: number): FormRow =>
  choseProduct({ ...newRow(key), quantity }, { id: productId, sale_price: price }, 'sale');

// A purchase row: bought at `cost`, to be sold at `sale`.
const bought = (key: string, productId: number, quantity: number, cost: number, sale: number): FormRow =>
  changeRowField(
    changeRowField(
      choseProduct({ ...newRow(key), quantity }, { id: productId, sale_price: 0 }, 'purchase'),
      'unit_price',
      cost,
    ),
    'suggested_sale_price',
    sale,
  );

const chequeTerms = termsToSettlement(
  {
    payment_mode: 'partial',
    payment_method: 'cheque',
    initial_paid_amount: 400,
    cheque_number: ' 7001 ',
    bank_name: 'ملت',
    cheque_due_date: '2024-04-20',
  },
  1000,
  true,
);
if (chequeTerms.kind !== 'settlement') throw new Error('the cheque terms are a settlement');

const installmentTerms = (count: number, start: string): DocumentSettlementInput => ({
  mode: 'installment',
  payment_method: 'cash',
  account_id: null,
  initial_paid_amount: null,
  payment_due_days: null,
  installment_plan: {
    down_payment: 100,
    profit_percentage: 2,
    number_of_installments: count,
    installment_period: 'monthly',
    start_date: start,
    description: null,
    internal_notes: null,
    profit_method: 'simple',
  },
});

// The branding a pre-invoice of seller p2 was stored with, since renamed.
const storedP2 = { seller_profile_id: 'p2', seller_name: 'نام قدیم' };

/** A new cash sale of two of product 1 at 500 to contact 7, on 20 March 2024; `change` alters it. */
function input(change: Omit<Partial<SaveInput>, 'header'> & { header?: Partial<SaveInput['header']> } = {}): SaveInput {
  const { header, ...rest } = change;
  return {
    header: {
      document_type: 'sale',
      invoice_kind: 'invoice',
      date: jalaliPickerValue(new Date(2024, 2, 20)),
      contact_id: 7,
      invoice_number: 'S-0012',
      description: '',
      seller_profile_id: null,
      tax_enabled: false,
      tax_scope: 'invoice',
      tax_mode: 'percent',
      tax_rate: 0,
      tax_value: 0,
      discount_enabled: false,
      discount_scope: 'invoice',
      discount_mode: 'percent',
      discount_rate: 0,
      discount_value: 0,
      ...header,
    },
    rows: [row('a', 1, 2, 500)],
    totalsOptions: {
      adjustmentsEnabled: false,
      taxEnabled: false,
      taxRate: 0,
      discountEnabled: false,
      discountMode: 'percent',
      discountRate: 0,
      discountValueFixed: 0,
      taxScope: 'invoice',
      discountScope: 'invoice',
    },
    allowDuplicateProducts: false,
    terms: null,
    hidden: {
      settlement_mode: 'full',
      payment_method: 'cash',
      financial_account_id: 3,
      initial_paid_amount: 0,
      payment_due_days: 30,
    },
    autoNumber: true,
    currencyLabel: 'تومان',
    precision: 0,
    storedBranding: null,
    defaultSellerId: 'p1',
    brandingOf: (id) => ({ seller_profile_id: id, seller_name: `فروشنده ${id}` }),
    ...rest,
  };
}

function sent(plan: SavePlan) {
  if (plan.kind !== 'send') throw new Error(`refused: ${plan.text}`);
  return plan;
}

describe('the save plan of the document form', () => {
  it.each<{
    name: string;
    input: SaveInput;
    command: 'create_document' | 'update_document';
    id?: number;
    document: Record<string, unknown>;
    settlement: Partial<DocumentSettlementInput> | null;
    doneText: string;
  }>([
    {
      name: 'a sale paid in cash at issue, with the hidden payment state',
      input: input(),
      command: 'create_document',
      document: {
        document_type: 'sale',
        invoice_kind: 'invoice',
        contact_id: 7,
        date: '2024-03-20',
        numbering_year: '1403',
        invoice_number: 'S-0012',
        invoice_number_auto: true,
        payable_amount: 1000,
        description: null,
        seller_branding: null,
      },
      settlement: { mode: 'full', payment_method: 'cash', account_id: 3, initial_paid_amount: null },
      doneText: 'فاکتور ثبت شد',
    },
    {
      name: 'a sale paid partly by a cheque chosen in the terms',
      input: input({ terms: chequeTerms.settlement }),
      command: 'create_document',
      document: { document_type: 'sale', payable_amount: 1000 },
      settlement: {
        mode: 'partial',
        payment_method: 'cheque',
        account_id: null,
        initial_paid_amount: 400,
        cheque_number: '7001',
        cheque_bank: 'ملت',
        cheque_date: '2024-04-20',
      },
      doneText: 'فاکتور ثبت شد',
    },
    {
      name: 'a sale in installments, the count made whole and the start a Gregorian date',
      input: input({ terms: installmentTerms(3.4, '1403/02/01') }),
      command: 'create_document',
      document: { document_type: 'sale' },
      settlement: {
        mode: 'installment',
        installment_plan: expect.objectContaining({ number_of_installments: 3, start_date: '2024-04-20' }),
      },
      doneText: 'فاکتور و برنامه اقساط ثبت شد',
    },
    {
      name: 'a purchase, its rows carrying their sale prices',
      input: input({ header: { document_type: 'purchase' }, rows: [bought('a', 4, 3, 200, 260)] }),
      command: 'create_document',
      document: { document_type: 'purchase', invoice_kind: 'invoice', payable_amount: 600 },
      settlement: { mode: 'full', payment_method: 'cash', account_id: 3 },
      doneText: 'فاکتور ثبت شد',
    },
    {
      name: 'a pre-invoice: no settlement, whatever the terms, and the chosen seller',
      input: input({
        header: { invoice_kind: 'proforma', seller_profile_id: 'p2' },
        terms: installmentTerms(1, ''),
      }),
      command: 'create_document',
      document: {
        invoice_kind: 'proforma',
        seller_branding: { seller_profile_id: 'p2', seller_name: 'فروشنده p2' },
      },
      settlement: null,
      doneText: 'پیش‌فاکتور ثبت شد',
    },
    {
      name: 'a pre-invoice without a chosen seller, under the default one',
      input: input({ header: { invoice_kind: 'proforma' } }),
      command: 'create_document',
      document: { seller_branding: { seller_profile_id: 'p1', seller_name: 'فروشنده p1' } },
      settlement: null,
      doneText: 'پیش‌فاکتور ثبت شد',
    },
    {
      name: 'an edited pre-invoice keeps the branding it was stored with while its seller stays',
      input: input({
        documentId: 42,
        header: { invoice_kind: 'proforma', seller_profile_id: 'p2' },
        storedBranding: storedP2,
      }),
      command: 'update_document',
      id: 42,
      document: { seller_branding: { seller_profile_id: 'p2', seller_name: 'نام قدیم' } },
      settlement: null,
      doneText: 'پیش‌فاکتور ویرایش شد',
    },
    {
      name: 'an edited pre-invoice moved to another seller takes that seller',
      input: input({
        documentId: 42,
        header: { invoice_kind: 'proforma', seller_profile_id: 'p3' },
        storedBranding: { seller_profile_id: 'p2' },
      }),
      command: 'update_document',
      id: 42,
      document: { seller_branding: { seller_profile_id: 'p3', seller_name: 'فروشنده p3' } },
      settlement: null,
      doneText: 'پیش‌فاکتور ویرایش شد',
    },
    {
      name: 'an edit: its own id, the loaded payment state rather than any terms, the number as typed',
      input: input({
        documentId: 42,
        terms: installmentTerms(1, 'not a date'),
        hidden: {
          settlement_mode: 'partial',
          payment_method: 'card',
          financial_account_id: null,
          initial_paid_amount: 250,
          payment_due_days: 30,
        },
      }),
      command: 'update_document',
      id: 42,
      document: { invoice_number: 'S-0012', invoice_number_auto: false },
      settlement: { mode: 'partial', payment_method: 'card', initial_paid_amount: 250, payment_due_days: 30 },
      doneText: 'فاکتور ویرایش شد',
    },
  ])('sends $name', ({ input: given, command, id, document, settlement, doneText }) => {
    const plan = sent(planDocumentSave(given));
    expect(plan.send.command).toBe(command);
    expect('id' in plan.send ? plan.send.id : undefined).toBe(id);
    expect(plan.send.document).toMatchObject(document);
    if (settlement === null) expect(plan.send.document.settlement).toBeNull();
    else expect(plan.send.document.settlement).toMatchObject(settlement);
    expect(plan.doneText).toBe(doneText);
    // Only a new document empties the draft it may have come from.
    expect(plan.clearsDraft).toBe(command === 'create_document');
  });

  it('sends every row as an item, with a purchase price only on purchases', () => {
    const sale = sent(planDocumentSave(input({ rows: [row('a', 1, 2, 500), row('b', 2, 1, 75)] })));
    expect(sale.send.items).toEqual([
      expect.objectContaining({ product_id: 1, quantity: 2, unit_price: 500, line_total: 1000 }),
      expect.objectContaining({ product_id: 2, quantity: 1, unit_price: 75, line_total: 75 }),
    ]);
    expect(sale.send.items[0]).not.toHaveProperty('suggested_sale_price');
    expect(sale.send.document.payable_amount).toBe(1075);
    const purchase = sent(
      planDocumentSave(input({ header: { document_type: 'purchase' }, rows: [bought('a', 4, 3, 200, 260)] })),
    );
    expect(purchase.send.items).toEqual([
      expect.objectContaining({ product_id: 4, quantity: 3, unit_price: 200, suggested_sale_price: 260 }),
    ]);
  });

  it('lets a product repeat only when the setting allows it', () => {
    const twice = [row('a', 1, 1, 500), row('b', 1, 2, 500)];
    expect(planDocumentSave(input({ rows: twice }))).toEqual({ kind: 'refused', text: DOCUMENT_TEXTS.productOnce });
    expect(sent(planDocumentSave(input({ rows: twice, allowDuplicateProducts: true }))).send.items).toHaveLength(2);
  });

  it.each([
    { name: 'no party', input: input({ header: { contact_id: null } }), text: DOCUMENT_TEXTS.contactRequired },
    { name: 'no rows', input: input({ rows: [] }), text: DOCUMENT_TEXTS.itemsRequired },
    {
      name: 'no party and no rows, the party first',
      input: input({ header: { contact_id: null }, rows: [] }),
      text: DOCUMENT_TEXTS.contactRequired,
    },
    { name: 'no date', input: input({ header: { date: null } }), text: DOCUMENT_TEXTS.invoiceDateRequired },
    { name: 'a row without a product', input: input({ rows: [newRow('a')] }), text: DOCUMENT_TEXTS.productRequired },
    {
      name: 'a row of no quantity',
      input: input({ rows: [changeRowField(row('a', 1, 2, 500), 'quantity', 0)] }),
      text: DOCUMENT_TEXTS.quantityInvalid,
    },
    {
      name: 'a purchase row without its sale price',
      input: input({ header: { document_type: 'purchase' }, rows: [bought('a', 4, 3, 200, 0)] }),
      text: DOCUMENT_TEXTS.purchasePrices,
    },
    {
      name: 'a missing party before a purchase price',
      input: input({ header: { document_type: 'purchase', contact_id: null }, rows: [bought('a', 4, 3, 0, 0)] }),
      text: DOCUMENT_TEXTS.contactRequired,
    },
    {
      name: 'a purchase price before the installment plan',
      input: input({
        header: { document_type: 'purchase' },
        rows: [bought('a', 4, 3, 200, 0)],
        terms: installmentTerms(1, ''),
      }),
      text: DOCUMENT_TEXTS.purchasePrices,
    },
    {
      name: 'installments fewer than two',
      input: input({ terms: installmentTerms(1, '2024-04-20') }),
      text: DOCUMENT_TEXTS.installmentCount,
    },
    {
      name: 'an installment start that is no date',
      input: input({ terms: installmentTerms(4, 'فردا') }),
      text: DOCUMENT_TEXTS.installmentStart,
    },
  ])('refuses $name before sending anything', ({ input: given, text }) => {
    const brandings: string[] = [];
    const plan = planDocumentSave({ ...given, brandingOf: (id) => brandings.push(id) });
    expect(plan).toEqual({ kind: 'refused', text });
    expect(brandings).toEqual([]);
  });
});
