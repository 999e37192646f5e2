// How a sum of money is spread over a contact's open invoices: the rows the
// settlement picker shows, the automatic oldest-first split, the manual
// selection, and the fields a receipt, payment or cheque sends.
import type { OpenInvoice } from '../../transport/commands.gen';

export type SettlementMode = 'auto' | 'manual';
export type SettlementValue = { mode?: SettlementMode; allocations: Record<string, number> };
export const EMPTY_SETTLEMENT: SettlementValue = { mode: 'auto', allocations: {} };

export type CurrentAllocation = {
  document_id: number;
  invoice_number?: string | null;
  date?: string | null;
  payable_amount?: number;
  remaining_amount?: number;
  amount: number;
};
export type SettlementRow = {
  document_id: number;
  invoice_number?: string | null;
  date: string;
  payable_amount: number;
  cap: number;
};

const asNumber = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** The amount the picker works with: a whole number, never negative. */
export const wholeAmount = (amount: unknown) => Math.max(0, Math.round(asNumber(amount)));

/** One row per open invoice; what the payment already settles raises its cap. */
export function settlementRows(
  open: readonly OpenInvoice[],
  current: readonly CurrentAllocation[] = [],
): SettlementRow[] {
  const rows = new Map<number, SettlementRow>();
  for (const inv of open) {
    rows.set(inv.document_id, {
      document_id: inv.document_id,
      invoice_number: inv.invoice_number,
      date: inv.date ?? '',
      payable_amount: asNumber(inv.payable_amount),
      cap: asNumber(inv.remaining_amount),
    });
  }
  for (const a of current) {
    const row = rows.get(a.document_id);
    if (row) row.cap += asNumber(a.amount);
    else {
      rows.set(a.document_id, {
        document_id: a.document_id,
        invoice_number: a.invoice_number,
        date: a.date ?? '',
        payable_amount: asNumber(a.payable_amount),
        cap: asNumber(a.remaining_amount) + asNumber(a.amount),
      });
    }
  }
  return [...rows.values()].sort((x, y) =>
    x.date < y.date ? -1 : x.date > y.date ? 1 : x.document_id - y.document_id,
  );
}

/** Oldest first: each row takes what it can until the amount is used up. */
export function autoShares(rows: readonly SettlementRow[], amount: unknown): Record<string, number> {
  let rest = wholeAmount(amount);
  const shares: Record<string, number> = {};
  for (const row of rows) {
    if (rest <= 0) break;
    const share = Math.min(rest, row.cap);
    if (share > 0) shares[String(row.document_id)] = share;
    rest -= share;
  }
  return shares;
}

/** A new selection: kept rows keep their figures, new rows are filled from what is left, in row order. */
export function selectRows(
  rows: readonly SettlementRow[],
  allocations: Record<string, number>,
  selected: readonly number[],
  amount: unknown,
) {
  const chosen = new Set(selected.map(String));
  const next: Record<string, number> = {};
  let rest = wholeAmount(amount);
  for (const row of rows) {
    const key = String(row.document_id);
    if (chosen.has(key) && key in allocations) {
      next[key] = allocations[key];
      rest -= asNumber(allocations[key]);
    }
  }
  for (const row of rows) {
    const key = String(row.document_id);
    if (!chosen.has(key) || key in next) continue;
    const share = Math.max(0, Math.min(row.cap, rest));
    next[key] = share;
    rest -= share;
  }
  return next;
}

/** The whole amount split again over the selected rows, in row order. */
export function splitOverSelected(
  rows: readonly SettlementRow[],
  allocations: Record<string, number>,
  amount: unknown,
) {
  const next: Record<string, number> = {};
  let rest = wholeAmount(amount);
  for (const row of rows) {
    const key = String(row.document_id);
    if (!(key in allocations)) continue;
    const share = Math.max(0, Math.min(row.cap, rest));
    next[key] = share;
    rest -= share;
  }
  return next;
}

/** A typed figure: whole and not negative; 0 or empty drops the row. */
export function editAllocation(allocations: Record<string, number>, documentId: number, typed: unknown) {
  const next = { ...allocations };
  const value = typed === null || typed === undefined || typed === '' ? 0 : wholeAmount(typed);
  if (value > 0) next[String(documentId)] = value;
  else delete next[String(documentId)];
  return next;
}

export const allocatedSum = (allocations: Record<string, unknown>) =>
  Object.values(allocations).reduce<number>((sum, v) => sum + asNumber(v), 0);

export function buildSettlementPayload(value: SettlementValue | null | undefined) {
  if (value?.mode !== 'manual') return { settlement_mode: 'auto', allocations: null };
  const allocations = Object.entries(value.allocations ?? {})
    .map(([key, amount]) => ({ document_id: Number(key), amount: Math.round(asNumber(amount)) }))
    .filter((a) => a.amount > 0);
  return { settlement_mode: 'manual', allocations };
}

export function settlementExceedsAmount(value: SettlementValue | null | undefined, amount: unknown): boolean {
  if (value?.mode !== 'manual') return false;
  return allocatedSum(value.allocations ?? {}) > Math.round(asNumber(amount));
}

export type SettlementKind = 'received' | 'issued';
export const SETTLEMENT_TEXTS: Record<SettlementKind, { autoHint: string; leftover: string; none: string }> = {
  received: {
    autoHint: 'ابتدا بدهی‌های دستی، سپس فاکتورهای فروش از قدیمی‌ترین تسویه می‌شوند.',
    leftover: 'به‌عنوان طلبکاری (اعتبار) طرف‌حساب ثبت می‌شود',
    none: 'این طرف‌حساب فاکتور فروش باز ندارد؛ کل مبلغ به‌عنوان طلبکاری ثبت می‌شود.',
  },
  issued: {
    autoHint: 'ابتدا طلبکاری طرف‌حساب، سپس فاکتورهای خرید از قدیمی‌ترین تسویه می‌شوند.',
    leftover: 'به‌عنوان پیش‌پرداخت (طلب از طرف‌حساب) ثبت می‌شود',
    none: 'فاکتور خرید باز برای این طرف‌حساب نیست؛ کل مبلغ پیش‌پرداخت ثبت می‌شود.',
  },
};
export const settlementTexts = (kind: unknown) => SETTLEMENT_TEXTS[kind === 'issued' ? 'issued' : 'received'];
