import { afterEach, describe, expect, it } from 'vitest';
import type { Document } from '../../src/services/documents';
import { findProductByText } from '../../src/pages/documents/documentsLogic';
import { sendContactMoney } from '../../src/widgets/money/useContactMoneyWizard';
import { useDocumentStore } from '../../src/stores/documentStore';
import { installFakeHost, removeFakeHost } from './fakeHost';
import {
  addMonthsIso,
  buildInstallmentBooklet,
  checkPaymentEntry,
  chequeForPayment,
  documentPaymentInput,
  estimateInstallmentPlan,
  installmentActions,
  installmentPaymentInput,
  installmentProfit,
  noPlanState,
  PAYMENT_TEXTS,
  paymentSavedMessage,
  planInput,
  planInstallmentSchedule,
  showsEstimate,
  splitInstallments,
  type EstimateInput,
} from '../../src/pages/documents/installmentLogic';

const fa = (n: number) => n.toLocaleString('fa-IR');

describe('installment arithmetic', () => {
  it('computes the profit of each method and period', () => {
    const cases: [string, number, number, number, string, string, number][] = [
      ['simple monthly', 10_000_000, 24, 12, 'monthly', 'simple', 2_400_000],
      ['simple weekly is a quarter month', 1_000_000, 12, 4, 'weekly', 'simple', 10_000],
      ['simple daily', 3_000_000, 12, 30, 'daily', 'simple', 30_000],
      ['simple quarterly', 1_000_000, 10, 4, 'quarterly', 'simple', 100_000],
      ['unknown method is simple', 1_000_000, 12, 2, 'monthly', 'other', 20_000],
      ['unknown period is a month', 1_000_000, 12, 2, 'fortnightly', 'simple', 20_000],
      ['compound', 1_000_000, 12, 2, 'monthly', 'compound', 20_100],
      ['compound bimonthly', 1_000_000, 12, 2, 'bimonthly', 'compound', 40_400],
      ['linear', 1_000_000, 12, 3, 'monthly', 'linear', 60_000],
      ['a half rounds up', 50, 1, 12, 'monthly', 'simple', 1],
    ];
    for (const [name, principal, rate, count, period, method, profit] of cases)
      expect(installmentProfit(principal, rate, count, period, method), name).toBe(profit);
  });

  it('splits a total into multiples of 1000, the last taking the rest', () => {
    expect(splitInstallments(12_400_000, 12)).toEqual({ each: 1_033_000, last: 1_037_000 });
    expect(splitInstallments(10_000_000, 3)).toEqual({ each: 3_333_000, last: 3_334_000 });
    expect(splitInstallments(2_500, 3)).toEqual({ each: 0, last: 2_500 });
  });

  it('estimates a saved invoice plan over what is still owed', () => {
    const base: EstimateInput = {
      payable: 10_000_000,
      paid: 0,
      downPayment: 0,
      count: 3,
      rate: 40,
      period: 'monthly',
      method: 'simple',
    };
    const cases: [
      string,
      Partial<EstimateInput>,
      { principal: number; profit: number; total: number; each: number },
      boolean,
    ][] = [
      [
        'each rounded down to 1000',
        {},
        { principal: 10_000_000, profit: 1_000_000, total: 11_000_000, each: 3_666_000 },
        true,
      ],
      [
        'partly paid plans the remainder only',
        { paid: 4_000_000 },
        { principal: 6_000_000, profit: 600_000, total: 6_600_000, each: 2_200_000 },
        true,
      ],
      [
        'the down payment is not financed',
        { downPayment: 1_000_000 },
        { principal: 9_000_000, profit: 900_000, total: 9_900_000, each: 3_300_000 },
        true,
      ],
      ['no profit at 0%', { rate: 0 }, { principal: 10_000_000, profit: 0, total: 10_000_000, each: 0 }, false],
      [
        'one installment is no plan',
        { count: 1 },
        { principal: 10_000_000, profit: 0, total: 10_000_000, each: 0 },
        false,
      ],
      [
        'a down payment above the remainder leaves nothing',
        { downPayment: 20_000_000 },
        { principal: 0, profit: 0, total: 0, each: 0 },
        false,
      ],
    ];
    for (const [name, change, want, card] of cases) {
      const e = estimateInstallmentPlan({ ...base, ...change });
      expect({ principal: e.principal, profit: e.profit, total: e.total, each: e.each }, name).toEqual(want);
      expect(showsEstimate(e), name).toBe(card);
    }
  });
});

describe('the previewed schedule', () => {
  it('gives what the stored plan gives: amounts and due dates', () => {
    const s = planInstallmentSchedule({
      payableAmount: 10_000_000,
      numberOfInstallments: 3,
      profitPercentage: 0,
      period: 'monthly',
      startDate: '2026-01-31',
    });
    expect(s).toEqual({
      downPayment: 0,
      installmentAmount: 10_000_000,
      profitAmount: 0,
      totalWithProfit: 10_000_000,
      eachInstallment: 3_333_000,
      installments: [
        { number: 1, dueDate: '2026-01-31', amount: 3_333_000 },
        { number: 2, dueDate: '2026-02-28', amount: 3_333_000 },
        { number: 3, dueDate: '2026-03-31', amount: 3_334_000 },
      ],
    });
  });

  it('steps each period from the start date, a month stopping at its last day', () => {
    const due = (period: string, start: string, count: number) =>
      planInstallmentSchedule({
        payableAmount: 100_000,
        numberOfInstallments: count,
        period,
        startDate: start,
      })!.installments.map((i) => i.dueDate);
    const cases: [string, string, number, string[]][] = [
      ['monthly', '2028-01-31', 3, ['2028-01-31', '2028-02-29', '2028-03-31']],
      ['monthly', '2026-11-30', 3, ['2026-11-30', '2026-12-30', '2027-01-30']],
      ['weekly', '2026-12-28', 3, ['2026-12-28', '2027-01-04', '2027-01-11']],
      ['daily', '2026-02-27', 3, ['2026-02-27', '2026-02-28', '2026-03-01']],
      ['bimonthly', '2026-12-31', 2, ['2026-12-31', '2027-02-28']],
      ['quarterly', '2026-05-31', 2, ['2026-05-31', '2026-08-31']],
      ['semiannual', '2026-08-31', 2, ['2026-08-31', '2027-02-28']],
      ['yearly', '2028-02-29', 2, ['2028-02-29', '2029-02-28']],
    ];
    for (const [period, start, count, dates] of cases)
      expect(due(period, start, count), `${period} from ${start}`).toEqual(dates);
    expect(addMonthsIso('2026-03-31', -1)).toBe('2026-02-28');
  });

  it('bounds the down payment and adds the profit to the installments', () => {
    const s = planInstallmentSchedule({
      payableAmount: 10_000_000,
      downPayment: 1_000_000,
      numberOfInstallments: 3,
      profitPercentage: 40,
      profitMethod: 'simple',
      period: 'monthly',
      startDate: '2026-01-01',
    })!;
    expect([s.downPayment, s.installmentAmount, s.profitAmount, s.totalWithProfit, s.eachInstallment]).toEqual([
      1_000_000, 9_000_000, 900_000, 9_900_000, 3_300_000,
    ]);
    expect(s.installments.reduce((a, i) => a + i.amount, 0)).toBe(s.totalWithProfit);
    const over = planInstallmentSchedule({
      payableAmount: 1_000,
      downPayment: 5_000,
      numberOfInstallments: 2,
      startDate: '2026-01-01',
    })!;
    expect([over.downPayment, over.installmentAmount]).toEqual([1_000, 0]);
    expect(
      planInstallmentSchedule({
        payableAmount: 1_000,
        downPayment: -5,
        numberOfInstallments: 2,
        startDate: '2026-01-01',
      })!.downPayment,
    ).toBe(0);
  });

  it('is null while the plan cannot be computed', () => {
    const cases: [string, Parameters<typeof planInstallmentSchedule>[0]][] = [
      ['no start date', { payableAmount: 1000, numberOfInstallments: 3, startDate: null }],
      ['an impossible start date', { payableAmount: 1000, numberOfInstallments: 3, startDate: '2026-02-30' }],
      ['one installment', { payableAmount: 1000, numberOfInstallments: 1, startDate: '2026-01-01' }],
      ['nothing to pay', { payableAmount: 0, numberOfInstallments: 3, startDate: '2026-01-01' }],
    ];
    for (const [name, input] of cases) expect(planInstallmentSchedule(input), name).toBeNull();
  });
});

describe('the installment section', () => {
  it('tells a settled, a partly paid and an unpaid invoice apart', () => {
    const cases: [number, number, number, ReturnType<typeof noPlanState>][] = [
      [1000, 1000, 0, 'settled'],
      [1000, 1200, 0, 'settled'],
      [1000, 400, 600, 'partly'],
      [1000, 0, 1000, 'unpaid'],
      [0, 0, 0, 'unpaid'],
    ];
    for (const [payable, paid, remaining, state] of cases)
      expect(
        noPlanState({ payable_amount: payable, paid_amount: paid, remaining_amount: remaining }),
        `${paid}/${payable}`,
      ).toBe(state);
  });

  it('offers paying while something remains and cancelling while something was paid', () => {
    expect(installmentActions({ remaining_amount: 100, paid_amount: 0 })).toEqual({ pay: true, cancel: false });
    expect(installmentActions({ remaining_amount: 40, paid_amount: 60 })).toEqual({ pay: true, cancel: true });
    expect(installmentActions({ remaining_amount: 0, paid_amount: 100 })).toEqual({ pay: false, cancel: true });
  });

  it('sends the plan and the installment payment as the native side reads them', () => {
    expect(
      planInput({
        start_date: '2026-01-05',
        number_of_installments: 6.0,
        down_payment: 1500.5,
        description: '  ',
        profit_percentage: 12,
      }),
    ).toEqual({
      down_payment: 1501,
      profit_percentage: 12,
      number_of_installments: 6,
      installment_period: 'monthly',
      start_date: '2026-01-05',
      description: null,
      internal_notes: null,
      profit_method: 'simple',
    });
    expect(
      installmentPaymentInput({
        payment_amount: 999.6,
        payment_date: '2026-02-01',
        payment_method: 'card',
        account_id: 4,
        reference_number: ' 77 ',
        description: '',
      }),
    ).toEqual({
      payment_amount: 1000,
      payment_date: '2026-02-01',
      payment_method: 'card',
      reference_number: '77',
      bank_name: null,
      description: null,
      account_id: 4,
    });
    // a cheque is not deposited into an account
    expect(
      installmentPaymentInput({
        payment_amount: 10,
        payment_date: '2026-02-01',
        payment_method: 'cheque',
        account_id: 4,
      }).account_id,
    ).toBeNull();
  });
});

describe('the payments section', () => {
  it('asks before recording an excess and refuses one without a contact', () => {
    expect(checkPaymentEntry(12_000_000, 10_000_000, true)).toEqual({
      kind: 'record',
      amount: 12_000_000,
      excess: 2_000_000,
    });
    expect(checkPaymentEntry(12_000_000, 10_000_000, false)).toEqual({
      kind: 'refuse',
      message: PAYMENT_TEXTS.noContactExcess,
    });
    expect(checkPaymentEntry(10_000_000, 10_000_000, false)).toEqual({ kind: 'record', amount: 10_000_000, excess: 0 });
    expect(checkPaymentEntry(999.5, 1000, false)).toEqual({ kind: 'record', amount: 1000, excess: 0 });
  });

  it('books a cheque as received when money comes in and as issued when it goes out', () => {
    const entry = {
      payment_date: '2026-03-01',
      amount: 500,
      method: 'cheque',
      cheque_number: ' 12 ',
      cheque_bank: 'بانک ملت',
      description: ' شرح ',
    };
    const cases: [string, 'received' | 'issued', string][] = [
      ['sale', 'received', 'sale'],
      ['return_purchase', 'received', 'sale'],
      ['purchase', 'issued', 'purchase'],
      ['return_sale', 'issued', 'purchase'],
    ];
    for (const [type, kind, recorded] of cases) {
      const c = chequeForPayment(
        { id: 9, document_type: type, type, contact_id: 3, contact_name: 'علی', invoice_number: 'S-1' },
        entry,
      );
      expect(c.kind, type).toBe(kind);
      expect(c.cheque, type).toMatchObject({
        cheque_number: '12',
        bank_name: 'بانک ملت',
        amount: 500,
        issue_date: '2026-03-01',
        due_date: '2026-03-01',
        contact_id: 3,
        document_id: 9,
        document_number: 'S-1',
        document_type: recorded,
        description: 'شرح',
        internal_notes: 'ثبت خودکار از پرداخت فاکتور',
      });
      if (c.kind === 'received') expect(c.cheque.contact_name, type).toBe('علی');
      else expect(c.cheque.payee_name, type).toBe('علی');
    }
    const dated = chequeForPayment(
      { id: 9, document_type: 'sale', type: 'sale', contact_id: null, contact_name: null, invoice_number: '' },
      {
        ...entry,
        cheque_issue_date: '2026-03-05',
        cheque_due_date: '2026-06-01',
      },
    );
    expect([
      dated.cheque.issue_date,
      dated.cheque.due_date,
      dated.cheque.document_number,
      dated.cheque.contact_id,
    ]).toEqual(['2026-03-05', '2026-06-01', null, null]);
  });

  it('records other methods as a document payment', () => {
    expect(
      documentPaymentInput({
        payment_date: '2026-03-01',
        amount: 250.4,
        method: 'transfer',
        bank_name: ' ملی ',
        reference_number: '',
        account_id: 2,
      }),
    ).toEqual({
      payment_date: '2026-03-01',
      payment_amount: 250,
      payment_method: 'transfer',
      reference_number: null,
      bank_name: 'ملی',
      account_number: null,
      cheque_number: null,
      cheque_date: null,
      description: null,
      account_id: 2,
    });
  });

  it('names the excess in the message after recording', () => {
    const money = (n: number) => `${n} تومان`;
    expect(paymentSavedMessage(false, 0, money)).toBe('پرداخت ثبت شد');
    expect(paymentSavedMessage(true, 0, money)).toBe('پرداخت و چک ثبت شد');
    expect(paymentSavedMessage(false, 2000, money)).toBe(
      'پرداخت ثبت شد. مازاد 2000 تومان به سایر بدهی‌های طرف حساب یا بستانکاری اختصاص یافت.',
    );
    expect(paymentSavedMessage(true, 2000, money)).toBe(
      'چک ثبت شد. مازاد 2000 تومان به سایر بدهی‌های طرف حساب یا بستانکاری اختصاص یافت.',
    );
  });
});

describe('the installment booklet', () => {
  const installments = [
    {
      installment_number: 1,
      due_date: '2026-01-31',
      amount: 3_333_000,
      paid_amount: 3_333_000,
      remaining_amount: 0,
      status: 'paid',
      is_overdue: false,
    },
    {
      number: 2,
      dueDate: '2026-02-28',
      amount: 3_333_000,
      paidAmount: 0,
      remainingAmount: 3_333_000,
      status: 'unpaid',
      isOverdue: true,
    },
  ];
  const parse = (html: string) => new DOMParser().parseFromString(html, 'text/html');

  it('prints the figures, the schedule and the status with either key form', () => {
    const doc = parse(
      buildInstallmentBooklet({
        branding: { seller_name: 'فروشگاه <نمونه>' },
        invoiceNumber: 'S-12',
        contactName: 'علی & پسران',
        invoiceDate: '2026-01-31',
        currencyLabel: 'ریال',
        summary: { totalAmount: 10_000_000, downPayment: 500, installmentPeriod: 'weekly', description: 'بدون "ضامن"' },
        installments,
        showPaymentStatus: true,
      }),
    );
    expect(doc.title).toBe('دفترچه اقساط — S-12');
    expect(doc.documentElement.getAttribute('dir')).toBe('rtl');
    expect(doc.querySelector('.seller')?.textContent).toBe('فروشگاه <نمونه>');
    const grid = doc.querySelector('.grid')!.textContent!;
    for (const t of ['علی & پسران', `${fa(10_000_000)} ریال`, `پیش‌پرداخت: ${fa(500)} ریال`, `${fa(2)} قسط (هفتگی)`])
      expect(grid).toContain(t);
    expect([...doc.querySelectorAll('th')].map((th) => th.textContent)).toEqual([
      '#',
      'تاریخ سررسید',
      'مبلغ قسط',
      'پرداخت‌شده',
      'مانده',
      'وضعیت',
    ]);
    const rows = [...doc.querySelectorAll('tbody tr')].map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.textContent),
    );
    expect(rows).toEqual([
      [fa(1), '۱۴۰۴/۱۱/۱۱', `${fa(3_333_000)} ریال`, `${fa(3_333_000)} ریال`, `${fa(0)} ریال`, 'پرداخت شده'],
      [fa(2), '۱۴۰۴/۱۲/۰۹', `${fa(3_333_000)} ریال`, `${fa(0)} ریال`, `${fa(3_333_000)} ریال`, 'معوق'],
    ]);
    expect(doc.querySelector('.note')?.textContent).toBe('توضیحات: بدون "ضامن"');
  });

  it('leaves out what is missing', () => {
    const doc = parse(
      buildInstallmentBooklet({
        summary: { totalAmount: null, downPayment: 0 },
        installments: [{ number: 1, dueDate: '2026-01-31', amount: null }],
      }),
    );
    expect(doc.title).toBe('دفترچه اقساط');
    expect(doc.querySelector('.seller')).toBeNull();
    expect(doc.querySelector('.note')).toBeNull();
    expect(doc.querySelector('.grid')!.textContent).toBe(`تعداد اقساط: ${fa(1)} قسط (ماهانه)`);
    expect(doc.querySelectorAll('th')).toHaveLength(3);
    expect(doc.querySelector('tbody td:nth-child(3)')?.textContent).toBe('—');
  });
});

describe('the product picker', () => {
  it('finds what Enter names: an exact name, a code in either digits, then a part of a name', () => {
    const products = [
      { id: 1, name: 'لامپ LED', code: 'A12' },
      { id: 2, name: 'لامپ', code: '345' },
      { id: 3, name: 'Cable', code: null },
    ];
    const cases: [string, number | undefined][] = [
      ['لامپ', 2],
      ['a12', 1],
      ['۳۴۵', 2],
      ['cab', 3],
      ['led', 1],
      ['  ', undefined],
      ['میز', undefined],
    ];
    for (const [text, id] of cases) expect(findProductByText(products, text)?.id, text).toBe(id);
  });
});

describe('documents after a contact receipt', () => {
  afterEach(removeFakeHost);
  const row = (id: number, contact: number, remaining: number) =>
    ({
      id,
      contact_id: contact,
      payable_amount: 1000,
      paid_amount: 1000 - remaining,
      remaining_amount: remaining,
      payment_status: remaining ? 'unpaid' : 'paid',
      installment_count: 2,
      profit_amount: 50,
    }) as Document;

  it('reads again only the documents the money reached, keeping the list-only figures', async () => {
    const read: number[] = [];
    installFakeHost((cmd, args) => {
      if (cmd === 'apply_contact_receipt_command')
        return { message: 'دریافت شد', processed_invoices: [{ document_id: 3, payment_amount: 10 }] };
      if (cmd === 'get_document_detail') {
        read.push(args.id as number);
        if (args.id === 2) throw new Error('خواندن نشد');
        return {
          id: args.id,
          contact_id: 7,
          payable_amount: 1000,
          paid_amount: 1000,
          remaining_amount: 0,
          payment_status: 'paid',
          items: [],
          payments: [],
        };
      }
      throw new Error(`unexpected ${cmd}`);
    });
    // 1 and 2 are the contact's open documents, 3 is settled but named by the reply, 4 is another contact's
    useDocumentStore.setState({ documents: [row(1, 7, 400), row(2, 7, 1000), row(3, 7, 0), row(4, 8, 1000)] });
    const sent = await sendContactMoney('receive', 7, {
      payment_date: '2026-01-01',
      payment_amount: 1400,
      payment_method: 'cash',
    });
    expect(sent.text).toBe('دریافت شد');
    await useDocumentStore.getState().refreshDocuments(sent.documentIds);
    expect(read.sort()).toEqual([1, 2, 3]);
    const list = useDocumentStore.getState().documents;
    expect(list.map((d) => [d.id, d.remaining_amount, d.payment_status])).toEqual([
      [1, 0, 'paid'],
      [2, 1000, 'unpaid'],
      [3, 0, 'paid'],
      [4, 1000, 'unpaid'],
    ]);
    expect(list[0]).toMatchObject({ installment_count: 2, profit_amount: 50 });
    expect(list[0]).not.toHaveProperty('items');
  });
});
