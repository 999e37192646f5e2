// The rules of the contact list: each row's money figures from the
// summaries, the search and tag filter, the totals over every shown row, the
// stored page size, the debtors grouping and its two printable reports.
import type { Contact, ContactSummary } from '../../services/contacts';
import type { ReceivableItem } from '../../services/receivables';
import { DEFAULT_CURRENCY_LABEL } from '../../formatting/constants';
import { formatDateTime, toJalali, todayJalali } from '../../formatting/dates';
import { normalizePhone } from '../../formatting/digits';
import { printFontStack } from '../../formatting/fontPreference';
import { escapeHtml } from '../../formatting/escapeHtml';
import { formatNumber } from '../../formatting/numberFormat';
import { printLayoutAttributes, printLayoutFor } from '../../formatting/printLayouts';
import { normalizeSearchText } from '../../widgets/contacts/contactSearch';
import { contactHasAnyTag, normalizeTags } from '../../widgets/contacts/contactTags';
import { formatProfileAddress } from '../../widgets/contacts/partyProfile';

export type ContactRow = Contact & {
  _docCount: number;
  _purchaseTotal: number;
  _debtTotal: number;
  _creditTotal: number;
  _manualReceipt: number;
  _manualPayment: number;
  _installmentDebt: number;
  _hasCheque: boolean;
};

const n = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function contactRows(
  contacts: readonly Contact[],
  summaries: Record<string, Partial<ContactSummary>> | null | undefined,
): ContactRow[] {
  return contacts.map((c) => {
    const s = summaries?.[String(c.id)] ?? {};
    const net = n(s.net_balance);
    const row: ContactRow = {
      ...c,
      _docCount: n(s.document_count),
      _purchaseTotal: n(s.purchase_total),
      _debtTotal: Math.max(0, net),
      _creditTotal: Math.max(0, -net),
      _manualReceipt: n(s.manual_receipt_total),
      _manualPayment: n(s.manual_payment_total),
      _installmentDebt: n(s.installment_debt_total),
      _hasCheque: Boolean(s.has_cheque),
    };
    rowContact.set(row, c);
    return row;
  });
}

/**
 * The list's search. Beyond the text as typed, letters and digits are
 * compared in their plain Persian and Latin forms, and a query of digits is
 * looked for among the phone's digits alone, so "09123" finds "۰۹۱۲-۳۴۵-۶۷۸۹".
 */
export function matchesContactSearch(c: Contact, text: string): boolean {
  if (!text) return true;
  return matchesPrepared(prepared(c), contactQuery(text));
}

// What the search compares of one contact, worked out once per contact object:
// a list of thousands of contacts is searched again at every key typed. A row
// made from a contact shares its contact's entry, so reloading the money
// figures (a new row for every contact) does not prepare them all again. The
// fields of each kind are joined by a character no query holds, so one look
// per kind answers for all of them without matching across two fields.
type PreparedContact = { loose: string; exact: string; plain: string; phoneDigits: string };
const preparedContacts = new WeakMap<Contact, PreparedContact>();
const rowContact = new WeakMap<Contact, Contact>();
const SEP = '\u0000';

function prepared(row: Contact): PreparedContact {
  const c = rowContact.get(row) ?? row;
  let p = preparedContacts.get(c);
  if (!p) {
    const loose = [c.name, formatProfileAddress(c), normalizeTags(c.tags).join(' '), c.notes ?? ''];
    const exact = [c.phone_fax, c.national_id, c.economic_number].map((v) => v ?? '');
    p = {
      loose: loose.join(SEP).toLowerCase(),
      exact: exact.join(SEP),
      plain: [...loose, ...exact].map(normalizeSearchText).join(SEP),
      phoneDigits: normalizeSearchText(c.phone_fax).replace(/\D/g, ''),
    };
    preparedContacts.set(c, p);
  }
  return p;
}

/** Works out ahead of the first key what the search compares of contacts[from, to). */
export function prepareContactSearch(contacts: readonly Contact[], from = 0, to = contacts.length): void {
  for (let i = from; i < Math.min(to, contacts.length); i++) prepared(contacts[i]);
}

type ContactQuery = { text: string; low: string; plain: string; digits: string | null };

function contactQuery(text: string): ContactQuery {
  // the separator itself would match across two fields: such a text finds nothing
  const typed = text.replaceAll(SEP, '\uFFFF');
  const plain = normalizeSearchText(typed);
  const digits = plain.replace(/[\s\-()]/g, '');
  return { text: typed, low: typed.toLowerCase(), plain, digits: /^[0-9]+$/.test(digits) ? digits : null };
}

function matchesPrepared(p: PreparedContact, q: ContactQuery): boolean {
  if (p.loose.includes(q.low) || p.exact.includes(q.text)) return true;
  if (q.plain && p.plain.includes(q.plain)) return true;
  return q.digits !== null && p.phoneDigits.includes(q.digits);
}

// Each list of rows keeps its contacts' entries in row order, so a search over
// the same list looks nothing up per row; an entry is taken again for a place
// whose row changed since.
type Entry = { row: Contact; p: PreparedContact };
const preparedLists = new WeakMap<readonly Contact[], Entry[]>();

function preparedList(rows: readonly Contact[]): Entry[] {
  let list = preparedLists.get(rows);
  if (!list) {
    list = [];
    preparedLists.set(rows, list);
  }
  return list;
}

export function filterContactRows<R extends Contact>(
  rows: readonly R[],
  search: string,
  chosenTags: readonly string[],
): R[] {
  if (!search && chosenTags.length === 0) return rows.slice();
  const q = search ? contactQuery(search) : null;
  const list = preparedList(rows);
  const out: R[] = [];
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i];
    if (q !== null) {
      let e = list[i];
      if (e === undefined || e.row !== r) list[i] = e = { row: r, p: prepared(r) };
      if (!matchesPrepared(e.p, q)) continue;
    }
    if (contactHasAnyTag(r, chosenTags)) out.push(r);
  }
  return out;
}

export const MONEY_FIELDS = [
  '_purchaseTotal',
  '_debtTotal',
  '_creditTotal',
  '_manualReceipt',
  '_manualPayment',
  '_installmentDebt',
] as const;
export type MoneyField = (typeof MONEY_FIELDS)[number];

export function contactTotals(rows: readonly ContactRow[]): Record<MoneyField, number> {
  let purchase = 0,
    debt = 0,
    credit = 0,
    receipt = 0,
    payment = 0,
    installment = 0;
  for (const r of rows) {
    purchase += r._purchaseTotal;
    debt += r._debtTotal;
    credit += r._creditTotal;
    receipt += r._manualReceipt;
    payment += r._manualPayment;
    installment += r._installmentDebt;
  }
  return {
    _purchaseTotal: purchase,
    _debtTotal: debt,
    _creditTotal: credit,
    _manualReceipt: receipt,
    _manualPayment: payment,
    _installmentDebt: installment,
  };
}

export const PAGE_SIZE_KEY = 'orvandi.contact-list.pageSize';

/** The page size to open with, and whether the stored value must be rewritten. */
export function readPageSize(stored: string | null): { size: number; rewrite: boolean } {
  const v = Number(stored);
  if (stored === null || stored.trim() === '' || !Number.isFinite(v) || v < 1) return { size: 20, rewrite: false };
  if (v === 10 || v === 15) return { size: 20, rewrite: true };
  return { size: v, rewrite: false };
}

export type DebtorGroup = { key: string; name: string; phone: string; totalDebt: number; items: ReceivableItem[] };

export function groupDebtors(receivables: readonly ReceivableItem[], contacts: readonly Contact[]): DebtorGroup[] {
  const byId = new Map(contacts.map((c) => [c.id, c]));
  const groups = new Map<string, DebtorGroup>();
  for (const r of receivables) {
    if (!(n(r.remaining_amount) > 0)) continue;
    const key =
      r.contact_id !== null && r.contact_id !== undefined
        ? `c-${r.contact_id}`
        : r.contact_name
          ? `n-${r.contact_name}`
          : 'نامشخص';
    let g = groups.get(key);
    if (!g) {
      const held = r.contact_id !== null && r.contact_id !== undefined ? byId.get(r.contact_id) : undefined;
      const phone = held?.phone_fax ? normalizePhone(held.phone_fax) || held.phone_fax : '';
      g = { key, name: r.contact_name || held?.name || 'نامشخص', phone, totalDebt: 0, items: [] };
      groups.set(key, g);
    }
    g.totalDebt += n(r.remaining_amount);
    g.items.push(r);
  }
  return [...groups.values()].sort((a, b) => b.totalDebt - a.totalDebt);
}

export type DebtorsKind = 'aggregate' | 'detailed';

function debtorsPage(title: string, body: string, count: number): string {
  const layout = printLayoutFor('a4_portrait');
  return `<!DOCTYPE html><html lang="fa" dir="rtl" ${printLayoutAttributes(layout)}><head><meta charset="utf-8"><title>${title}</title>
<style>
@page { size: A4 portrait; margin: 10mm; }
body { font-family: ${printFontStack}; font-size: 12px; color: #222; margin: 0; direction: rtl; }
@media print { body { padding: 4mm 5mm; } tr { page-break-inside: avoid; break-inside: avoid; } .head, .group-title { page-break-after: avoid; break-after: avoid; } .group { break-inside: avoid; } }
.head { display: flex; justify-content: space-between; align-items: baseline; border-bottom: 2px solid #cf1322; padding-bottom: 6px; margin-bottom: 8px; }
h1 { color: #cf1322; font-size: 18px; margin: 0; }
.boxes { display: flex; gap: 8px; margin: 8px 0 12px; } .box { flex: 1; border: 1px solid #ffccc7; border-radius: 6px; padding: 6px 8px; background: #fff1f0; }
.box .v { font-weight: bold; color: #cf1322; font-size: 14px; }
table { width: 100%; border-collapse: collapse; margin-bottom: 10px; } th { background: #cf1322; color: #fff; padding: 4px; font-weight: normal; }
td { border-bottom: 1px solid #eee; padding: 3px 4px; } td.n { color: #cf1322; text-align: left; direction: ltr; white-space: nowrap; }
tfoot td { font-weight: bold; border-top: 2px solid #cf1322; }
.group-title { display: flex; justify-content: space-between; background: #fff1f0; padding: 4px 6px; font-weight: bold; margin-top: 10px; }
.foot { display: flex; justify-content: space-between; color: #777; margin-top: 10px; font-size: 11px; }
</style></head><body>
<div class="head"><h1>${title}</h1><div>تاریخ گزارش: ${todayJalali()}</div></div>
${body}
<div class="foot"><span>تعداد مشتریان بدهکار: ${formatNumber(count)}</span><span>تاریخ چاپ: ${escapeHtml(formatDateTime(new Date()))}</span></div>
</body></html>`;
}

const amount = (v: unknown, currency: string) =>
  typeof v === 'number' && Number.isFinite(v) ? `${formatNumber(v)} ${escapeHtml(currency)}` : '—';
const SOURCE_NAMES: Record<string, string> = { invoice: 'فاکتور', cheque: 'چک دریافتی', manual: 'بدهی دستی' };

export function buildDebtorsReport(groups: readonly DebtorGroup[], currencyLabel = DEFAULT_CURRENCY_LABEL): string {
  const currency = currencyLabel || DEFAULT_CURRENCY_LABEL;
  const total = groups.reduce((s, g) => s + g.totalDebt, 0);
  const rows =
    groups.length === 0
      ? '<tr><td colspan="4" style="text-align:center">مشتری بدهکاری یافت نشد</td></tr>'
      : groups
          .map(
            (g, i) =>
              `<tr><td>${formatNumber(i + 1)}</td><td>${escapeHtml(g.name)}</td><td>${escapeHtml(g.phone || '—')}</td><td class="n">${amount(g.totalDebt, currency)}</td></tr>`,
          )
          .join('');
  const body = `<div class="boxes"><div class="box">تعداد مشتریان بدهکار<div class="v">${formatNumber(groups.length)}</div></div><div class="box">جمع کل بدهی<div class="v">${amount(total, currency)}</div></div></div>
<table><thead><tr><th>ردیف</th><th>نام مشتری</th><th>شماره تماس</th><th>میزان بدهی (${escapeHtml(currency)})</th></tr></thead><tbody>${rows}</tbody>
<tfoot><tr><td colspan="3">جمع کل</td><td class="n">${amount(total, currency)}</td></tr></tfoot></table>`;
  return debtorsPage('گزارش تجمعی بدهکاران', body, groups.length);
}

export function buildDebtorsDetailedReport(
  groups: readonly DebtorGroup[],
  currencyLabel = DEFAULT_CURRENCY_LABEL,
): string {
  const currency = currencyLabel || DEFAULT_CURRENCY_LABEL;
  const total = groups.reduce((s, g) => s + g.totalDebt, 0);
  const items = groups.reduce((s, g) => s + g.items.length, 0);
  const blocks =
    groups.length === 0
      ? '<p style="text-align:center">مشتری بدهکاری یافت نشد</p>'
      : groups
          .map((g) => {
            const rows =
              g.items.length === 0
                ? '<tr><td colspan="5" style="text-align:center">موردی یافت نشد</td></tr>'
                : g.items
                    .map((it) => {
                      const kind = Object.prototype.hasOwnProperty.call(SOURCE_NAMES, it.source_type)
                        ? SOURCE_NAMES[it.source_type]
                        : it.source_type || '—';
                      return `<tr><td>${escapeHtml(kind)}</td><td>${escapeHtml(it.invoice_number || it.description || '—')}</td><td>${toJalali(it.date) || '—'}</td><td>${toJalali(it.due_date) || '—'}</td><td class="n">${amount(it.remaining_amount, currency)}</td></tr>`;
                    })
                    .join('');
            return `<div class="group"><div class="group-title"><span>${escapeHtml(g.name)}</span><span>${escapeHtml(g.phone || '—')}</span><span>${amount(g.totalDebt, currency)}</span></div>
<table><thead><tr><th>نوع</th><th>شماره / شرح</th><th>تاریخ</th><th>سررسید</th><th>مبلغ باقیمانده (${escapeHtml(currency)})</th></tr></thead><tbody>${rows}</tbody></table></div>`;
          })
          .join('');
  const body = `<div class="boxes"><div class="box">تعداد مشتریان بدهکار<div class="v">${formatNumber(groups.length)}</div></div><div class="box">تعداد اقلام بدهی<div class="v">${formatNumber(items)}</div></div><div class="box">جمع کل بدهی<div class="v">${amount(total, currency)}</div></div></div>${blocks}`;
  return debtorsPage('گزارش مفصل بدهکاران', body, groups.length);
}
