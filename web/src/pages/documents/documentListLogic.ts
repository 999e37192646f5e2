// The rules of the document list: search text, filters, totals and the kept
// page size, apart from the view.
import type { Document } from '../../transport/commands.gen';
import { readDate, toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { documentTypeLabel, invoiceKindLabel, paymentTypeLabel } from '../../formatting/labels';

export type TypeFilter = 'all' | 'sale' | 'purchase' | 'return_sale' | 'return_purchase';
export type KindFilter = 'all' | 'invoice' | 'proforma';
export type StatusFilter = 'all' | 'paid' | 'partial' | 'unpaid';

export type ListFilters = {
  search: string;
  type: TypeFilter;
  kind: KindFilter;
  status: StatusFilter;
  from: Date | null;
  to: Date | null;
};

export const EMPTY_FILTERS: ListFilters = { search: '', type: 'all', kind: 'all', status: 'all', from: null, to: null };

export const TYPE_CHOICES = [
  { value: 'all', label: 'همه اسناد' },
  { value: 'sale', label: 'فروش' },
  { value: 'purchase', label: 'خرید' },
  { value: 'return_sale', label: 'برگشت از فروش' },
  { value: 'return_purchase', label: 'برگشت از خرید' },
];
export const KIND_CHOICES = [
  { value: 'all', label: 'همه انواع' },
  { value: 'invoice', label: 'فاکتور' },
  { value: 'proforma', label: 'پیش‌فاکتور' },
];
export const STATUS_CHOICES = [
  { value: 'all', label: 'همه وضعیت‌ها' },
  { value: 'paid', label: 'تسویه‌شده' },
  { value: 'partial', label: 'پرداخت جزئی' },
  { value: 'unpaid', label: 'پرداخت‌نشده' },
];

export const rowType = (d: Pick<Document, 'document_type' | 'type'>) => d.document_type || d.type || 'sale';
export const isProforma = (d: Pick<Document, 'invoice_kind'>) => d.invoice_kind === 'proforma';
export const remainingOfRow = (d: Pick<Document, 'payable_amount' | 'paid_amount'>) =>
  Math.max(0, (Number(d.payable_amount) || 0) - (Number(d.paid_amount) || 0));

/** Lower case, the zero-width non-joiner as a blank, runs of white space as one, trimmed. */
export function normalizeSearch(text: unknown): string {
  return String(text ?? '')
    .toLowerCase()
    .replace(/[\s\u200c]+/g, ' ')
    .trim();
}

export function documentSearchText(d: Document, jalali: (date: string) => string = toJalali): string {
  const values: unknown[] = [
    d.id,
    d.type,
    d.document_type,
    documentTypeLabel(rowType(d)),
    d.invoice_kind,
    invoiceKindLabel(d.invoice_kind),
    d.payment_type,
    paymentTypeLabel(d.payment_type),
    d.invoice_number,
    d.contact_id,
    d.contact_name,
    d.description,
    d.date,
    d.date ? jalali(d.date) : null,
    d.subtotal,
    d.tax_enabled,
    d.tax_mode,
    d.tax_rate,
    d.tax_value,
    d.discount_enabled,
    d.discount_mode,
    d.discount_rate,
    d.discount_value,
    d.payable_amount,
    d.adjustment_scope,
    d.currency_label,
    d.currency_precision,
    d.created_at,
    toPersianDigits(d.id),
    toPersianDigits(d.payable_amount),
    `${d.payable_amount} ${d.currency_label ?? ''}`,
  ];
  return normalizeSearch(values.filter((v) => v !== null && v !== undefined).join(' '));
}

// Many rows share a day, so each day's Jalali text is worked out once; the
// days of a business's books are few enough to keep.
const jalaliDays = new Map<string, string>();
function jalaliOfDay(date: string): string {
  let text = jalaliDays.get(date);
  if (text === undefined) jalaliDays.set(date, (text = toJalali(date)));
  return text;
}

// One search text per row object, kept as long as the row is: the store puts
// a saved or re-read document in as a new object and keeps the others, so a
// change to the list builds the texts of the rows it changed and no others.
const textOfRow = new WeakMap<Document, string>();

/** The row's search text (`documentSearchText`), built once per row object. */
export function searchTextOf(d: Document): string {
  let text = textOfRow.get(d);
  if (text === undefined) textOfRow.set(d, (text = documentSearchText(d, jalaliOfDay)));
  return text;
}

/**
 * Builds the search texts of a list a slice at a time between the page's other
 * work, so a long list is searchable soon after it paints without holding up
 * a click or a key. `done` is called once every row has its text; the returned
 * function stops the building. A search run before then builds the rest at once.
 */
export function prepareSearchTexts(rows: readonly Document[], done: () => void, slice = 2_000): () => void {
  let next = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    const end = Math.min(rows.length, next + slice);
    for (; next < end; next += 1) searchTextOf(rows[next]);
    if (next < rows.length) timer = setTimeout(step, 0);
    else done();
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}

const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
const endOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate(), 23, 59, 59, 999).getTime();

/**
 * Kind, type, payment status, date range, then the text. A row without a
 * readable date is held back only while a date bound is set.
 */
export function filterDocuments(rows: readonly Document[], f: ListFilters): Document[] {
  return rows.filter(rowFilter(f));
}

/** The test `filterDocuments` puts each row to. */
function rowFilter(f: ListFilters): (d: Document) => boolean {
  const query = normalizeSearch(f.search);
  const from = f.from ? startOfDay(f.from) : null;
  const to = f.to ? endOfDay(f.to) : null;
  return (d) => {
    if (f.kind !== 'all' && d.invoice_kind !== f.kind) return false;
    if (f.type !== 'all' && rowType(d) !== f.type) return false;
    if (f.status !== 'all' && (isProforma(d) || (d.payment_status || 'unpaid') !== f.status)) return false;
    if (from !== null || to !== null) {
      const date = readDate(d.date);
      if (!date) return false;
      const t = date.getTime();
      if (from !== null && t < from) return false;
      if (to !== null && t > to) return false;
    }
    if (query) {
      if (!searchTextOf(d).includes(query)) return false;
    }
    return true;
  };
}

const dayOf = (d: Date | null) => (d ? startOfDay(d) : null);

/** The rows of a list under its filters, as `refilter` keeps them between changes. */
export type Filtered = { source: readonly Document[]; filters: ListFilters; rows: Document[] };

/**
 * `filterDocuments` of `source`, starting from the previous result where the
 * new filters can only narrow it: the same list, the same other filters and a
 * query that contains the previous one (each key typed at the end of the
 * search, or inside it). The rows keep the list's order either way; filters
 * equal to the previous ones give the previous rows back unchanged.
 */
export function refilter(previous: Filtered | null, source: readonly Document[], f: ListFilters): Filtered {
  const from = startOf(previous, source, f);
  return from === previous ? previous : { source, filters: f, rows: filterDocuments(from as readonly Document[], f) };
}

// The rows `refilter` starts from, or the previous result itself when the
// filters are the same.
function startOf(previous: Filtered | null, source: readonly Document[], f: ListFilters) {
  if (
    previous &&
    previous.source === source &&
    previous.filters.type === f.type &&
    previous.filters.kind === f.kind &&
    previous.filters.status === f.status &&
    dayOf(previous.filters.from) === dayOf(f.from) &&
    dayOf(previous.filters.to) === dayOf(f.to)
  ) {
    const before = normalizeSearch(previous.filters.search);
    const now = normalizeSearch(f.search);
    if (now === before) return previous;
    if (now.includes(before)) return previous.rows;
  }
  return source;
}

/** A list's rows under its filters with their totals, as `refilterInSteps` gives them. */
export type FilteredWithTotals = Filtered & { totals: ReturnType<typeof listTotals> };

/**
 * `refilter` and `listTotals` of its rows a slice at a time, so that the
 * screen can run them between keys and clicks: each call of the returned step
 * looks at up to `slice` more rows and gives the result once it has seen them
 * all, null before. `previous` is what an earlier run gave.
 */
export function refilterInSteps(
  previous: FilteredWithTotals | null,
  source: readonly Document[],
  f: ListFilters,
  slice = 2_000,
): () => FilteredWithTotals | null {
  const from = startOf(previous, source, f);
  if (from === previous) return () => previous;
  const rows = from as readonly Document[];
  const keep = rowFilter(f);
  const kept: Document[] = [];
  const sums = typeTotals();
  let next = 0;
  let done: FilteredWithTotals | null = null;
  return () => {
    if (done) return done;
    const end = Math.min(rows.length, next + slice);
    for (; next < end; next += 1) {
      const d = rows[next];
      if (keep(d)) {
        kept.push(d);
        sums.add(d);
      }
    }
    if (next < rows.length) return null;
    return (done = { source, filters: f, rows: kept, totals: sums.result(kept, source) });
  };
}

const TOTAL_TYPE_ORDER = ['sale', 'purchase', 'return_sale', 'return_purchase'];

export type TypeTotals = { type: string; label: string; total: number; remaining: number };

/**
 * "جمع:" over the filtered rows and "مانده:" over those that are not
 * pre-invoices, one pair per document type: money owed to the business and
 * money it owes never add up into one figure.
 */
export function listTotals(filtered: readonly Document[], all: readonly Document[]) {
  const sums = typeTotals();
  for (const d of filtered) sums.add(d);
  return sums.result(filtered, all);
}

// The sums of `listTotals`, a row at a time.
function typeTotals() {
  const byType = new Map<string, TypeTotals>();
  const rank = (type: string) => {
    const i = TOTAL_TYPE_ORDER.indexOf(type);
    return i < 0 ? TOTAL_TYPE_ORDER.length : i;
  };
  return {
    add(d: Document) {
      const type = String(d.document_type || d.type || 'sale');
      let t = byType.get(type);
      if (!t) {
        t = { type, label: documentTypeLabel(type), total: 0, remaining: 0 };
        byType.set(type, t);
      }
      t.total += Number(d.payable_amount) || 0;
      if (!isProforma(d)) t.remaining += remainingOfRow(d);
    },
    result(filtered: readonly Document[], all: readonly Document[]) {
      const first = filtered[0] ?? all[0];
      return {
        byType: [...byType.values()].sort((a, b) => rank(a.type) - rank(b.type) || a.type.localeCompare(b.type)),
        currencyLabel: first?.currency_label || 'تومان',
        precision: Number(first?.currency_precision) === 2 ? 2 : 0,
      };
    },
  };
}

export const PAGE_SIZE_KEY = 'orvandi.document-list.pageSize';

/** The kept page size: 20 unless a number of at least 1 is stored; the old 10 and 15 become 20. */
export function readPageSize(storage: Pick<Storage, 'getItem' | 'setItem'>): number {
  const n = Number(storage.getItem(PAGE_SIZE_KEY));
  if (!Number.isFinite(n) || n < 1 || storage.getItem(PAGE_SIZE_KEY) === null) return 20;
  if (n === 10 || n === 15) {
    storage.setItem(PAGE_SIZE_KEY, '20');
    return 20;
  }
  return Math.floor(n);
}

/** A filter tag clicked: its value, or back to all when it is already set. */
export const toggleFilter = <T extends string>(current: T | 'all', value: T): T | 'all' =>
  current === value ? 'all' : value;
