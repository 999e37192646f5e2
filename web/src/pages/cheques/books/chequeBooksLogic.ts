// The cheque-book form's values and what they become for the native side.
import { toPersianDigits } from '../../../formatting/digits';
import { formatNumber } from '../../../formatting/numberFormat';
import type { ChequeBook, ChequeBookInput, ChequeBookUpdate, ChequeIssued } from '../../../transport/commands.gen';
import { normalizeSayadi } from '../../../widgets/cheques/chequeNumberFormat';

export const BOOK_TEXTS = {
  card: 'دسته چک‌ها',
  add: 'تعریف دسته چک',
  newTitle: 'تعریف دسته چک جدید',
  editTitle: 'ویرایش دسته چک',
  create: 'ایجاد',
  save: 'ذخیره',
  cancel: 'انصراف',
  deleteConfirm: 'حذف دسته چک؟',
  deleted: 'حذف شد',
  failed: 'خطا',
  updated: 'دسته چک بروزرسانی شد',
  bank: 'بانک',
  holder: 'صاحب حساب',
  accountNumber: 'شماره حساب',
  series: 'سری',
  start: 'شروع',
  usage: 'مصرف',
  actions: 'عملیات',
  remaining: ' باقی',
  spent: ' مصرف',
  accountSection: 'حساب دسته چک',
  accountHelp: 'بانک الزامی است؛ بقیه برای شناسایی حساب و چاپ چک استفاده می‌شوند.',
  bankRequired: 'بانک الزامی است',
  branch: 'شعبه',
  branchCode: 'کد شعبه',
  chequeSeries: 'سری چک',
  card_number: 'شماره کارت',
  sheba: 'شبا',
  optional: 'اختیاری',
  leavesSection: 'برگه‌ها',
  leavesHelp: 'برگه‌ها از این شماره‌ها به تعداد واردشده ساخته می‌شوند.',
  startNumber: 'شماره شروع چک',
  required: 'الزامی',
  pageCount: 'تعداد برگ',
  startSayadi: 'شناسه صیادی شروع (۱۶ رقم)',
  sayadiTip: 'اختیاری — برای هر برگ یکی یکی افزایش می‌یابد',
  notesSection: 'توضیحات',
  notesHelp: 'یادداشت داخلی درباره این دسته چک — اختیاری.',
  leavesTitle: 'برگ‌های خالی',
  noLeaves: 'برگ خالی باقی نمانده است',
  leafNumber: 'شماره چک',
  leafSayadi: 'شناسه صیادی',
  edit: 'ویرایش',
  delete: 'حذف',
} as const;

export const DEFAULT_PAGE_COUNT = 25;
export const MAX_PAGE_COUNT = 500;

export type BookFormValues = {
  bank_name?: string;
  account_holder?: string;
  branch_name?: string;
  branch_code?: string;
  c_series?: string;
  account_number?: string;
  card_number?: string;
  sheba_number?: string;
  description?: string;
  start_cheque_num?: string;
  page_count?: number | string;
  start_sayadi_num?: string;
};

const text = (v: unknown): string | null => {
  const t = String(v ?? '').trim();
  return t === '' ? null : t;
};

function accountFields(v: BookFormValues) {
  return {
    bank_name: String(v.bank_name ?? '').trim(),
    account_holder: text(v.account_holder),
    branch_name: text(v.branch_name),
    branch_code: text(v.branch_code),
    c_series: text(v.c_series),
    account_number: text(v.account_number),
    card_number: text(v.card_number),
    sheba_number: text(v.sheba_number),
    description: text(v.description),
  };
}

export function bookInput(v: BookFormValues): ChequeBookInput {
  return {
    ...accountFields(v),
    start_cheque_num: String(v.start_cheque_num ?? '').trim(),
    page_count: Math.round(Number(v.page_count)),
    start_sayadi_num: normalizeSayadi(v.start_sayadi_num) || null,
  };
}

export function bookUpdate(id: number, v: BookFormValues): ChequeBookUpdate {
  return { id, ...accountFields(v) };
}

export function formValuesOf(book: ChequeBook): BookFormValues {
  const s = (x: string | null | undefined) => x ?? undefined;
  return {
    bank_name: book.bank_name,
    account_holder: s(book.account_holder),
    branch_name: s(book.branch_name),
    branch_code: s(book.branch_code),
    c_series: s(book.c_series),
    account_number: s(book.account_number),
    card_number: s(book.card_number),
    sheba_number: s(book.sheba_number),
    description: s(book.description),
  };
}

export const createdText = (count: number) => `دسته چک با ${formatNumber(count)} برگ ایجاد شد`;

/** The book's blank leaves in number order; a leaf of another book, or one already written, is not among them. */
export function leavesOfBook(leaves: readonly ChequeIssued[], bookId: number): ChequeIssued[] {
  const key = (c: ChequeIssued) => String(c.cheque_number).padStart(32, '0');
  return leaves
    .filter((l) => l.cheque_book_id === bookId && l.status === 'unused')
    .sort((a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0));
}

export const digitsText = (v: unknown) => (v === null || v === undefined || v === '' ? '—' : toPersianDigits(v));
