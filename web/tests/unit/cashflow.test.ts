import { describe, expect, it } from 'vitest';
import { toPickerDate } from '../../src/formatting/pickerDates';
import {
  cashflowTotals,
  cashflowWorkbookSheets,
  categoryIcon,
  descriptionSuggestions,
  formErrors,
  formFromRecord,
  matchesCashflowFilters,
  newForm,
  NO_FILTERS,
  recordPayload,
  type CashflowRecord,
} from '../../src/pages/cashflow/cashflowLogic';

const expense = (over: Partial<CashflowRecord> = {}): CashflowRecord => ({
  id: 1,
  expense_number: 'EXP-0001',
  expense_date: '2024-03-20',
  category_id: 3,
  category_name: 'اجاره',
  amount: 1000,
  total_amount: 1000,
  description: 'اجاره مغازه',
  payment_method: 'cash',
  payment_status: 'paid',
  supplier_name: 'Ahmad',
  notes: null,
  account_id: 4,
  ...over,
});
const day = (iso: string) => toPickerDate(iso);

describe('the cash flow filters', () => {
  it.each([
    ['no filter', {}, expense(), true],
    ['the category', { categoryId: 3 }, expense(), true],
    ['another category', { categoryId: 2 }, expense(), false],
    ['another method', { method: 'card' }, expense(), false],
    ['the status', { status: 'paid' }, expense(), true],
    ['another status', { status: 'pending' }, expense(), false],
    ['a same-day range keeps that day', { from: day('2024-03-20'), to: day('2024-03-20') }, expense(), true],
    [
      'a same-day range drops the day before',
      { from: day('2024-03-20'), to: day('2024-03-20') },
      expense({ expense_date: '2024-03-19' }),
      false,
    ],
    [
      'a same-day range drops the day after',
      { from: day('2024-03-20'), to: day('2024-03-20') },
      expense({ expense_date: '2024-03-21' }),
      false,
    ],
    ['only a start', { from: day('2024-03-21') }, expense(), false],
    ['only an end', { to: day('2024-03-20') }, expense(), true],
    ['an unreadable date never passes a range', { to: day('2030-01-01') }, expense({ expense_date: 'never' }), false],
    ['an unreadable date passes without a range', {}, expense({ expense_date: 'never' }), true],
    ['search in the number, any case', { search: ' exp-0001 ' }, expense(), true],
    ['search in the party', { search: 'ahm' }, expense(), true],
    ['search in the notes', { search: 'رسید' }, expense({ notes: 'رسید دارد' }), true],
    ['search in the category', { search: 'اجاره' }, expense({ description: null }), true],
    ['search finding nothing', { search: 'برق' }, expense(), false],
  ])('%s', (_name, filters, record, passes) => {
    expect(matchesCashflowFilters(record, 'expense', { ...NO_FILTERS, ...filters })).toBe(passes);
  });

  it('reads an income by its own names', () => {
    const income: CashflowRecord = {
      ...expense({ expense_number: null, expense_date: null, supplier_name: null }),
      income_number: 'INC-7',
      income_date: '2024-03-20',
      customer_name: 'Sara',
    };
    expect(matchesCashflowFilters(income, 'income', { ...NO_FILTERS, search: 'sara', from: day('2024-03-20') })).toBe(
      true,
    );
    expect(matchesCashflowFilters(income, 'expense', { ...NO_FILTERS, from: day('2024-03-20') })).toBe(false);
  });
});

describe('description suggestions', () => {
  const categories = [1, 2, 3, 4].map((id) => ({ id, name: `دسته${id}` }));
  it('takes short one-line descriptions first, then category phrases, five at most', () => {
    const records = [
      expense({ description: ' الف ' }),
      expense({ description: 'ب' }),
      expense({ description: 'الف' }),
      expense({ description: 'x'.repeat(41) }),
      expense({ description: 'دو\nخط' }),
      expense({ description: null }),
      expense({ description: 'ج' }),
    ];
    expect(descriptionSuggestions(records, 'expense', categories)).toEqual([
      'الف',
      'ب',
      'ج',
      'هزینه دسته1',
      'هزینه دسته2',
    ]);
  });

  it('does not repeat a phrase already among the descriptions', () => {
    expect(descriptionSuggestions([expense({ description: 'درآمد دسته1' })], 'income', categories.slice(0, 2))).toEqual(
      ['درآمد دسته1', 'درآمد دسته2'],
    );
  });
});

describe('category icons', () => {
  it.each([
    ['هزینه حمل و نقل', 'car'],
    ['خرید مواد', 'shopping'],
    ['تعمیرات', 'tool'],
    ['لوازم اداری', 'office'],
    ['حقوق پرسنل', 'team'],
    ['اجاره مغازه', 'home'],
    ['قبض برق', 'thunder'],
    ['فروش ضایعات', 'bag'],
    ['کارمزد بانک', 'money'],
    ['متفرقه', 'tag'],
    // the first group in order wins: "کرایه" before "ساختمان"
    ['کرایه ساختمان', 'car'],
  ])('%s', (name, icon) => {
    expect(categoryIcon(name)).toBe(icon);
  });
});

describe('the record form', () => {
  it('fills an edit from the record, its notes moved into the description', () => {
    const form = formFromRecord(
      expense({
        description: ' شرح ',
        notes: ' یادداشت ',
        payment_method: null,
        reference_number: 'R9',
        supplier_phone: '0912',
      }),
      'expense',
    );
    expect(form).toMatchObject({
      number: 'EXP-0001',
      category_id: 3,
      amount: 1000,
      description: 'شرح\nیادداشت',
      payment_method: 'cash',
      payment_status: 'paid',
      financial_account_id: 4,
      reference_number: 'R9',
      party_name: 'Ahmad',
      party_phone: '0912',
    });
    expect(form.date?.toDate().getDate()).toBe(20);
  });

  it('opens a new record with the next number, cash, settled, the first category and the default account', () => {
    const form = newForm(
      'income',
      'INC-3',
      null,
      [
        { id: 8, name: 'فروش' },
        { id: 9, name: 'سود' },
      ],
      2,
    );
    expect(form).toMatchObject({
      number: 'INC-3',
      payment_method: 'cash',
      payment_status: 'received',
      category_id: 8,
      financial_account_id: 2,
    });
  });

  it.each([
    [{ amount: null, date: day('2024-03-20'), category_id: 1 }, { amount: 'مبلغ الزامی است' }],
    [{ amount: 0, date: day('2024-03-20'), category_id: 1 }, { amount: 'مبلغ الزامی است' }],
    [
      { amount: 5, date: null, category_id: null },
      { date: 'تاریخ الزامی است', category_id: 'دسته را انتخاب کنید' },
    ],
    [{ amount: 5, date: day('2024-03-20'), category_id: 1 }, {}],
  ])('field messages of %j', (values, errors) => {
    expect(formErrors(values)).toEqual(errors);
  });

  const held = expense({
    amount: 1000,
    total_amount: 1090,
    tax_amount: 90,
    receipt_number: 'RC-1',
    supplier_address: 'تهران',
    supplier_phone: '0912',
    notes: 'قدیمی',
  });

  it('sends a new record without a party', () => {
    const v = {
      ...newForm('expense', 'EXP-2', day('2024-03-20'), [{ id: 3, name: 'x' }], 4),
      amount: 12.6,
      description: '  ',
    };
    expect(recordPayload(v, 'expense', null)).toEqual({
      category_id: 3,
      amount: 13,
      description: null,
      payment_method: 'cash',
      payment_status: 'paid',
      account_id: 4,
      reference_number: null,
      notes: null,
      expense_number: 'EXP-2',
      expense_date: '2024-03-20',
      supplier_name: null,
      supplier_phone: null,
    });
  });

  it('keeps what the form does not show when editing, and the account the record holds', () => {
    const form = formFromRecord(held, 'expense');
    const payload = recordPayload({ ...form, description: 'تازه' }, 'expense', held);
    expect(payload).toEqual({
      category_id: 3,
      amount: 1000,
      description: 'تازه',
      payment_method: 'cash',
      payment_status: 'paid',
      account_id: 4,
      reference_number: null,
      notes: null,
      expense_number: 'EXP-0001',
      expense_date: '2024-03-20',
      supplier_name: 'Ahmad',
      supplier_phone: '0912',
      supplier_address: 'تهران',
      receipt_number: 'RC-1',
      tax_amount: 90,
      total_amount: 1090,
    });
  });

  it('lets a changed amount set its own total', () => {
    const payload = recordPayload({ ...formFromRecord(held, 'expense'), amount: 2000 }, 'expense', held);
    expect(payload.amount).toBe(2000);
    expect('total_amount' in payload).toBe(false);
    expect(payload.tax_amount).toBe(90);
  });

  it('sends an income under its own names', () => {
    const income: CashflowRecord = {
      ...held,
      income_number: 'INC-1',
      income_date: '2024-01-01',
      customer_name: 'Sara',
      customer_address: 'کرج',
      payment_status: 'received',
    };
    const payload = recordPayload(formFromRecord(income, 'income'), 'income', income);
    expect(payload).toMatchObject({
      income_number: 'INC-1',
      income_date: '2024-01-01',
      customer_name: 'Sara',
      customer_address: 'کرج',
    });
    expect(payload).not.toHaveProperty('supplier_name');
  });
});

describe('totals and the workbook', () => {
  const expenses = [
    expense({ total_amount: 1000 }),
    expense({ id: 2, total_amount: 500, payment_status: 'pending' }),
    expense({ id: 3, total_amount: 9000, payment_status: 'cancelled' }),
  ];
  const incomes = [
    expense({ id: 4, income_number: 'I1', income_date: '2024-03-20', total_amount: 2000, payment_status: 'received' }),
    expense({ id: 5, total_amount: 7000, payment_status: 'cancelled' }),
  ];

  it('leaves cancelled records out of the sums and counts pending ones', () => {
    expect(cashflowTotals(expenses, incomes)).toEqual({ expenses: 1500, incomes: 2000, net: 500, profit: true });
    expect(cashflowTotals(expenses, [])).toEqual({ expenses: 1500, incomes: 0, net: 1500, profit: false });
    expect(cashflowTotals([], [])).toMatchObject({ net: 0, profit: true });
  });

  it('lists every filtered record but sums only those that stand', () => {
    const [e, i, summary] = cashflowWorkbookSheets(expenses, incomes);
    expect(e.rows).toHaveLength(3);
    expect(e.totals).toEqual({ description: 'جمع', amount: 1500 });
    expect(e.rows[2]).toMatchObject({ status: 'لغو شده', amount: 9000, date: '۱۴۰۳/۰۱/۰۱', party: 'Ahmad' });
    expect(i.totals).toEqual({ description: 'جمع', amount: 2000 });
    expect(summary.rows).toEqual([
      { title: 'جمع هزینه‌ها', amount: 1500 },
      { title: 'جمع درآمدها', amount: 2000 },
      { title: 'خالص (سود)', amount: 500 },
    ]);
    expect(summary.titleTone).toBe('success');
    const [empty, , loss] = cashflowWorkbookSheets([expense()], []);
    expect(cashflowWorkbookSheets([], [])[0]).toMatchObject({
      totals: null,
      emptyText: 'هزینه‌ای برای نمایش وجود ندارد',
    });
    expect([empty.totals, loss.titleTone, loss.rows[2]]).toEqual([
      { description: 'جمع', amount: 1000 },
      'danger',
      { title: 'خالص (زیان)', amount: 1000 },
    ]);
  });
});
