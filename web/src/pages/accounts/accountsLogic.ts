// The rules of the accounts page kept apart from its view: entry labels and
// what deleting each kind of entry does, the ordered ledger with its running
// balance, the inline search, the printed ledger and the two workbooks, and
// the records the account and transfer dialogs send.
import type {
  AccountLedgerEntry,
  AccountTransferInput,
  FinancialAccount,
  FinancialAccountInput,
} from '../../services/accounts';
import type { SheetDefinition } from '../../output/excelStyle';
import { safeFileNamePart, todayStamp } from '../../output/excelStyle';
import { formatDateTime, toIsoDate, toJalali } from '../../formatting/dates';
import { printFontStack } from '../../formatting/fontPreference';
import { escapeHtml } from '../../formatting/escapeHtml';
import { LEDGER_SOURCES } from '../../formatting/labels';
import { formatNumber } from '../../formatting/numberFormat';
import { formatPickedDate, type PickerValue } from '../../formatting/pickerDates';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';

type SourceRule = { label: string; full: string | null; detach: string | null };

const DEBT_FULL = 'رکورد طلب/بدهی مربوطه به‌طور کامل حذف می‌شود.';
const DEBT_DETACH = 'فقط این ردیف از گردش این حساب حذف می‌شود؛ رکورد طلب/بدهی دست‌نخورده می‌ماند.';

export const LEDGER_SOURCE_LABELS: Record<string, SourceRule> = {
  opening: { label: LEDGER_SOURCES.opening, full: null, detach: null },
  opening_adjustment: { label: LEDGER_SOURCES.opening_adjustment, full: null, detach: null },
  transfer: {
    label: LEDGER_SOURCES.transfer,
    full: 'انتقال بین حساب‌ها لغو می‌شود و موجودی هر دو حساب اصلاح می‌گردد.',
    detach: null,
  },
  document_payment: {
    label: LEDGER_SOURCES.document_payment,
    full: 'خودِ پرداختِ روی فاکتور هم حذف می‌شود و مانده‌ی فاکتور به‌اندازه‌ی این مبلغ افزایش می‌یابد.',
    detach: 'پرداخت روی فاکتور دست‌نخورده باقی می‌ماند؛ فقط اتصالش به این حساب بانکی قطع می‌شود.',
  },
  manual_payment: {
    label: LEDGER_SOURCES.manual_payment,
    full: 'خلاصه‌ی «دریافت/پرداخت طرف‌حساب» و همه‌ی پرداخت‌های فاکتوریِ اعمال‌شده از دلِ این خلاصه حذف می‌شوند و مانده‌ی فاکتور(های) مربوطه به‌اندازه‌ی مبلغ برگشتی افزایش می‌یابد.',
    detach: 'خلاصه‌ی دریافت/پرداخت و پرداخت‌های فاکتوریش نگه داشته می‌شوند و فقط اتصالش به این حساب بانکی قطع می‌شود.',
  },
  manual_debt_payment: { label: LEDGER_SOURCES.manual_debt_payment, full: DEBT_FULL, detach: DEBT_DETACH },
  manual_debt_opening: { label: LEDGER_SOURCES.manual_debt_opening, full: DEBT_FULL, detach: DEBT_DETACH },
  expense: {
    label: LEDGER_SOURCES.expense,
    full: 'رکورد هزینه هم به‌طور کامل از دفتر هزینه‌ها حذف می‌شود.',
    detach: 'رکورد هزینه باقی می‌ماند و فقط اتصالش به این حساب بانکی قطع می‌شود.',
  },
  income: {
    label: LEDGER_SOURCES.income,
    full: 'رکورد درآمد هم به‌طور کامل از دفتر درآمدها حذف می‌شود.',
    detach: 'رکورد درآمد باقی می‌ماند و فقط اتصالش به این حساب بانکی قطع می‌شود.',
  },
  cheque_cashed: {
    label: LEDGER_SOURCES.cheque_cashed,
    full: 'چک از حالت «نقد شده» خارج و به وضعیت قبل بازمیگردد.',
    detach: null,
  },
};
const UNKNOWN_FULL = 'رکورد منبع مرتبط با این تراکنش نیز حذف می‌شود.';

export function ledgerEntryLabel(e: Pick<AccountLedgerEntry, 'source_type' | 'linked_invoice_numbers'>): string {
  if (e.source_type === 'manual_payment' && e.linked_invoice_numbers)
    return `پرداخت دستی — فاکتور ${e.linked_invoice_numbers}`;
  return LEDGER_SOURCE_LABELS[e.source_type]?.label ?? (e.source_type || '—');
}

/** What the row offers: nothing for openings, the cancellation for a transfer, else the delete dialog. */
export function entryAction(
  e: Pick<AccountLedgerEntry, 'source_type' | 'source_id'>,
): 'none' | 'cancel-transfer' | 'delete' {
  if (e.source_type === 'opening' || e.source_type === 'opening_adjustment') return 'none';
  if (e.source_type === 'transfer') return e.source_id ? 'cancel-transfer' : 'none';
  return 'delete';
}

export function deleteTexts(sourceType: string): { full: string; detach: string | null } {
  const rule = LEDGER_SOURCE_LABELS[sourceType];
  return { full: rule?.full ?? UNKNOWN_FULL, detach: rule?.detach ?? null };
}

export type BalancedEntry = AccountLedgerEntry & { rowNumber: number; runningBalance: number };

/** Date order (then id), numbered from 1, with the balance after each entry. */
export function withAccountBalance(entries: readonly AccountLedgerEntry[]): BalancedEntry[] {
  const sorted = [...entries].sort((a, b) =>
    a.entry_date < b.entry_date ? -1 : a.entry_date > b.entry_date ? 1 : a.id - b.id,
  );
  let balance = 0;
  return sorted.map((e, i) => {
    const amount = Number(e.amount);
    balance += Number.isFinite(amount) ? amount : 0;
    return { ...e, rowNumber: i + 1, runningBalance: balance };
  });
}

export function signedAmountText(amount: number, precision: number): string {
  if (!amount) return '—';
  return `${amount > 0 ? '+' : '\u2212'}${formatNumber(Math.abs(amount), precision)}`;
}

export function searchLedger(entries: readonly AccountLedgerEntry[], text: string): AccountLedgerEntry[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return [...entries];
  return entries.filter((e) =>
    [ledgerEntryLabel(e), e.description, e.counterparty_account_name].some((v) =>
      String(v ?? '')
        .toLowerCase()
        .includes(needle),
    ),
  );
}

export const accountTypeText = (type: unknown) => (type === 'cash' ? 'صندوق' : 'بانک');

export function buildAccountLedgerPrint(
  account: FinancialAccount,
  entries: readonly AccountLedgerEntry[],
  money: MoneyOpts,
  now = new Date(),
): string {
  const title = `گردش حساب: ${account.name}`;
  const p = money.precision;
  const rows = withAccountBalance(entries);
  const body = rows.length
    ? rows
        .map(
          (e) =>
            `<tr><td>${e.rowNumber}</td><td>${escapeHtml(toJalali(e.entry_date))}</td><td>${escapeHtml(ledgerEntryLabel(e))}</td>` +
            `<td style="color:${e.amount >= 0 ? '#389e0d' : '#cf1322'}">${escapeHtml(signedAmountText(e.amount, p))}</td>` +
            `<td>${escapeHtml(formatNumber(e.runningBalance, p))}</td><td>${escapeHtml(e.counterparty_account_name || '—')}</td><td>${escapeHtml(e.description || '—')}</td></tr>`,
        )
        .join('')
    : '<tr><td colspan="7">گردشی ثبت نشده</td></tr>';
  const typeLine = `نوع: ${accountTypeText(account.account_type)}${account.bank_name ? ` · ${escapeHtml(account.bank_name)}` : ''}`;
  return `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>
<style>@page{size:A4 landscape;margin:12mm}body{font-family:${printFontStack};margin:16px;direction:rtl}table{width:100%;border-collapse:collapse;font-size:12px}th,td{border:1px solid #ccc;padding:4px 6px;text-align:right}th{background:#f5f5f5}</style></head>
<body><h2>${escapeHtml(title)}</h2><div>${typeLine}</div>
<div style="font-weight:bold;color:#1677ff">موجودی فعلی: ${escapeHtml(formatNumber(account.balance, p))} ${escapeHtml(money.currencyLabel)}</div>
<table><thead><tr><th>ردیف</th><th>تاریخ</th><th>نوع</th><th>مبلغ (${escapeHtml(money.currencyLabel)})</th><th>مانده (${escapeHtml(money.currencyLabel)})</th><th>طرف</th><th>شرح</th></tr></thead>
<tbody>${body}</tbody><tfoot><tr><td colspan="4">موجودی نهایی</td><td>${escapeHtml(formatNumber(account.balance, p))}</td><td colspan="2"></td></tr></tfoot></table>
<p>تاریخ چاپ: ${escapeHtml(formatDateTime(now))}</p></body></html>`;
}

const latin = (n: number) => Math.round(n).toLocaleString('en-US');

function ledgerColumns(currency: string) {
  return [
    { key: 'rowNumber', header: 'ردیف', type: 'int' as const },
    { key: 'date', header: 'تاریخ', type: 'date' as const },
    { key: 'type', header: 'نوع' },
    { key: 'amount', header: `مبلغ (${currency})`, type: 'money' as const },
    { key: 'balance', header: `مانده (${currency})`, type: 'money' as const },
    { key: 'counterparty', header: 'طرف' },
    { key: 'description', header: 'شرح', wrap: true },
  ];
}

function ledgerRows(rows: BalancedEntry[]) {
  return rows.map((e) => ({
    rowNumber: e.rowNumber,
    date: e.entry_date,
    type: ledgerEntryLabel(e),
    amount: Number(e.amount) || 0,
    balance: e.runningBalance,
    counterparty: e.counterparty_account_name || '',
    description: e.description || '',
  }));
}

export function accountLedgerSheet(
  account: FinancialAccount,
  entries: readonly AccountLedgerEntry[],
  currency: string,
): SheetDefinition {
  const rows = withAccountBalance(entries);
  const last = rows.length ? rows[rows.length - 1].runningBalance : 0;
  return {
    name: 'گردش-حساب',
    title: `گردش حساب ${account.name} — موجودی نهایی: ${latin(last)} ${currency}`,
    titleTone: last < 0 ? 'danger' : 'info',
    columns: ledgerColumns(currency),
    rows: ledgerRows(rows),
    totals: rows.length ? { description: 'موجودی نهایی', balance: last } : undefined,
    emptyText: 'گردشی ثبت نشده',
  } as SheetDefinition;
}

export function allAccountsSheet(
  perAccount: { account: FinancialAccount; entries: AccountLedgerEntry[] }[],
  currency: string,
): SheetDefinition {
  const rows = perAccount.flatMap(({ account, entries }) =>
    ledgerRows(withAccountBalance(entries)).map((r) => ({ account: account.name, ...r })),
  );
  return {
    name: 'همه-حساب‌ها',
    title: `گردش همه حساب‌ها — ${latin(rows.length)} تراکنش`,
    titleTone: 'info',
    columns: [{ key: 'account', header: 'حساب' }, ...ledgerColumns(currency)],
    rows,
    emptyText: 'هیچ تراکنشی ثبت نشده',
  } as SheetDefinition;
}

export const ledgerFileName = (name: string, now = new Date()) =>
  `ledger-${safeFileNamePart(name, 'account')}-${todayStamp(now)}.xlsx`;
export const allAccountsFileName = (now = new Date()) => `all-accounts-${todayStamp(now)}.xlsx`;

export const COPY_FIELDS: [keyof FinancialAccount, string][] = [
  ['name', 'نام حساب'],
  ['holder_name', 'نام دارنده حساب'],
  ['branch_name', 'نام شعبه'],
  ['card_number', 'شماره کارت'],
  ['iban', 'شماره شبا'],
  ['notes', 'توضیحات'],
];
export function copyItems(account: FinancialAccount): { label: string; value: string }[] {
  return COPY_FIELDS.map(([key, label]) => ({ label, value: String(account[key] ?? '').trim() })).filter(
    (i) => i.value,
  );
}
export const copyAllText = (items: { label: string; value: string }[]) =>
  items.map((i) => `${i.label}: ${i.value}`).join('\n');

/** The colour an account's card is drawn in: its own, else green for a cash box and blue for a bank. */
export const accountAccent = (a: Pick<FinancialAccount, 'color' | 'account_type'>) =>
  a.color || (a.account_type === 'cash' ? '#22c55e' : '#3b82f6');

/** The account dialog's fields; the opening balance may be left empty. */
export type AccountValues = Omit<FinancialAccountInput, 'initial_balance'> & { initial_balance?: number | null };

/** The dialog's fields for an account being edited, or the defaults of a new one. */
export function accountFormValues(account: FinancialAccount | null): Partial<AccountValues> {
  if (!account) return { account_type: 'bank', is_default: false, color: '#3b82f6' };
  return {
    name: account.name,
    account_type: account.account_type,
    initial_balance: account.initial_balance,
    bank_name: account.bank_name ?? '',
    branch_name: account.branch_name ?? '',
    holder_name: account.holder_name ?? '',
    account_number: account.account_number ?? '',
    card_number: account.card_number ?? '',
    iban: account.iban ?? '',
    color: account.color || '#3b82f6',
    is_default: account.is_default,
    notes: account.notes ?? '',
  };
}

/**
 * The record the account dialog sends. A new account's name is trimmed; an
 * edited one is sent as typed, and the native side judges it. The opening
 * balance is a whole amount, nothing typed counting as 0.
 */
export function accountInput(v: AccountValues, editing: boolean): FinancialAccountInput {
  return {
    name: editing ? v.name : (v.name ?? '').trim(),
    account_type: v.account_type,
    initial_balance: Math.round(Number(v.initial_balance) || 0),
    bank_name: v.bank_name,
    account_number: v.account_number,
    card_number: v.card_number,
    iban: v.iban,
    branch_name: v.branch_name,
    holder_name: v.holder_name,
    color: v.color,
    is_default: !!v.is_default,
    notes: v.notes,
  };
}

export type TransferValues = {
  source_account_id?: number;
  destination_account_id?: number;
  amount?: number;
  transfer_date?: PickerValue | null;
  description?: string;
};

export const TRANSFER_DATE_REQUIRED = 'تاریخ انتقال الزامی است';

/** The transfer the dialog sends, once its fields passed their checks; a date that is no day is refused. */
export function transferInput(v: TransferValues): { transfer: AccountTransferInput } | { refused: string } {
  const picked = formatPickedDate(v.transfer_date ?? null);
  const date = picked ? toIsoDate(picked) : '';
  if (!date) return { refused: TRANSFER_DATE_REQUIRED };
  return {
    transfer: {
      source_account_id: v.source_account_id!,
      destination_account_id: v.destination_account_id!,
      amount: Math.round(Number(v.amount) || 0),
      transfer_date: date,
      description: v.description,
    },
  };
}
