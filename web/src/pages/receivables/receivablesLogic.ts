// The rules of the receivables page kept apart from its view: filters, the
// grouping of rows by contact with the worst aging of each group, the summary
// popovers and the inputs of manual debts and their payments.
import type {
  ManualDebt,
  ManualDebtInput,
  PayManualDebtInput,
  ReceivableItem,
  ReceivablesSummary,
} from '../../services/receivables';
import { toIsoDate } from '../../formatting/dates';
import { formatPickedDate, type PickerValue } from '../../formatting/pickerDates';

export const AGING_ORDER = ['current', '1-30', '31-60', '61-90', '90+'] as const;
export type AgingBucket = (typeof AGING_ORDER)[number];

export const AGING_STYLE: Record<AgingBucket, { color: string; label: string }> = {
  current: { color: '#52c41a', label: 'جاری' },
  '1-30': { color: '#faad14', label: '۱-۳۰ روز' },
  '31-60': { color: '#fa8c16', label: '۳۱-۶۰ روز' },
  '61-90': { color: '#ff4d4f', label: '۶۱-۹۰ روز' },
  '90+': { color: '#cf1322', label: '+۹۰ روز' },
};

export const AGING_FILTERS = [
  { value: 'all', label: 'همه' },
  { value: 'current', label: 'جاری' },
  { value: '1-30', label: '۱ تا ۳۰ روز' },
  { value: '31-60', label: '۳۱ تا ۶۰ روز' },
  { value: '61-90', label: '۶۱ تا ۹۰ روز' },
  { value: '90+', label: 'بیش از ۹۰ روز' },
];
export const SOURCE_FILTERS = [
  { value: 'all', label: 'همه منابع' },
  { value: 'invoice', label: 'فاکتور' },
  { value: 'cheque', label: 'چک' },
  { value: 'manual', label: 'دستی' },
];

export const UNKNOWN_CONTACT = 'نامشخص';

const agingRank = (bucket: unknown) => {
  const i = AGING_ORDER.indexOf(bucket as AgingBucket);
  return i < 0 ? 0 : i;
};
const lower = (v: unknown) => String(v ?? '').toLowerCase();

/** Aging, then source, then text; each 'all' passes everything. */
export function filterItems(
  rows: readonly ReceivableItem[],
  aging: string,
  source: string,
  search: string,
): ReceivableItem[] {
  const needle = search.trim().toLowerCase();
  return rows.filter(
    (r) =>
      (aging === 'all' || r.aging_bucket === aging) &&
      (source === 'all' || r.source_type === source) &&
      (!needle || [r.invoice_number, r.contact_name, r.description].some((v) => lower(v).includes(needle))),
  );
}

export function filterManualDebts(rows: readonly ManualDebt[], search: string): ManualDebt[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...rows];
  return rows.filter((r) => [r.contact_name, r.description].some((v) => lower(v).includes(needle)));
}

export type GroupRow = {
  id: string;
  isGroup: true;
  contact_id: number | null;
  contact_name: string;
  source_type: 'group';
  total_amount: number;
  paid_amount: number;
  // What the contact's own lines leave open (her ledger's figure) and, apart,
  // the received or issued cheques still to be cashed; together they are
  // what the list holds for her.
  remaining_amount: number;
  pending_cheques: number;
  due_date: string | null;
  date: null;
  aging_bucket: string;
  days_overdue: number;
  payment_status: 'pending' | 'paid';
  children: ReceivableItem[];
};

/** A cheque line: money promised, not yet in hand, shown beside the balance rather than in it. */
export const isChequeLine = (r: { source_type: string }) => r.source_type === 'cheque';

const orderKey = (r: ReceivableItem) => r.due_date || r.date || '';

/** One group per contact (by id, else by name), in the order first seen; each group carries its worst open row's aging. */
export function groupByContact(rows: readonly ReceivableItem[]): GroupRow[] {
  const groups = new Map<string, GroupRow>();
  for (const r of rows) {
    const key = r.contact_id ? `c-${r.contact_id}` : `n-${r.contact_name || UNKNOWN_CONTACT}`;
    let g = groups.get(key);
    if (!g) {
      g = {
        id: `group-${key}`,
        isGroup: true,
        contact_id: r.contact_id ?? null,
        contact_name: r.contact_name || UNKNOWN_CONTACT,
        source_type: 'group',
        total_amount: 0,
        paid_amount: 0,
        remaining_amount: 0,
        pending_cheques: 0,
        due_date: null,
        date: null,
        aging_bucket: 'current',
        days_overdue: 0,
        payment_status: 'paid',
        children: [],
      };
      groups.set(key, g);
    }
    g.children.push(r);
    g.total_amount += Number(r.total_amount) || 0;
    g.paid_amount += Number(r.paid_amount) || 0;
    if (isChequeLine(r)) g.pending_cheques += Number(r.remaining_amount) || 0;
    else g.remaining_amount += Number(r.remaining_amount) || 0;
    if (r.remaining_amount > 0) g.payment_status = 'pending';
    if (r.due_date && (g.due_date === null || r.due_date < g.due_date)) g.due_date = r.due_date;
    if (r.remaining_amount > 0 && agingRank(r.aging_bucket) > agingRank(g.aging_bucket)) {
      g.aging_bucket = r.aging_bucket;
      g.days_overdue = r.days_overdue;
    }
  }
  for (const g of groups.values())
    g.children.sort((a, b) => (orderKey(a) < orderKey(b) ? -1 : orderKey(a) > orderKey(b) ? 1 : 0));
  return [...groups.values()];
}

/** A row (or group) that the wizard can settle. */
export const canSettle = (r: { contact_id?: number | null; remaining_amount: number; payment_status: string }) =>
  !!r.contact_id && r.remaining_amount > 0 && r.payment_status !== 'paid';

export const isOverdueOpen = (r: ReceivableItem) => r.aging_bucket !== 'current' && r.payment_status !== 'paid';

export function popoverTitle(r: ReceivableItem): string {
  if (r.source_type === 'cheque') return `چک — ${r.contact_name ?? ''}`;
  if (r.source_type === 'invoice') return `فاکتور #${r.invoice_number || '—'}`;
  return r.description || r.contact_name || 'دستی';
}

/** Receivables minus payables; positive means others owe the business. */
export function summaryBalance(summary: ReceivablesSummary | null) {
  const balance = (summary?.total_receivables ?? 0) - (summary?.total_payables ?? 0);
  return {
    amount: Math.abs(balance),
    label: balance >= 0 ? '(طلبکار)' : '(بدهکار)',
    color: balance >= 0 ? '#52c41a' : '#ff4d4f',
  };
}

/** The contact balance the wizard shows for a row: payables lower it, receivables raise it. */
export const wizardNetBalance = (tab: 'receivables' | 'payables', netBalance: number, remaining: number) =>
  tab === 'payables' ? netBalance - remaining : netBalance + remaining;

export type ManualDebtValues = {
  debt_kind?: 'service' | 'loan';
  debt_type?: 'receivable' | 'payable';
  amount?: number | null;
  issue_date?: PickerValue | null;
  due_date?: PickerValue | null;
  contact_id?: number | null;
  contact_name?: string | null;
  description?: string | null;
  payment_method?: string | null;
  financial_account_id?: number | null;
};

const pickedIso = (v: PickerValue | null | undefined): string | null => {
  const picked = formatPickedDate(v ?? null);
  return picked ? toIsoDate(picked) || null : null;
};

export function buildManualDebtInput(values: ManualDebtValues, chosenContactName?: string | null): ManualDebtInput {
  const typed = values.contact_name?.trim();
  return {
    contact_id: values.contact_id ?? null,
    contact_name: chosenContactName || typed || null,
    debt_type: values.debt_type ?? 'receivable',
    amount: Number(values.amount) || 0,
    issue_date: pickedIso(values.issue_date) ?? '',
    due_date: pickedIso(values.due_date),
    description: values.description?.trim() || null,
    payment_method: values.payment_method || 'cash',
    // A service debt moves no money, and a cheque names no account.
    account_id:
      values.debt_kind === 'loan' && values.payment_method !== 'cheque' ? (values.financial_account_id ?? null) : null,
    moves_money: values.debt_kind === 'loan',
  };
}

export function buildPayDebtInput(values: {
  amount?: number | null;
  payment_method?: string | null;
  financial_account_id?: number | null;
  payment_date?: PickerValue | null;
}): PayManualDebtInput {
  return {
    amount: Math.round(Number(values.amount) || 0),
    payment_method: values.payment_method || 'cash',
    account_id: values.payment_method === 'cheque' ? null : (values.financial_account_id ?? null),
    payment_date: pickedIso(values.payment_date),
  };
}
