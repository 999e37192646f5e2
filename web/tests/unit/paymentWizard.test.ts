import { describe, expect, it } from 'vitest';
import {
  autoShares,
  buildSettlementPayload,
  editAllocation,
  selectRows,
  settlementExceedsAmount,
  settlementRows,
  splitOverSelected,
} from '../../src/widgets/money/settlement';
import { normalizeSayadi, sayadiRules } from '../../src/widgets/cheques/chequeNumberFormat';
import {
  balanceDirection,
  buildManualPaymentInput,
  initialSettlement,
} from '../../src/widgets/money/paymentWizardLogic';
import { toPickerDate } from '../../src/formatting/pickerDates';

const open = (id: number, date: string, remaining: number) => ({
  document_id: id,
  invoice_number: `F-${id}`,
  date,
  payable_amount: remaining,
  remaining_amount: remaining,
});

describe('settlement over open invoices', () => {
  // Reply order is not date order: the newer invoice comes first.
  const rows = settlementRows([open(9, '2024-03-01', 700), open(4, '2024-01-10', 600)]);

  it('orders rows oldest first and splits the amount oldest first', () => {
    expect(rows.map((r) => r.document_id)).toEqual([4, 9]);
    expect(autoShares(rows, 1000)).toEqual({ 4: 600, 9: 400 });
    expect(autoShares(rows, 1500)).toEqual({ 4: 600, 9: 700 });
    expect(autoShares(rows, -50)).toEqual({});
  });

  it('raises a cap by what the payment already settles, and keeps an invoice no longer open', () => {
    const edited = settlementRows(
      [open(4, '2024-01-10', 200)],
      [
        { document_id: 4, amount: 300 },
        { document_id: 12, amount: 50, remaining_amount: 0, date: '2023-12-01' },
      ],
    );
    expect(edited.map((r) => [r.document_id, r.cap])).toEqual([
      [12, 50],
      [4, 500],
    ]);
  });

  it('fills newly selected rows from what the kept rows leave', () => {
    expect(selectRows(rows, { 9: 300 }, [9, 4], 1000)).toEqual({ 9: 300, 4: 600 });
    expect(selectRows(rows, { 9: 300 }, [4], 400)).toEqual({ 4: 400 });
    expect(selectRows(rows, { 4: 600 }, [4, 9], 500)).toEqual({ 4: 600, 9: 0 });
    expect(splitOverSelected(rows, { 9: 1, 4: 1 }, 900)).toEqual({ 4: 600, 9: 300 });
  });

  it('drops a row whose typed figure is zero or empty', () => {
    expect(editAllocation({ 4: 100 }, 4, 0)).toEqual({});
    expect(editAllocation({ 4: 100 }, 4, null)).toEqual({});
    expect(editAllocation({}, 9, 250.6)).toEqual({ 9: 251 });
  });

  it.each([
    [
      'manual keeps positive rounded figures',
      { mode: 'manual' as const, allocations: { 5: 100, 7: 0, 9: 'x' as unknown as number } },
      { settlement_mode: 'manual', allocations: [{ document_id: 5, amount: 100 }] },
    ],
    [
      'auto sends no allocations',
      { mode: 'auto' as const, allocations: { 5: 100 } },
      { settlement_mode: 'auto', allocations: null },
    ],
    ['a missing mode reads as auto', { allocations: { 5: 100 } }, { settlement_mode: 'auto', allocations: null }],
  ])('%s', (_n, value, expected) => {
    expect(buildSettlementPayload(value)).toEqual(expected);
  });

  it('refuses manual figures above the rounded amount only', () => {
    expect(settlementExceedsAmount({ mode: 'manual', allocations: { 1: 600, 2: 401 } }, 1000.4)).toBe(true);
    expect(settlementExceedsAmount({ mode: 'manual', allocations: { 1: 600, 2: 400 } }, 1000)).toBe(false);
    expect(settlementExceedsAmount({ mode: 'auto', allocations: { 1: 5000 } }, 1000)).toBe(false);
  });
});

describe('wizard input', () => {
  const date = toPickerDate('2024-03-20');
  const due = toPickerDate('2024-05-01');

  it('starts a one-invoice settlement as manual on that invoice', () => {
    expect(initialSettlement(250000, 17)).toEqual({ mode: 'manual', allocations: { 17: 250000 } });
    expect(initialSettlement(250000, null)).toEqual({ mode: 'auto', allocations: {} });
    expect(initialSettlement(0, 17)).toEqual({ mode: 'auto', allocations: {} });
  });

  it('sends a card receipt with trimmed texts, the account and the manual allocations', () => {
    const input = buildManualPaymentInput(
      {
        payment_amount: 1200.6,
        payment_date: date,
        payment_method: 'card',
        financial_account_id: 3,
        bank_name: ' بانک ملت ',
        reference_number: '  ',
        description: ' بابت دو فاکتور ',
      },
      { mode: 'manual', allocations: { 4: 600, 9: 600 } },
    );
    expect(input).toEqual({
      payment_date: '2024-03-20',
      payment_amount: 1201,
      payment_method: 'card',
      account_id: 3,
      reference_number: null,
      bank_name: 'بانک ملت',
      cheque_number: null,
      cheque_date: null,
      description: 'بابت دو فاکتور',
      cheque: null,
      settlement_mode: 'manual',
      allocations: [
        { document_id: 4, amount: 600 },
        { document_id: 9, amount: 600 },
      ],
    });
  });

  it('sends a cheque without account or reference, its details, and no settlement without a contact', () => {
    const input = buildManualPaymentInput(
      {
        payment_amount: 500,
        payment_date: date,
        payment_method: 'cheque',
        financial_account_id: 3,
        reference_number: 'R1',
        bank_name: 'بانک سپه',
        cheque_number: ' 1234 ',
        due_date: due,
        sayadi_number: '۱۲۳۴-۵۶۷۸۹۰۱۲۳۴۵۶',
        payee_national_id: '',
      },
      null,
    );
    expect(input.account_id).toBeNull();
    expect(input.reference_number).toBeNull();
    expect(input.cheque_number).toBe('1234');
    expect(input.cheque_date).toBe('2024-05-01');
    expect(input.cheque).toMatchObject({
      cheque_number: '1234',
      bank_name: 'بانک سپه',
      due_date: '2024-05-01',
      sayadi_number: '1234567890123456',
      payee_national_id: null,
      unused_cheque_id: null,
    });
    expect(input).not.toHaveProperty('settlement_mode');
    expect(input).not.toHaveProperty('allocations');
  });

  it('uses cash when no method is given', () => {
    expect(
      buildManualPaymentInput({ payment_amount: 10, payment_date: date }, { mode: 'auto', allocations: {} }),
    ).toMatchObject({ payment_method: 'cash', settlement_mode: 'auto', allocations: null });
  });

  it.each([
    [5, 'طرف‌حساب به شما بدهکار است'],
    [-5, 'شما به طرف‌حساب بدهکارید'],
    [0, 'حساب تسویه است'],
  ])('balance %d reads %s', (net, text) => {
    expect(balanceDirection(net)).toBe(text);
  });

  it('accepts an empty or 16-digit Sayad number and refuses other lengths', async () => {
    const rule = sayadiRules(false)[0];
    await expect(rule.validator!(null, '')).resolves.toBeUndefined();
    await expect(rule.validator!(null, '1234567890123456')).resolves.toBeUndefined();
    await expect(rule.validator!(null, '123456789012345')).rejects.toThrow('شناسه صیادی باید دقیقاً 16 رقم باشد');
    expect(normalizeSayadi('۹۸۷-۶۵۴')).toBe('987654');
  });
});
