// The money side of a saved document, kept apart from its sections so that it
// can be checked without rendering them: the installment arithmetic shared by
// the plan estimate, the payment terms preview and the printed booklet; the
// records a payment or an installment payment sends; the cheque a payment by
// cheque books; and the booklet's HTML.
//
// The arithmetic follows the native plan (create_installment_plan) step for
// step, so that what the page previews is what gets stored: one months-per-
// period table (a week is a quarter month), each installment rounded down to
// a multiple of 1000 with the last taking the rest, the first due on the start
// date and each next one a period later, a month added as a calendar month
// that stops at the month's last day.
import type {
  ChequeIssuedInput,
  ChequeReceivedInput,
  CreateInstallmentPlanInput,
  DocumentDetail,
  DocumentPaymentInput,
  Installment,
  PayInstallmentInput,
} from '../../transport/commands.gen';
import { toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { printFontStack } from '../../formatting/fontPreference';
import { escapeHtml } from '../../formatting/escapeHtml';
import { installmentFrequencyLabel, installmentStatusLabel } from '../../formatting/labels';
import { formatMoney } from '../../formatting/numberFormat';
import { remainingOf, roundAmount } from './documentsLogic';

export const PAYMENT_TEXTS = {
  proformaNotice: 'برای پیش‌فاکتور امکان ثبت پرداخت وجود ندارد.',
  settled: 'این فاکتور تسویه شده است.',
  empty: 'پرداختی ثبت نشده',
  confirmDeleteCheque: 'چک مرتبط نیز باید حذف شود. ادامه؟',
  confirmDelete: 'این پرداخت حذف شود؟',
  chequeDeleteTitle: 'حذف پرداخت چکی',
  chequeDeleteBody: 'چک مرتبط از صفحه چک‌ها نیز باید حذف شود. آیا مطمئن هستید؟',
  deletedCheque: 'پرداخت حذف شد. چک مرتبط را از صفحه چک‌ها بررسی کنید.',
  deleted: 'پرداخت حذف شد',
  deleteFailed: 'خطا در حذف پرداخت',
  dateRequired: 'تاریخ را وارد کنید',
  amountRequired: 'مبلغ را وارد کنید',
  excessHelp: 'اگر مبلغ بیشتر از مانده باشد، مازاد به سایر بدهی‌ها یا بستانکاری طرف حساب اختصاص می‌یابد.',
  noContactExcess: 'این فاکتور طرف حساب ندارد؛ مبلغ نمی‌تواند از مانده بیشتر باشد.',
  excessTitle: 'مبلغ بیشتر از مانده فاکتور',
  chequeNumberRequired: 'شماره چک الزامی است',
  bankRequired: 'بانک الزامی است',
  issueDateRequired: 'تاریخ صدور الزامی است',
  dueDateRequired: 'تاریخ سررسید الزامی است',
  chequeNote: 'ثبت خودکار از پرداخت فاکتور',
  savedCheque: 'پرداخت و چک ثبت شد',
  saved: 'پرداخت ثبت شد',
  saveFailed: 'خطا در ثبت پرداخت',
} as const;

export const INSTALLMENT_TEXTS = {
  loadFailed: 'خطا در بارگذاری اقساط',
  confirmDeletePlan: 'فروش اقساطی حذف شود؟',
  planDeleted: 'فروش اقساطی حذف شد',
  deleteFailed: 'خطا در حذف',
  confirmCancel: 'پرداخت این قسط لغو شود؟',
  cancelled: 'پرداخت قسط لغو شد',
  cancelFailed: 'خطا در لغو پرداخت قسط',
  paid: 'پرداخت قسط ثبت شد',
  payFailed: 'خطا در پرداخت قسط',
  required: 'الزامی',
  fullyPaid: 'این فاکتور تسویه شده است و امکان ایجاد برنامه اقساط وجود ندارد.',
  noPlan: 'برای این فاکتور هنوز برنامه اقساط تعریف نشده است.',
  created: 'فروش اقساطی ثبت شد',
  createFailed: 'خطا در ثبت فروش اقساطی',
  nothingToPrint: 'برنامه اقساطی برای چاپ یافت نشد',
  printFailed: 'خطا در چاپ دفترچه اقساط',
  previewTitle: 'پیش‌نمایش اقساط',
  previewEmpty: 'اطلاعات اقساط را وارد کنید',
} as const;

/** "مبلغ باقیمانده فاکتور: … — دفترچه اقساط فقط برای این مبلغ صادر می‌شود." */
export const partlyPaidNotice = (remainder: string) =>
  `مبلغ باقیمانده فاکتور: ${remainder} — دفترچه اقساط فقط برای این مبلغ صادر می‌شود.`;

export const INSTALLMENT_PERIODS = [
  { value: 'monthly', label: 'ماهانه' },
  { value: 'weekly', label: 'هفتگی' },
  { value: 'daily', label: 'روزانه' },
  { value: 'bimonthly', label: 'دو ماهه' },
  { value: 'quarterly', label: 'سه ماهه' },
  { value: 'semiannual', label: 'شش ماهه' },
  { value: 'yearly', label: 'سالانه' },
] as const;

export const PROFIT_METHODS = [
  { value: 'simple', label: 'ساده' },
  { value: 'compound', label: 'مرکب' },
  { value: 'linear', label: 'خطی' },
] as const;

const PERIOD_MONTHS: Record<string, number> = {
  daily: 1 / 30,
  weekly: 0.25,
  monthly: 1,
  bimonthly: 2,
  quarterly: 3,
  semiannual: 6,
  yearly: 12,
};

/** Months in one period; an unknown period counts as a month. */
export const periodMonths = (period: unknown) => PERIOD_MONTHS[String(period)] ?? 1;

/** Half away from zero, as the native side rounds a computed profit. */
const roundHalfAway = (x: number) => (x < 0 ? -Math.round(-x) : Math.round(x));

/**
 * The profit of financing `principal` over `count` periods at an annual
 * `rate` percent. Each formula is evaluated in the native order of
 * operations, so that halves round the same way on both sides.
 */
export function installmentProfit(
  principal: number,
  rate: number,
  count: number,
  period: unknown,
  method: unknown,
): number {
  const m = periodMonths(period);
  const f = Number(principal) || 0;
  const r = Number(rate) || 0;
  const n = Number(count) || 0;
  if (method === 'linear') {
    const p = r / 100 / (12 / m);
    return roundHalfAway(f * p * ((1 + n) * n * 0.5));
  }
  if (method === 'compound') {
    const p = r / 100 / (12 / m);
    return roundHalfAway(Math.pow(1 + p, n) * f - f);
  }
  const whole = n >= 2 ? n : 1;
  return roundHalfAway((f * ((r * (m * whole)) / 12)) / 100);
}

/** A total split into `count` installments: each a multiple of 1000, the last one the rest. */
export function splitInstallments(total: number, count: number): { each: number; last: number } {
  const n = count >= 2 ? Math.trunc(count) : 1;
  const each = Math.trunc(Math.trunc(total / n) / 1000) * 1000;
  return { each, last: total - (n - 1) * each };
}

export type EstimateInput = {
  payable: number;
  paid: number;
  downPayment?: number | null;
  count?: number | null;
  rate?: number | null;
  period?: string | null;
  method?: string | null;
};

export type Estimate = { principal: number; profit: number; total: number; each: number; count: number };

/**
 * The live estimate of the plan form of a saved invoice: only what is still
 * owed is financed. Without a principal, a rate or two installments there is
 * no profit and no installment to show.
 */
export function estimateInstallmentPlan(e: EstimateInput): Estimate {
  const count = Math.trunc(Number(e.count) || 0);
  const principal = Math.max(0, roundAmount(e.payable - e.paid) - roundAmount(Number(e.downPayment) || 0));
  const rate = Number(e.rate) || 0;
  if (principal <= 0 || rate <= 0 || count < 2) return { principal, profit: 0, total: principal, each: 0, count };
  const profit = installmentProfit(principal, rate, count, e.period, e.method ?? 'simple');
  const total = principal + profit;
  return { principal, profit, total, each: splitInstallments(total, count).each, count };
}

/** The estimate card is shown only while it has something to add to the plain figures. */
export const showsEstimate = (e: Estimate) => e.count >= 2 && e.profit > 0;

// ---- dates: calendar arithmetic on Gregorian days, never through a local clock ----

const ISO = /^(\d{4})-(\d{2})-(\d{2})$/;

function parseIso(text: string): { y: number; m: number; d: number } | null {
  const hit = ISO.exec(text);
  if (!hit) return null;
  const [y, m, d] = [Number(hit[1]), Number(hit[2]), Number(hit[3])];
  const back = new Date(Date.UTC(y, m - 1, d));
  return back.getUTCFullYear() === y && back.getUTCMonth() === m - 1 && back.getUTCDate() === d ? { y, m, d } : null;
}

const isoOf = (t: Date) =>
  `${String(t.getUTCFullYear()).padStart(4, '0')}-${String(t.getUTCMonth() + 1).padStart(2, '0')}-${String(t.getUTCDate()).padStart(2, '0')}`;

export function addDaysIso(start: string, days: number): string {
  const s = parseIso(start);
  if (!s) return start;
  return isoOf(new Date(Date.UTC(s.y, s.m - 1, s.d + days)));
}

/** Whole calendar months later; a day the target month lacks becomes its last day (31 Jan + 1 = 28/29 Feb). */
export function addMonthsIso(start: string, months: number): string {
  const s = parseIso(start);
  if (!s) return start;
  const index = s.y * 12 + (s.m - 1) + months;
  const y = Math.floor(index / 12);
  const m = index - y * 12;
  const last = new Date(Date.UTC(y, m + 1, 0)).getUTCDate();
  return isoOf(new Date(Date.UTC(y, m, Math.min(s.d, last))));
}

/** The due date of installment k (from 1): the first on the start date, then one period apart. */
export function installmentDueDate(start: string, period: unknown, k: number): string {
  const steps = k - 1;
  switch (period) {
    case 'daily':
      return addDaysIso(start, steps);
    case 'weekly':
      return addDaysIso(start, 7 * steps);
    case 'yearly':
      return addMonthsIso(start, 12 * steps);
    case 'bimonthly':
      return addMonthsIso(start, 2 * steps);
    case 'quarterly':
      return addMonthsIso(start, 3 * steps);
    case 'semiannual':
      return addMonthsIso(start, 6 * steps);
    default:
      return addMonthsIso(start, steps);
  }
}

export type ScheduleInput = {
  payableAmount: number;
  downPayment?: number | null;
  numberOfInstallments?: number | null;
  profitPercentage?: number | null;
  profitMethod?: string | null;
  period?: string | null;
  /** Gregorian "YYYY-MM-DD". */
  startDate?: string | null;
};

export type ScheduledInstallment = { number: number; dueDate: string; amount: number };

export type Schedule = {
  downPayment: number;
  /** The financed principal: payable less the down payment. */
  installmentAmount: number;
  profitAmount: number;
  totalWithProfit: number;
  eachInstallment: number;
  installments: ScheduledInstallment[];
};

/** The schedule the payment terms dialog previews before the invoice exists; null while it cannot be computed. */
export function planInstallmentSchedule(s: ScheduleInput): Schedule | null {
  const count = Math.trunc(Number(s.numberOfInstallments) || 0);
  const payable = roundAmount(s.payableAmount);
  const start = s.startDate && parseIso(s.startDate) ? s.startDate : null;
  if (!start || count < 2 || !(payable > 0)) return null;
  const downPayment = Math.min(payable, Math.max(0, roundAmount(Number(s.downPayment) || 0)));
  const principal = payable - downPayment;
  const profitAmount = installmentProfit(
    principal,
    Number(s.profitPercentage) || 0,
    count,
    s.period,
    s.profitMethod ?? 'simple',
  );
  const totalWithProfit = principal + profitAmount;
  const { each, last } = splitInstallments(totalWithProfit, count);
  const installments = Array.from({ length: count }, (_, i) => ({
    number: i + 1,
    dueDate: installmentDueDate(start, s.period ?? 'monthly', i + 1),
    amount: i === count - 1 ? last : each,
  }));
  return {
    downPayment,
    installmentAmount: principal,
    profitAmount,
    totalWithProfit,
    eachInstallment: each,
    installments,
  };
}

// ---- records sent by the sections ----

export type PlanFormValues = {
  start_date?: string | null; // "YYYY-MM-DD"
  installment_period?: string | null;
  number_of_installments?: number | null;
  profit_method?: string | null;
  profit_percentage?: number | null;
  down_payment?: number | null;
  description?: string | null;
};

const trimmedOrNull = (v: unknown) => {
  const t = typeof v === 'string' ? v.trim() : '';
  return t ? t : null;
};

export function planInput(v: PlanFormValues): CreateInstallmentPlanInput {
  return {
    down_payment: roundAmount(Number(v.down_payment) || 0),
    profit_percentage: Number(v.profit_percentage) || 0,
    number_of_installments: Math.trunc(Number(v.number_of_installments) || 0),
    installment_period: v.installment_period || 'monthly',
    start_date: v.start_date ?? '',
    description: trimmedOrNull(v.description),
    internal_notes: null,
    profit_method: v.profit_method || 'simple',
  };
}

export type InstallmentPayValues = {
  payment_amount?: number | null;
  payment_date: string; // "YYYY-MM-DD"
  payment_method?: string | null;
  account_id?: number | null;
  reference_number?: string | null;
  description?: string | null;
};

export function installmentPaymentInput(v: InstallmentPayValues): PayInstallmentInput {
  const method = v.payment_method || 'cash';
  return {
    payment_amount: roundAmount(Number(v.payment_amount) || 0),
    payment_date: v.payment_date,
    payment_method: method,
    reference_number: trimmedOrNull(v.reference_number),
    bank_name: null,
    description: trimmedOrNull(v.description),
    account_id: method === 'cheque' ? null : (v.account_id ?? null),
  };
}

export type PaymentEntryValues = {
  payment_date: string; // "YYYY-MM-DD"
  amount?: number | null;
  method?: string | null;
  account_id?: number | null;
  description?: string | null;
  // card and transfer
  bank_name?: string | null;
  reference_number?: string | null;
  account_number?: string | null;
  // cheque
  cheque_number?: string | null;
  cheque_bank?: string | null;
  cheque_issue_date?: string | null; // "YYYY-MM-DD"
  cheque_due_date?: string | null; // "YYYY-MM-DD"
  cheque_branch?: string | null;
  cheque_account_number?: string | null;
  cheque_account_holder?: string | null;
};

export type EntryCheck = { kind: 'refuse'; message: string } | { kind: 'record'; amount: number; excess: number };

/**
 * An entered amount against the document's remainder: more than the
 * remainder is refused when the document has no contact (the excess would
 * have nobody to go to); with a contact it is recorded after a confirmation.
 */
export function checkPaymentEntry(amount: unknown, remainder: number, hasContact: boolean): EntryCheck {
  const a = roundAmount(Number(amount) || 0);
  const excess = Math.max(0, a - remainder);
  if (excess > 0 && !hasContact) return { kind: 'refuse', message: PAYMENT_TEXTS.noContactExcess };
  return { kind: 'record', amount: a, excess };
}

export function documentPaymentInput(v: PaymentEntryValues): DocumentPaymentInput {
  return {
    payment_date: v.payment_date,
    payment_amount: roundAmount(Number(v.amount) || 0),
    payment_method: v.method || 'cash',
    reference_number: trimmedOrNull(v.reference_number),
    bank_name: trimmedOrNull(v.bank_name),
    account_number: trimmedOrNull(v.account_number),
    cheque_number: null,
    cheque_date: null,
    description: trimmedOrNull(v.description),
    account_id: v.account_id ?? null,
  };
}

type ChequeDocument = Pick<
  DocumentDetail,
  'id' | 'document_type' | 'type' | 'contact_id' | 'contact_name' | 'invoice_number'
>;

/**
 * Money comes in on a sale and on a return to a supplier, so the business
 * receives the cheque there; it goes out on a purchase and on a customer's
 * return, where the business issues it.
 */
export const receivesCheque = (documentType: unknown) => documentType === 'sale' || documentType === 'return_purchase';

export type ChequeForPayment =
  { kind: 'received'; cheque: ChequeReceivedInput } | { kind: 'issued'; cheque: ChequeIssuedInput };

export function chequeForPayment(d: ChequeDocument, v: PaymentEntryValues): ChequeForPayment {
  const type = d.document_type || d.type || 'sale';
  const party = d.contact_name ?? '';
  const issue = v.cheque_issue_date || v.payment_date;
  const common = {
    cheque_number: (v.cheque_number ?? '').trim(),
    bank_name: (v.cheque_bank ?? '').trim(),
    branch_name: trimmedOrNull(v.cheque_branch),
    account_number: trimmedOrNull(v.cheque_account_number),
    account_holder: trimmedOrNull(v.cheque_account_holder),
    amount: roundAmount(Number(v.amount) || 0),
    issue_date: issue,
    due_date: v.cheque_due_date || issue,
    contact_id: d.contact_id ?? null,
    document_id: d.id,
    document_number: d.invoice_number || null,
    description: trimmedOrNull(v.description),
    internal_notes: PAYMENT_TEXTS.chequeNote,
  };
  if (receivesCheque(type))
    return { kind: 'received', cheque: { ...common, contact_name: party, contact_phone: null, document_type: 'sale' } };
  return { kind: 'issued', cheque: { ...common, payee_name: party, payee_phone: null, document_type: 'purchase' } };
}

/** The message after a recorded payment, naming the excess when there was one. */
export function paymentSavedMessage(cheque: boolean, excess: number, money: (n: number) => string): string {
  if (excess <= 0) return cheque ? PAYMENT_TEXTS.savedCheque : PAYMENT_TEXTS.saved;
  return `${cheque ? 'چک ثبت شد.' : 'پرداخت ثبت شد.'} مازاد ${money(excess)} به سایر بدهی‌های طرف حساب یا بستانکاری اختصاص یافت.`;
}

/** What the installment section shows when the invoice has no plan yet. */
export function noPlanState(
  d: Pick<DocumentDetail, 'payable_amount' | 'paid_amount' | 'remaining_amount'>,
): 'settled' | 'partly' | 'unpaid' {
  if (d.payable_amount > 0 && d.paid_amount >= d.payable_amount) return 'settled';
  return d.paid_amount > 0 && remainingOf(d) > 0 ? 'partly' : 'unpaid';
}

/** The row's actions: pay while something remains, cancel while something was paid. */
export function installmentActions(i: Pick<Installment, 'remaining_amount' | 'paid_amount'>): {
  pay: boolean;
  cancel: boolean;
} {
  return { pay: i.remaining_amount > 0, cancel: i.paid_amount > 0 };
}

// ---- the booklet ----

export type BookletInstallment = {
  installment_number?: number;
  number?: number;
  due_date?: unknown;
  dueDate?: unknown;
  amount?: number | null;
  paid_amount?: number | null;
  paidAmount?: number | null;
  remaining_amount?: number | null;
  remainingAmount?: number | null;
  status?: string | null;
  is_overdue?: boolean | null;
  isOverdue?: boolean | null;
};

export type BookletInput = {
  branding?: Record<string, unknown> | null;
  invoiceNumber?: string | null;
  contactName?: string | null;
  invoiceDate?: unknown;
  currencyLabel?: string | null;
  summary: {
    totalAmount?: number | null;
    downPayment?: number | null;
    installmentPeriod?: string | null;
    installment_period?: string | null;
    periodLabel?: string | null;
    description?: string | null;
  };
  installments: readonly BookletInstallment[];
  showPaymentStatus?: boolean;
};

function statusColor(status: unknown, overdue: boolean): string {
  if (status === 'paid') return '#389e0d';
  if (overdue) return '#cf1322';
  if (status === 'partial') return '#d48806';
  return '#8c8c8c';
}

/** The printable installment booklet: a standalone right-to-left page, every text escaped. */
export function buildInstallmentBooklet(b: BookletInput): string {
  const label = b.currencyLabel || 'تومان';
  const money = (n: unknown) =>
    n === null || n === undefined || !Number.isFinite(Number(n)) ? '—' : escapeHtml(formatMoney(n, label, 0));
  const seller = b.branding ? String(b.branding.seller_name ?? b.branding.sellerName ?? '') : '';
  const number = b.invoiceNumber ? String(b.invoiceNumber) : '';
  const period =
    b.summary.periodLabel ||
    installmentFrequencyLabel(b.summary.installmentPeriod ?? b.summary.installment_period ?? 'monthly');
  const count = b.installments.length;
  const cells: [string, string][] = [];
  if (number) cells.push(['شماره فاکتور', escapeHtml(toPersianDigits(number))]);
  if (b.contactName) cells.push(['مشتری', escapeHtml(b.contactName)]);
  if (b.invoiceDate) cells.push(['تاریخ فاکتور', escapeHtml(toJalali(b.invoiceDate))]);
  if (b.summary.totalAmount !== null && b.summary.totalAmount !== undefined)
    cells.push(['مبلغ فاکتور', money(b.summary.totalAmount)]);
  if (Number(b.summary.downPayment) > 0) cells.push(['پیش‌پرداخت', money(b.summary.downPayment)]);
  if (count > 0) cells.push(['تعداد اقساط', escapeHtml(`${toPersianDigits(count)} قسط (${period})`)]);
  const withStatus = !!b.showPaymentStatus;
  const rows = b.installments
    .map((i, index) => {
      const n = i.installment_number ?? i.number ?? index + 1;
      const due = i.due_date ?? i.dueDate;
      const overdue = !!(i.is_overdue ?? i.isOverdue);
      const status = withStatus
        ? `<td>${money(i.paid_amount ?? i.paidAmount)}</td><td>${money(i.remaining_amount ?? i.remainingAmount)}</td>` +
          `<td style="font-weight:bold;color:${statusColor(i.status, overdue)}">${escapeHtml(installmentStatusLabel(i.status, overdue))}</td>`
        : '';
      return `<tr><td>${escapeHtml(toPersianDigits(n))}</td><td>${escapeHtml(toJalali(due))}</td><td>${money(i.amount)}</td>${status}</tr>`;
    })
    .join('');
  const head = `<th>#</th><th>تاریخ سررسید</th><th>مبلغ قسط</th>${withStatus ? '<th>پرداخت‌شده</th><th>مانده</th><th>وضعیت</th>' : ''}`;
  const description = b.summary.description
    ? `<div class="note"><b>توضیحات:</b> ${escapeHtml(b.summary.description)}</div>`
    : '';
  return `<!DOCTYPE html>
<html lang="fa" dir="rtl">
<head>
<meta charset="utf-8" />
<title>${escapeHtml(`دفترچه اقساط${number ? ` — ${number}` : ''}`)}</title>
<style>
body { font-family: ${printFontStack}; font-size: 13px; color: #222; margin: 0; padding: 16px 20px; direction: rtl; }
.top { border-bottom: 2px solid #1677ff; padding-bottom: 8px; margin-bottom: 12px; }
.seller { font-weight: bold; color: #1677ff; font-size: 16px; }
h1 { font-size: 18px; margin: 4px 0 0; }
.grid { display: grid; grid-template-columns: repeat(3, 1fr); gap: 6px 16px; margin-bottom: 12px; }
.grid span { color: #666; }
table { width: 100%; border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 4px 6px; text-align: center; }
th { background: #f0f5ff; }
tbody tr:nth-child(even) { background: #fafafa; }
.note { margin-top: 12px; background: #fffbe6; border: 1px solid #ffe58f; padding: 8px; }
@media print { body { padding: 10px 12px; } }
</style>
</head>
<body>
<div class="top">${seller ? `<div class="seller">${escapeHtml(seller)}</div>` : ''}<h1>دفترچه اقساط</h1></div>
<div class="grid">${cells.map(([k, v]) => `<div><span>${k}:</span> ${v}</div>`).join('')}</div>
<table><thead><tr>${head}</tr></thead><tbody>${rows}</tbody></table>
${description}
</body>
</html>`;
}
