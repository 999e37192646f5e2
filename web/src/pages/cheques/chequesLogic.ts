// The rules of the cheque lists, the cheque form and the status dialog, kept
// apart from the views: status tables, search, the records the form and the
// dialog send, and the texts each outcome shows.
import type { Contact } from '../../services/contacts';
import type {
  CascadeResult,
  ChequeIssued,
  ChequeIssuedInput,
  ChequeReceived,
  ChequeReceivedInput,
  ChequeStats,
  LinkableManualPayment,
  UpdateChequeStatusInput,
} from '../../services/cheques';
import type { Document } from '../../transport/commands.gen';
import { toIsoDate, toJalali } from '../../formatting/dates';
import { formatPickedDate, type PickerValue } from '../../formatting/pickerDates';
import { normalizeSayadi } from '../../widgets/cheques/chequeNumberFormat';
import { buildSettlementPayload, type SettlementValue } from '../../widgets/money/settlement';
import { CHEQUE_STATUS_WORDS } from '../../formatting/chequeStatuses';

export type ChequeKind = 'received' | 'issued';
export type AnyCheque = ChequeReceived | ChequeIssued;

// ---- statuses ---------------------------------------------------------------

export type StatusRow = { value: string; label: string; color: string };

const W = CHEQUE_STATUS_WORDS;

export const RECEIVED_STATUSES: readonly StatusRow[] = [
  { value: 'pending', label: W.pending, color: 'blue' },
  { value: 'cashed', label: W.cashed, color: 'green' },
  { value: 'bounced', label: W.bounced, color: 'red' },
  { value: 'transferred', label: W.transferred, color: 'orange' },
  { value: 'cancelled', label: W.cancelled, color: 'default' },
];

export const ISSUED_STATUSES: readonly StatusRow[] = [
  { value: 'issued', label: W.issued, color: 'blue' },
  { value: 'delivered', label: W.delivered, color: 'cyan' },
  { value: 'cashed', label: W.cashed, color: 'green' },
  { value: 'bounced', label: W.bounced, color: 'red' },
  { value: 'cancelled', label: W.cancelled, color: 'default' },
];

/** The statuses a cheque of this kind may be given, in the order offered. */
export const statusesOf = (kind: ChequeKind) => (kind === 'issued' ? ISSUED_STATUSES : RECEIVED_STATUSES);

/** Label and colour of a status; one the table lacks shows its own text in a default tag. */
export function statusTag(kind: ChequeKind, status: string | null | undefined): { label: string; color: string } {
  const row = statusesOf(kind).find((s) => s.value === status);
  return row ? { label: row.label, color: row.color } : { label: String(status ?? ''), color: 'default' };
}

const SETTLEMENT_EDITABLE: Record<ChequeKind, readonly string[]> = {
  received: ['pending'],
  issued: ['issued', 'delivered', 'unused'],
};

/** Whether a cheque's amount and settlement may still change in this status. */
export const isSettlementEditable = (kind: ChequeKind, status: unknown) =>
  SETTLEMENT_EDITABLE[kind].includes(String(status));

export const partyName = (kind: ChequeKind, row: AnyCheque) =>
  kind === 'issued' ? (row as ChequeIssued).payee_name : (row as ChequeReceived).contact_name;

// ---- texts by kind ----------------------------------------------------------

export const FORM_TEXTS = {
  received: {
    titleNew: 'ثبت چک دریافتی',
    titleEdit: 'ویرایش چک دریافتی',
    created: 'چک دریافتی ثبت شد',
    updated: 'چک دریافتی بروزرسانی شد',
    partyTitle: 'دریافت از',
    partyHint: 'صادرکننده / پرداخت‌کننده چک.',
    contactLabel: 'مشتری / مخاطب',
    nameLabel: 'نام (دریافت از)',
    descriptionPlaceholder: 'مثلاً بابت فاکتور فروش...',
  },
  issued: {
    titleNew: 'ثبت چک پرداختی',
    titleEdit: 'ویرایش چک پرداختی',
    created: 'چک پرداختی ثبت شد',
    updated: 'چک پرداختی بروزرسانی شد',
    partyTitle: 'در وجه',
    partyHint: 'دریافت‌کننده چک — نام و کد ملی الزامی است.',
    contactLabel: 'فروشنده / مخاطب',
    nameLabel: 'نام دریافت‌کننده (در وجه)',
    descriptionPlaceholder: 'مثلاً بابت فاکتور خرید...',
  },
} as const;

export const CHEQUE_TEXTS = {
  requiredWarning: 'لطفاً فیلدهای الزامی را تکمیل کنید',
  exceedsWarning: 'جمع مبالغ تسویه از مبلغ چک بیشتر است',
  linkMissing: 'دریافت/پرداختی را که این چک بابت آن است انتخاب کنید',
  saveFailed: 'خطا در ثبت چک',
  statusFailed: 'خطا در بروزرسانی',
  deleteFailed: 'خطا در حذف چک',
  smsSent: 'پیامک ارسال شد',
  smsFailed: 'خطا در ارسال پیامک',
  noMatch: 'موردی یافت نشد',
  filteredByInvoice: 'فیلتر شده بر اساس فاکتور',
} as const;

// ---- the lists ----------------------------------------------------------------

const SEARCH_FIELDS = [
  'cheque_number',
  'sayadi_number',
  'serial_number',
  'contact_name',
  'payee_name',
  'bank_name',
  'branch_name',
  'account_number',
  'account_holder',
  'document_number',
  'description',
  'transferred_to',
] as const;

const queryDigits = (query: string) =>
  query.replace(/[^0-9۰-۹]/g, '').replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06f0));

/**
 * A row matches when its texts contain the lower-cased query, or when the
 * query holds at least three digits and the amount contains them.
 */
export function matchesChequeSearch(row: AnyCheque, rawQuery: string): boolean {
  const query = rawQuery.trim().toLowerCase();
  if (!query) return true;
  const record = row as unknown as Record<string, unknown>;
  const text = SEARCH_FIELDS.map((k) => record[k])
    .filter((v) => v !== null && v !== undefined && v !== '')
    .map(String)
    .join(' ')
    .toLowerCase();
  if (text.includes(query)) return true;
  const digits = queryDigits(query);
  return digits.length >= 3 && String(row.amount).includes(digits);
}

/** The document filter first, then the search. */
export function filterCheques<T extends AnyCheque>(
  rows: readonly T[],
  documentId: number | null | undefined,
  query: string,
): T[] {
  return rows.filter((r) => (documentId ? r.document_id === documentId : true) && matchesChequeSearch(r, query));
}

/** The "توضیحات وضعیت" column. */
export function statusNoteText(kind: ChequeKind, row: AnyCheque): string {
  if (kind === 'received') {
    const r = row as ChequeReceived;
    if (r.status === 'transferred' && r.transferred_to) {
      return [r.transferred_to, r.transferred_date ? toJalali(r.transferred_date) : '', r.status_note ?? '']
        .filter(Boolean)
        .join(' — ');
    }
  }
  return row.status_note || '—';
}

export type SummaryCard = {
  key: string;
  color: string;
  light: string;
  dark: string;
  label: string;
  amount: number;
  title: string;
  rows: AnyCheque[];
};

/** The four cards above a list, each with the cheques its pop-up lists. */
export function summaryCards(kind: ChequeKind, rows: readonly AnyCheque[], stats: ChequeStats | null): SummaryCard[] {
  const pendingLabel = kind === 'received' ? CHEQUE_STATUS_WORDS.pending : 'در انتظار';
  const pending =
    kind === 'received'
      ? rows.filter((r) => r.status === 'pending')
      : rows.filter((r) => r.status !== 'cashed' && r.status !== 'cancelled');
  return [
    {
      key: 'total',
      color: '#1677ff',
      light: '#f0f5ff',
      dark: '#0f1a2e',
      label: 'کل چک‌ها:',
      amount: stats?.total_amount ?? 0,
      title: 'همه چک‌ها',
      rows: [...rows],
    },
    {
      key: 'pending',
      color: '#fa8c16',
      light: '#fff8f0',
      dark: '#2e2410',
      label: `${pendingLabel}:`,
      amount: stats?.pending_amount ?? 0,
      title: `چک‌های ${pendingLabel}`,
      rows: pending,
    },
    {
      key: 'cashed',
      color: '#52c41a',
      light: '#f0fdf4',
      dark: '#1a2e1a',
      label: `${CHEQUE_STATUS_WORDS.cashed}:`,
      amount: stats?.cashed_amount ?? 0,
      title: `چک‌های ${CHEQUE_STATUS_WORDS.cashed}`,
      rows: rows.filter((r) => r.status === 'cashed'),
    },
    {
      key: 'bounced',
      color: '#ff4d4f',
      light: '#fff1f0',
      dark: '#2e1010',
      label: `${CHEQUE_STATUS_WORDS.bounced}:`,
      amount: stats?.bounced_amount ?? 0,
      title: `چک‌های ${CHEQUE_STATUS_WORDS.bounced}`,
      rows: rows.filter((r) => r.status === 'bounced'),
    },
  ];
}

export const deleteConfirmTitle = (row: AnyCheque) =>
  row.document_number
    ? `با حذف این چک، ردیف پرداخت مربوطه از فاکتور ${row.document_number} هم حذف خواهد شد.`
    : 'حذف این چک؟';

export const deletedMessage = (row: AnyCheque, reply: CascadeResult | null | undefined) =>
  reply?.payment_deleted ? `چک و پرداخت مرتبط از فاکتور شماره ${row.document_number ?? ''} حذف شد` : 'چک حذف شد';

/** The reminder an issued cheque's payee receives. */
export const reminderText = (row: ChequeIssued, money: (v: unknown) => string) =>
  [
    'یادآوری چک:',
    `مبلغ: ${money(row.amount)}`,
    `سررسید: ${row.due_date ? toJalali(row.due_date) : '—'}`,
    `بانک: ${row.bank_name}`,
  ].join('\n');

// ---- the cheque form ------------------------------------------------------------

export type SettlementState = 'booked' | 'unbooked' | 'legacy_invoice' | 'voided';
export type LinkChoice = 'keep' | 'apply' | 'link';

export type ChequeFormValues = {
  bank_name?: string | null;
  cheque_number?: string | null;
  branch_name?: string | null;
  branch_code?: string | null;
  account_number?: string | null;
  account_holder?: string | null;
  amount?: number | null;
  issue_date?: PickerValue | null;
  due_date?: PickerValue | null;
  contact_id?: number | null;
  party_name?: string | null;
  party_phone?: string | null;
  payee_national_id?: string | null;
  description?: string | null;
  internal_notes?: string | null;
  sayadi_number?: string | null;
  serial_number?: string | null;
  cheque_book_id?: number | null;
  unused_cheque_id?: number | null;
};

const asText = (v: unknown): string | null => {
  const t = v === null || v === undefined ? '' : String(v).trim();
  return t ? t : null;
};
const pickedIso = (v: PickerValue | null | undefined): string => {
  const picked = formatPickedDate(v ?? null);
  return picked ? toIsoDate(picked) : '';
};

/** The values an existing cheque puts into the form (dates still as "YYYY-MM-DD"). */
export function formValuesOf(kind: ChequeKind, row: AnyCheque) {
  const issued = row as ChequeIssued;
  const received = row as ChequeReceived;
  return {
    bank_name: row.bank_name,
    cheque_number: row.cheque_number,
    branch_name: row.branch_name ?? null,
    branch_code: row.branch_code ?? null,
    account_number: row.account_number ?? null,
    account_holder: row.account_holder ?? null,
    amount: row.amount,
    issue_date: row.issue_date,
    due_date: row.due_date,
    contact_id: row.contact_id ?? null,
    party_name: kind === 'issued' ? issued.payee_name || received.contact_name || '' : received.contact_name,
    party_phone: kind === 'issued' ? (issued.payee_phone ?? null) : (received.contact_phone ?? null),
    payee_national_id: kind === 'issued' ? (issued.payee_national_id ?? null) : null,
    description: row.description ?? null,
    internal_notes: row.internal_notes ?? null,
    sayadi_number: row.sayadi_number ?? null,
    serial_number: row.serial_number ?? null,
    cheque_book_id: kind === 'issued' ? (issued.cheque_book_id ?? null) : null,
  };
}

export type FormFlags = { editing: boolean; settlementEditable: boolean; leavesOffered: boolean; pickerShown: boolean };

export function chequeFormFlags(
  kind: ChequeKind,
  cheque: AnyCheque | null,
  state: SettlementState | null,
  link: LinkChoice,
  leafCount: number,
): FormFlags {
  const editing = !!cheque?.id;
  const settlementEditable = !editing || isSettlementEditable(kind, cheque?.status);
  const notBooked = state === 'unbooked' || state === 'legacy_invoice';
  return {
    editing,
    settlementEditable,
    leavesOffered: kind === 'issued' && leafCount > 0 && !editing,
    pickerShown: !editing || (state === 'booked' && settlementEditable) || (notBooked && link === 'apply'),
  };
}

/** The notice an existing cheque's form shows about its booking, if any. */
export function settlementNotice(
  state: SettlementState | null,
  settlementEditable: boolean,
): { type: 'info' | 'warning'; text: string } | null {
  switch (state) {
    case 'voided':
      return { type: 'info', text: 'این چک برگشت خورده یا باطل شده و روی حساب طرف‌حساب اثری ندارد.' };
    case 'booked':
      return settlementEditable
        ? null
        : { type: 'info', text: 'در این وضعیت، مبلغ و نحوه‌ی تسویه‌ی چک ثابت است؛ فقط مشخصات آن قابل ویرایش است.' };
    case 'legacy_invoice':
      return {
        type: 'warning',
        text: 'این چک در نسخه‌های قبلی مستقیم روی یک فاکتور ثبت شده و دریافت/پرداخت جداگانه ندارد.',
      };
    case 'unbooked':
      return {
        type: 'warning',
        text: 'این چک هنوز روی حساب طرف‌حساب اعمال نشده؛ در ریز حساب دیده می‌شود ولی مانده را تغییر نداده است.',
      };
    default:
      return null;
  }
}

export const linkableLabel = (p: LinkableManualPayment, money: (v: unknown) => string) =>
  [
    `#${p.id}`,
    toJalali(p.payment_date),
    money(p.amount),
    p.cheque_number ? `چک ${p.cheque_number}` : '',
    p.description ?? '',
  ]
    .filter(Boolean)
    .join(' — ');

type SettlementPart = {
  settlement_mode: string | null;
  allocations: ChequeReceivedInput['allocations'];
  link_manual_payment_id: number | null;
};

/** What the form sends about the cheque's booking (saving, step 4). */
export function settlementPart(
  flags: FormFlags,
  state: SettlementState | null,
  link: LinkChoice,
  value: SettlementValue,
  linkPaymentId: number | null,
): SettlementPart {
  const notBooked = state === 'unbooked' || state === 'legacy_invoice';
  if (!flags.editing || (state === 'booked' && flags.settlementEditable) || (notBooked && link === 'apply')) {
    return { ...buildSettlementPayload(value), link_manual_payment_id: null };
  }
  if (notBooked && link === 'link')
    return { settlement_mode: null, allocations: null, link_manual_payment_id: linkPaymentId };
  return { settlement_mode: null, allocations: null, link_manual_payment_id: null };
}

/** The cheque record the form sends; keys the other kind lacks are ignored by the native side. */
export function buildChequeRecord(
  kind: ChequeKind,
  v: ChequeFormValues,
  contact: Pick<Contact, 'name'> | null | undefined,
  part: SettlementPart,
): ChequeReceivedInput & ChequeIssuedInput {
  const name = asText(v.party_name) ?? contact?.name ?? '';
  return {
    cheque_number: String(v.cheque_number ?? '').trim(),
    bank_name: String(v.bank_name ?? '').trim(),
    branch_name: asText(v.branch_name),
    branch_code: asText(v.branch_code),
    account_number: asText(v.account_number),
    account_holder: asText(v.account_holder),
    serial_number: asText(v.serial_number),
    description: asText(v.description),
    internal_notes: asText(v.internal_notes),
    amount: Math.round(Number(v.amount) || 0),
    issue_date: pickedIso(v.issue_date),
    due_date: pickedIso(v.due_date),
    contact_id: v.contact_id ?? null,
    contact_name: kind === 'received' ? name : '',
    contact_phone: kind === 'received' ? asText(v.party_phone) : null,
    payee_name: kind === 'issued' ? name : '',
    payee_phone: kind === 'issued' ? asText(v.party_phone) : null,
    payee_national_id: kind === 'issued' ? asText(v.payee_national_id) : null,
    document_id: null,
    document_number: null,
    sayadi_number: normalizeSayadi(v.sayadi_number) || null,
    cheque_book_id: kind === 'issued' ? (v.cheque_book_id ?? null) : null,
    unused_cheque_id: kind === 'issued' ? (v.unused_cheque_id ?? null) : null,
    ...part,
  };
}

// ---- the status dialog -----------------------------------------------------------

export type StatusFormValues = {
  status?: string | null;
  cashed_date?: PickerValue | null;
  cashed_bank?: string | null;
  cashed_reference?: string | null;
  cashed_account_id?: number | null;
  status_note?: string | null;
  transferred_to?: string | null;
  transferred_date?: PickerValue | null;
  transferred_to_contact_id?: number | null;
  transferred_document_id?: number | null;
};

/** The status record; the cashing and transfer fields only for their own status. */
export function buildStatusInput(v: StatusFormValues): UpdateChequeStatusInput {
  const status = String(v.status ?? '');
  const cashed = status === 'cashed';
  const transferred = status === 'transferred';
  return {
    status,
    cashed_date: cashed ? pickedIso(v.cashed_date) || null : null,
    cashed_bank: cashed ? asText(v.cashed_bank) : null,
    cashed_reference: cashed ? asText(v.cashed_reference) : null,
    cashed_account_id: cashed ? (v.cashed_account_id ?? null) : null,
    status_note: asText(v.status_note),
    transferred_to: transferred ? asText(v.transferred_to) : null,
    transferred_date: transferred ? pickedIso(v.transferred_date) || null : null,
    transferred_to_contact_id: transferred ? (v.transferred_to_contact_id ?? null) : null,
    transferred_document_id: transferred ? (v.transferred_document_id ?? null) : null,
  };
}

export function statusChangedMessage(input: UpdateChequeStatusInput, reply: CascadeResult | null | undefined): string {
  if (input.status === 'cashed') return 'وضعیت چک به پاس شده تغییر یافت و فاکتور بروزرسانی شد';
  if (input.status === 'bounced' && reply?.payment_deleted) return 'چک برگشتی شد و پرداخت مرتبط از فاکتور حذف شد';
  if (input.status === 'transferred' && input.transferred_to_contact_id) {
    return input.transferred_document_id
      ? 'چک واگذار شد و روی فاکتور خرید انتخاب‌شده اعمال شد'
      : 'چک واگذار شد و بدهی شما به این مخاطب کاهش یافت';
  }
  return 'وضعیت چک بروزرسانی شد';
}

export const statusNotePlaceholder = (status: unknown) =>
  status === 'bounced' ? 'دلیل برگشت چک...' : 'توضیحات مربوط به تغییر وضعیت...';

/** The purchase invoices (and sale returns) of the contact a received cheque is passed on to. */
export function transferInvoiceOptions(
  documents: readonly Document[],
  contactId: number | null | undefined,
  money: (v: unknown) => string,
) {
  if (!contactId) return [];
  return documents
    .filter((d) => d.contact_id === contactId && (d.document_type === 'purchase' || d.document_type === 'return_sale'))
    .filter((d) => d.remaining_amount === null || d.remaining_amount === undefined || d.remaining_amount > 0)
    .map((d) => ({
      value: d.id,
      label: `${d.invoice_number || d.id} - ${money(d.remaining_amount ?? d.payable_amount)}`,
    }));
}
