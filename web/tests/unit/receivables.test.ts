import { describe, expect, it } from 'vitest';
import type { ReceivableItem } from '../../src/services/receivables';
import type { OverdueInstallment } from '../../src/transport/commands.gen';
import { fillReminderText, outcomeMessage, splitRecipients } from '../../src/pages/installments/reminderLogic';
import {
  buildManualDebtInput,
  buildPayDebtInput,
  canSettle,
  filterItems,
  filterManualDebts,
  groupByContact,
  isOverdueOpen,
  popoverTitle,
  summaryBalance,
} from '../../src/pages/receivables/receivablesLogic';
import { toPickerDate } from '../../src/formatting/pickerDates';

let next = 0;
function item(fields: Partial<ReceivableItem>): ReceivableItem {
  next += 1;
  return {
    id: next,
    source_type: 'invoice',
    total_amount: 100,
    paid_amount: 0,
    remaining_amount: 100,
    date: '2024-01-01',
    payment_status: 'unpaid',
    days_overdue: 0,
    aging_bucket: 'current',
    ...fields,
  };
}

describe('grouping by contact', () => {
  it('sums two overdue invoices of one contact and takes the worst open aging and the earliest due date', () => {
    const rows = [
      item({
        contact_id: 7,
        contact_name: 'رضا',
        total_amount: 500,
        paid_amount: 100,
        remaining_amount: 400,
        due_date: '2024-03-01',
        days_overdue: 10,
        aging_bucket: '1-30',
      }),
      item({
        contact_id: 7,
        contact_name: 'رضا',
        total_amount: 300,
        remaining_amount: 300,
        due_date: '2024-01-05',
        days_overdue: 70,
        aging_bucket: '61-90',
      }),
      // Fully paid: it adds to the sums but must not raise the bucket.
      item({
        contact_id: 7,
        contact_name: 'رضا',
        total_amount: 50,
        paid_amount: 50,
        remaining_amount: 0,
        due_date: '2023-06-01',
        days_overdue: 200,
        aging_bucket: '90+',
        payment_status: 'paid',
      }),
    ];
    const [g] = groupByContact(rows);
    expect(g).toMatchObject({
      id: 'group-c-7',
      total_amount: 850,
      paid_amount: 150,
      remaining_amount: 700,
      due_date: '2023-06-01',
      aging_bucket: '61-90',
      days_overdue: 70,
      payment_status: 'pending',
    });
    expect(g.children.map((c) => c.due_date)).toEqual(['2023-06-01', '2024-01-05', '2024-03-01']);
    expect(canSettle(g)).toBe(true);
  });

  it("keeps a pending cheque out of the contact's balance and beside it, the two adding up to her lines", () => {
    const [g] = groupByContact([
      item({
        contact_id: 9,
        contact_name: 'مریم',
        total_amount: 45_500_000,
        paid_amount: 28_000_000,
        remaining_amount: 17_500_000,
      }),
      item({
        contact_id: 9,
        contact_name: 'مریم',
        source_type: 'cheque',
        total_amount: 15_000_000,
        remaining_amount: 15_000_000,
      }),
    ]);
    expect(g).toMatchObject({ remaining_amount: 17_500_000, pending_cheques: 15_000_000 });
    expect(g.remaining_amount + g.pending_cheques).toBe(g.children.reduce((s, r) => s + r.remaining_amount, 0));
    // a contact owing nothing beyond a cheque has nothing to settle
    const [onlyCheque] = groupByContact([item({ contact_id: 3, source_type: 'cheque', remaining_amount: 500 })]);
    expect(onlyCheque).toMatchObject({ remaining_amount: 0, pending_cheques: 500 });
    expect(canSettle(onlyCheque)).toBe(false);
  });

  it('groups rows without a contact id by name, the nameless under one unknown group, in first-seen order', () => {
    const groups = groupByContact([
      item({ contact_name: 'مهدی' }),
      item({ contact_id: 3, contact_name: 'سارا' }),
      item({}),
      item({ contact_name: 'مهدی' }),
      item({ contact_name: '' }),
    ]);
    expect(groups.map((g) => [g.id, g.contact_name, g.children.length])).toEqual([
      ['group-n-مهدی', 'مهدی', 2],
      ['group-c-3', 'سارا', 1],
      ['group-n-نامشخص', 'نامشخص', 2],
    ]);
    expect(canSettle(groups[0])).toBe(false);
    expect(
      groupByContact([item({ contact_id: 1, remaining_amount: 0, payment_status: 'paid' })])[0].payment_status,
    ).toBe('paid');
  });
});

describe('filters and cards', () => {
  const rows = [
    item({ source_type: 'cheque', contact_name: 'Ali', aging_bucket: '31-60' }),
    item({ source_type: 'invoice', invoice_number: 'F-12', contact_name: 'سارا' }),
    item({ source_type: 'manual', description: 'کرایه حمل', aging_bucket: '90+', payment_status: 'paid' }),
  ];
  it.each([
    ['all', 'all', '', 3],
    ['all', 'cheque', '', 1],
    ['31-60', 'invoice', '', 0],
    ['all', 'all', ' f-1 ', 1],
    ['all', 'all', 'ALI', 1],
    ['all', 'all', 'حمل', 1],
    ['90+', 'manual', 'کرایه', 1],
  ])('aging %s, source %s, search "%s" keeps %d', (aging, source, search, count) => {
    expect(filterItems(rows, aging, source, search)).toHaveLength(count);
  });

  it('leaves current and paid rows out of the overdue popovers and titles each source', () => {
    expect(rows.filter(isOverdueOpen)).toEqual([rows[0]]);
    expect(rows.map(popoverTitle)).toEqual(['چک — Ali', 'فاکتور #F-12', 'کرایه حمل']);
    expect(popoverTitle(item({ source_type: 'manual' }))).toBe('دستی');
  });

  it('reads the balance as owed by the business when payables are larger', () => {
    expect(summaryBalance({ total_receivables: 100, total_payables: 250 } as never)).toEqual({
      amount: 150,
      label: '(بدهکار)',
      color: '#ff4d4f',
    });
    expect(summaryBalance(null)).toMatchObject({ amount: 0, label: '(طلبکار)' });
  });

  it('searches manual debts by contact name and description only', () => {
    const debts = [
      { contact_name: 'رضا', description: 'قرض' },
      { contact_name: null, description: 'اجاره' },
    ] as never[];
    expect(filterManualDebts(debts, 'اجاره')).toHaveLength(1);
    expect(filterManualDebts(debts, '')).toHaveLength(2);
  });
});

describe('manual debt inputs', () => {
  const day = toPickerDate('2024-04-10');
  it('turns a loan edited into a service debt into one that moves no money', () => {
    expect(
      buildManualDebtInput(
        {
          debt_kind: 'service',
          debt_type: 'payable',
          amount: 900,
          issue_date: day,
          contact_id: 4,
          contact_name: 'typed',
          financial_account_id: 2,
          payment_method: 'card',
        },
        'رضا',
      ),
    ).toEqual({
      contact_id: 4,
      contact_name: 'رضا',
      debt_type: 'payable',
      amount: 900,
      issue_date: '2024-04-10',
      due_date: null,
      description: null,
      payment_method: 'card',
      account_id: null,
      moves_money: false,
    });
    expect(
      buildManualDebtInput({
        debt_kind: 'loan',
        debt_type: 'receivable',
        amount: 5,
        issue_date: day,
        contact_name: ' دستی ',
        financial_account_id: 2,
      }),
    ).toMatchObject({
      contact_id: null,
      contact_name: 'دستی',
      payment_method: 'cash',
      account_id: 2,
      moves_money: true,
    });
  });

  it('pays by cheque without an account and rounds the amount', () => {
    expect(
      buildPayDebtInput({ amount: 99.6, payment_method: 'cheque', financial_account_id: 3, payment_date: day }),
    ).toEqual({ amount: 100, payment_method: 'cheque', account_id: null, payment_date: '2024-04-10' });
  });
});

describe('installment reminders', () => {
  const row = (phone: string | null, name = 'رضا'): OverdueInstallment => ({
    installment: {
      id: 1,
      installment_sale_id: 1,
      document_id: 5,
      installment_number: 2,
      due_date: '2024-02-01',
      amount: 1000,
      paid_amount: 0,
      remaining_amount: 1000,
      status: 'unpaid',
      is_overdue: true,
      overdue_days: 12,
    },
    installment_sale_id: 1,
    document_id: 5,
    invoice_number: null,
    contact_name: name,
    contact_id: 9,
    contact_phone: phone,
  });
  const money = { currencyLabel: 'تومان', precision: 0 };

  it('fills every placeholder, {debt} like {amount}, and the document id without an invoice number', () => {
    const text = fillReminderText(
      '{name}|{phone}|{invoice}|{installment}|{amount}|{debt}|{days}|{name}',
      row('0912'),
      money,
    );
    const [name, phone, invoice, number, amount, debt, days, again] = text.split('|');
    expect([name, phone, invoice, number, days, again]).toEqual(['رضا', '0912', '5', '2', '12', 'رضا']);
    expect(amount).toBe(debt);
    expect(amount).toContain('تومان');
  });

  it('skips rows without a phone and reports partial failures', () => {
    const { reachable, skipped } = splitRecipients([row('0912'), row(null, 'بی‌شماره'), row(' 0935 ')]);
    expect([reachable.length, skipped.map((r) => r.contact_name)]).toEqual([2, ['بی‌شماره']]);
    expect(outcomeMessage({ sent: 1, failed: 1, lastError: 'x' })).toEqual({
      ok: true,
      text: '1 پیامک ارسال شد — 1 مورد ناموفق',
    });
    expect(outcomeMessage({ sent: 0, failed: 2, lastError: null })).toEqual({
      ok: false,
      text: 'ارسال پیامک انجام نشد',
    });
  });
});
