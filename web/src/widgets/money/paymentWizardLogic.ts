// The rules of the receive/pay wizard kept apart from its view: the method
// list, the texts of each direction, the starting settlement, and the input
// that goes to the contact's receipt or payment command.
import { formatPickedDate, type PickerValue } from '../../formatting/pickerDates';
import { toIsoDate } from '../../formatting/dates';
import type { ChequeDetailsInput, ContactMoneyInput } from '../../transport/commands.gen';
import { normalizeSayadi } from '../cheques/chequeNumberFormat';
import { buildSettlementPayload, type SettlementValue } from './settlement';

export const PAYMENT_METHOD_OPTIONS = [
  { value: 'cash', label: 'نقد' },
  { value: 'card', label: 'کارت به کارت' },
  { value: 'transfer', label: 'واریز بانکی' },
  { value: 'cheque', label: 'چک' },
  { value: 'other', label: 'سایر' },
] as const;

export type WizardMode = 'receive' | 'pay';

export const WIZARD_MODES = {
  receive: {
    title: 'دریافت از طرف‌حساب',
    submit: 'ثبت دریافت',
    amountHint: 'مبلغ دریافتی از طرف‌حساب و تاریخ آن.',
    accountLabel: 'حساب دریافت',
    chequeKind: 'received',
    chequeHint: 'چک در فهرست «چک‌های دریافتی» هم ثبت می‌شود و از همان‌جا قابل پیگیری است.',
  },
  pay: {
    title: 'پرداخت به طرف‌حساب',
    submit: 'ثبت پرداخت',
    amountHint: 'مبلغ پرداختی به طرف‌حساب و تاریخ آن.',
    accountLabel: 'حساب پرداخت',
    chequeKind: 'issued',
    chequeHint: 'چک در فهرست «چک‌های پرداختی» هم ثبت می‌شود؛ می‌توانید برگه‌ای از دسته‌چک انتخاب کنید.',
  },
} as const;

export const REQUIRED_WARNING = 'لطفاً فیلدهای الزامی را تکمیل کنید';
export const EXCEEDS_WARNING = 'جمع مبالغ تسویه از مبلغ بیشتر است';
export const SUBMIT_FAILED = 'خطا در ثبت';

/** Card, transfer and cheque name a bank. */
export const methodNeedsBank = (method: unknown) => method === 'card' || method === 'transfer' || method === 'cheque';

export function balanceDirection(net: number): string {
  if (net > 0) return 'طرف‌حساب به شما بدهکار است';
  if (net < 0) return 'شما به طرف‌حساب بدهکارید';
  return 'حساب تسویه است';
}

/** Settling one invoice starts as a manual settlement of that amount on it. */
export function initialSettlement(initialAmount?: number | null, preferDocumentId?: number | null): SettlementValue {
  if (preferDocumentId && initialAmount && initialAmount > 0) {
    return { mode: 'manual', allocations: { [String(preferDocumentId)]: Math.round(initialAmount) } };
  }
  return { mode: 'auto', allocations: {} };
}

export type WizardValues = {
  payment_amount?: number | null;
  payment_date?: PickerValue | null;
  payment_method?: string | null;
  financial_account_id?: number | null;
  bank_name?: string | null;
  reference_number?: string | null;
  description?: string | null;
  unused_cheque_id?: number | null;
  cheque_book_id?: number | null;
  cheque_number?: string | null;
  due_date?: PickerValue | null;
  sayadi_number?: string | null;
  serial_number?: string | null;
  branch_name?: string | null;
  branch_code?: string | null;
  account_number?: string | null;
  account_holder?: string | null;
  payee_national_id?: string | null;
};

const text = (v: unknown): string | null => {
  const t = typeof v === 'string' ? v.trim() : v === null || v === undefined ? '' : String(v).trim();
  return t ? t : null;
};
const pickedIso = (v: PickerValue | null | undefined): string | null => {
  const picked = formatPickedDate(v ?? null);
  return picked ? toIsoDate(picked) || null : null;
};

/** The input the receipt or payment command takes; the settlement only when the contact is known. */
export function buildManualPaymentInput(values: WizardValues, settlement: SettlementValue | null): ContactMoneyInput {
  const method = values.payment_method || 'cash';
  const isCheque = method === 'cheque';
  const dueDate = pickedIso(values.due_date);
  const cheque: ChequeDetailsInput | null = isCheque
    ? {
        cheque_number: text(values.cheque_number) ?? '',
        bank_name: text(values.bank_name) ?? '',
        due_date: dueDate as string,
        branch_name: text(values.branch_name),
        branch_code: text(values.branch_code),
        account_number: text(values.account_number),
        account_holder: text(values.account_holder),
        serial_number: text(values.serial_number),
        payee_national_id: text(values.payee_national_id),
        sayadi_number: normalizeSayadi(values.sayadi_number) || null,
        unused_cheque_id: values.unused_cheque_id ?? null,
        cheque_book_id: values.cheque_book_id ?? null,
      }
    : null;
  const input: ContactMoneyInput = {
    payment_date: pickedIso(values.payment_date) ?? '',
    payment_amount: Math.round(Number(values.payment_amount) || 0),
    payment_method: method,
    account_id: isCheque ? null : (values.financial_account_id ?? null),
    reference_number: isCheque ? null : text(values.reference_number),
    bank_name: text(values.bank_name),
    cheque_number: cheque ? cheque.cheque_number : null,
    cheque_date: cheque ? cheque.due_date : null,
    description: text(values.description),
    cheque,
  };
  if (settlement) Object.assign(input, buildSettlementPayload(settlement));
  return input;
}
