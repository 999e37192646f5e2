// Persian labels and tag colours for the program's codes.

type Table = Record<string, string>;
const lookup = (table: Table, code: unknown, unknown: (code: string) => string, empty?: string): string => {
  const key = code === null || code === undefined ? '' : String(code);
  if (key === '' && empty !== undefined) return empty;
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : unknown(key);
};
const itself = (code: string) => code;
const fixed = (text: string) => () => text;

const CONTACT_TYPES: Table = { customer: 'مشتری', supplier: 'تامین‌کننده', both: 'هردو' };
export const contactTypeLabel = (code: unknown) => lookup(CONTACT_TYPES, code, itself);

const DOCUMENT_TYPES: Table = {
  sale: 'فروش',
  purchase: 'خرید',
  return_sale: 'برگشت از فروش',
  return_purchase: 'برگشت از خرید',
  in: 'ورود (قدیمی)',
  out: 'خروج (قدیمی)',
};
export const documentTypeLabel = (code: unknown) => lookup(DOCUMENT_TYPES, code, fixed(DOCUMENT_TYPES.sale));

const DOCUMENT_TYPE_COLORS: Table = { sale: 'blue', purchase: 'cyan', return_sale: 'orange', return_purchase: 'gold' };
export const documentTypeColor = (code: unknown) => lookup(DOCUMENT_TYPE_COLORS, code, fixed('default'));

const KIND_TYPES: Table = {
  sale: DOCUMENT_TYPES.sale,
  purchase: DOCUMENT_TYPES.purchase,
  return_sale: DOCUMENT_TYPES.return_sale,
  return_purchase: DOCUMENT_TYPES.return_purchase,
};
export function documentKindLabel(type: unknown, kind: unknown): string {
  const head = kind === 'proforma' ? 'پیش‌فاکتور' : 'فاکتور';
  return `${head} ${lookup(KIND_TYPES, type, fixed(KIND_TYPES.sale))}`;
}
export function documentItemsTitle(kind: unknown, type: unknown = 'sale'): string {
  return `${documentKindLabel(type, kind)} کالا | خدمات`;
}

const INVOICE_KINDS: Table = { invoice: 'فاکتور', proforma: 'پیش‌فاکتور' };
export const invoiceKindLabel = (code: unknown) => lookup(INVOICE_KINDS, code, fixed(INVOICE_KINDS.invoice));
export const invoiceKindColor = (code: unknown) => (code === 'proforma' ? 'orange' : 'blue');

export const paymentTypeLabel = (code: unknown) => (code === 'credit' ? 'غیرنقدی' : 'نقدی');

const PAYMENT_STATUSES: Table = { unpaid: 'پرداخت‌نشده', partial: 'پرداخت جزئی', paid: 'تسویه‌شده' };
export const paymentStatusLabel = (code: unknown) => lookup(PAYMENT_STATUSES, code, fixed(PAYMENT_STATUSES.unpaid));
const PAYMENT_STATUS_COLORS: Table = { unpaid: 'red', partial: 'orange', paid: 'green' };
export const paymentStatusColor = (code: unknown) => lookup(PAYMENT_STATUS_COLORS, code, fixed('default'));

const EXPENSE_STATUSES: Table = { paid: 'پرداخت شده', pending: 'در انتظار پرداخت', cancelled: 'لغو شده' };
export const expenseStatusLabel = (code: unknown) => lookup(EXPENSE_STATUSES, code, itself, EXPENSE_STATUSES.paid);

const INCOME_STATUSES: Table = { received: 'دریافت شده', pending: 'در انتظار دریافت', cancelled: 'لغو شده' };
export const incomeStatusLabel = (code: unknown) => lookup(INCOME_STATUSES, code, itself, INCOME_STATUSES.received);

const PAYMENT_METHODS: Table = {
  cash: 'نقد',
  card: 'کارت به کارت',
  transfer: 'واریز بانکی',
  cheque: 'چک',
  credit: 'اعتباری',
  other: 'سایر',
};
export const paymentMethodLabel = (code: unknown) => lookup(PAYMENT_METHODS, code, itself, PAYMENT_METHODS.cash);

const FREQUENCIES: Table = {
  daily: 'روزانه',
  weekly: 'هفتگی',
  monthly: 'ماهانه',
  bimonthly: 'دو ماهه',
  quarterly: 'سه ماهه',
  semiannual: 'شش ماهه',
  yearly: 'سالانه',
};
export const installmentFrequencyLabel = (code: unknown) => lookup(FREQUENCIES, code, itself, FREQUENCIES.monthly);

const INTEREST_TYPES: Table = { simple: 'ساده', compound: 'مرکب', linear: 'خطی' };
export const interestTypeLabel = (code: unknown) => lookup(INTEREST_TYPES, code, itself, INTEREST_TYPES.simple);

const SALE_STATUSES: Table = { active: 'فعال', completed: 'تکمیل شده', overdue: 'معوق', cancelled: 'لغو شده' };
export const installmentSaleStatusLabel = (code: unknown) => lookup(SALE_STATUSES, code, itself, SALE_STATUSES.active);
const SALE_STATUS_COLORS: Table = { active: 'blue', completed: 'green', overdue: 'red', cancelled: 'default' };
export const installmentSaleStatusColor = (code: unknown) => lookup(SALE_STATUS_COLORS, code, fixed('default'));

const INSTALLMENT_STATUSES: Table = {
  unpaid: 'پرداخت‌نشده',
  partial: 'پرداخت جزئی',
  paid: 'پرداخت شده',
  overdue: 'معوق',
  cancelled: 'لغو شده',
};
export function installmentStatusLabel(status: unknown, overdue?: boolean): string {
  if (overdue && status !== 'paid') return INSTALLMENT_STATUSES.overdue;
  return lookup(INSTALLMENT_STATUSES, status, itself, INSTALLMENT_STATUSES.unpaid);
}
const INSTALLMENT_STATUS_COLORS: Table = {
  unpaid: 'default',
  partial: 'orange',
  paid: 'green',
  overdue: 'red',
  cancelled: 'default',
};
export function installmentStatusColor(status: unknown, overdue?: boolean): string {
  if (overdue && status !== 'paid') return 'red';
  return lookup(INSTALLMENT_STATUS_COLORS, status, fixed('default'));
}

// What made a row of an account's ledger.
export const LEDGER_SOURCES: Table = {
  opening: 'موجودی اولیه',
  opening_adjustment: 'تعدیل موجودی اولیه',
  transfer: 'انتقال',
  document_payment: 'پرداخت فاکتور',
  manual_payment: 'دریافت/پرداخت طرف‌حساب',
  manual_debt_payment: 'وصول/پرداخت طلب و بدهی',
  manual_debt_opening: 'ثبت اولیه طلب/بدهی',
  expense: 'هزینه',
  income: 'درآمد',
  cheque_cashed: 'نقد شدن چک',
};
export const ledgerSourceLabel = (code: unknown) => lookup(LEDGER_SOURCES, code, itself);

const ITEM_TYPES: Table = { good: 'کالا', service: 'خدمات' };
export const itemTypeLabel = (code: unknown) => lookup(ITEM_TYPES, code, itself);

const ROLE_LABELS: Record<string, string> = {
  admin: 'مدیر',
  sales_operator: 'اپراتور فروش',
  cashier: 'صندوقدار',
  warehouse_keeper: 'انباردار',
  accountant: 'حسابدار',
  viewer: 'مشاهده‌گر',
};

export function roleLabel(role: string): string {
  return ROLE_LABELS[role] ?? role;
}
