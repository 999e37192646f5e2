// The counterparty's account position printed under an invoice: the balance
// after this invoice, and in the summary mode the cheques and installments
// still open. The ledger is read after the document was saved, so the
// balance already includes it.
import type { ContactBalance, ContactLedgerRow } from '../../../transport/commands.gen';
import { DEFAULT_CURRENCY_LABEL } from '../../../formatting/constants';
import { escapeHtml } from '../../../formatting/escapeHtml';

export type AccountSummaryMode = 'none' | 'balance' | 'summary';

export type AccountSummary = {
  balance: number;
  received_pending_checks: number;
  received_pending_check_count: number;
  issued_pending_checks: number;
  issued_pending_check_count: number;
  remaining_installments: number;
  remaining_installment_count: number;
};

export const EMPTY_ACCOUNT_SUMMARY: AccountSummary = {
  balance: 0,
  received_pending_checks: 0,
  received_pending_check_count: 0,
  issued_pending_checks: 0,
  issued_pending_check_count: 0,
  remaining_installments: 0,
  remaining_installment_count: 0,
};

export const DEFAULT_PARTY_NAME = 'طرف‌حساب';

type LedgerLike = Pick<ContactBalance, 'net_balance'> | { net_balance?: number | null } | null | undefined;
type TransactionLike = Pick<
  ContactLedgerRow,
  'source' | 'cheque_kind' | 'cheque_status' | 'status' | 'amount' | 'remaining_amount'
>;

const positive = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

export function summarizeAccountStatus(
  ledger: LedgerLike,
  transactions: readonly TransactionLike[] | null | undefined,
): AccountSummary {
  const rows = transactions ?? [];
  const status = (t: TransactionLike) => t.cheque_status ?? t.status;
  const received = rows.filter(
    (t) => t.source === 'cheque_received' && t.cheque_kind === 'received' && status(t) === 'pending',
  );
  const issued = rows.filter(
    (t) =>
      t.source === 'cheque_issued' &&
      t.cheque_kind === 'issued' &&
      (status(t) === 'issued' || status(t) === 'delivered'),
  );
  const installments = rows.filter((t) => t.source === 'installment' && positive(t.remaining_amount) > 0);
  const balance = Number(ledger?.net_balance);
  return {
    balance: Number.isFinite(balance) ? balance : 0,
    received_pending_checks: received.reduce((s, t) => s + positive(t.amount), 0),
    received_pending_check_count: received.length,
    issued_pending_checks: issued.reduce((s, t) => s + positive(t.amount), 0),
    issued_pending_check_count: issued.length,
    remaining_installments: installments.reduce((s, t) => s + positive(t.remaining_amount), 0),
    remaining_installment_count: installments.length,
  };
}

export async function loadAccountStatus(
  contactId: number | null | undefined,
  getContactLedger: (id: number) => Promise<LedgerLike>,
  getContactTransactions: (id: number) => Promise<readonly TransactionLike[] | null | undefined>,
): Promise<AccountSummary> {
  if (!contactId) return { ...EMPTY_ACCOUNT_SUMMARY };
  const [ledger, transactions] = await Promise.all([getContactLedger(contactId), getContactTransactions(contactId)]);
  return summarizeAccountStatus(ledger, transactions);
}

const TONES = {
  debtor: 'background:#fff1f0; color:#a8071a;',
  creditor: 'background:#f6ffed; color:#237804;',
  settled: 'background:#e6f4ff; color:#0958d9;',
} as const;

/**
 * The notice's HTML, empty for `none` or without a summary. `money` writes an
 * amount without its label; the label is printed once, after it.
 */
export function accountStatusNotice(
  mode: AccountSummaryMode | null | undefined,
  summary: AccountSummary | null | undefined,
  money: (n: number) => string,
  currencyLabel: string | null | undefined,
  partyName: string | null | undefined,
): string {
  if (!mode || mode === 'none' || !summary) return '';
  const name = escapeHtml((partyName ?? '').trim() || DEFAULT_PARTY_NAME);
  const currency = escapeHtml((currencyLabel ?? '').trim() || DEFAULT_CURRENCY_LABEL);
  const balance = Number(summary.balance) || 0;
  const m = money(Math.abs(balance));
  let sentence: string;
  let tone: string;
  if (balance > 0) {
    sentence = `${name} با احتساب این فاکتور مبلغ ${m} ${currency} بدهکار است`;
    tone = TONES.debtor;
  } else if (balance < 0) {
    sentence = `${name} با احتساب این فاکتور مبلغ ${m} ${currency} طلبکار است`;
    tone = TONES.creditor;
  } else {
    sentence = `حساب ${name} با احتساب این فاکتور تسویه است`;
    tone = TONES.settled;
  }
  let extra = '';
  if (mode === 'summary') {
    const parts: string[] = [];
    if (summary.received_pending_checks > 0)
      parts.push(`چک‌های دریافتی در جریان: ${money(summary.received_pending_checks)} ${currency}`);
    if (summary.issued_pending_checks > 0)
      parts.push(`چک‌های پرداختی در جریان: ${money(summary.issued_pending_checks)} ${currency}`);
    if (summary.remaining_installments > 0)
      parts.push(`اقساط باقیمانده: ${money(summary.remaining_installments)} ${currency}`);
    if (parts.length) {
      extra = `<div class="account-status-extra" style="display:flex; flex-wrap:wrap; gap:4px 16px; margin-top:4px; font-size:11px; font-weight:600; color:#444;">${parts
        .map((p) => `<span>${p}</span>`)
        .join('')}</div>`;
    }
  }
  return `<div class="account-status-notice" dir="rtl" style="direction:rtl; margin-top:10px; padding:8px 10px; font-weight:bold; border-radius:6px; ${tone}"><div>${sentence}</div>${extra}</div>`;
}
