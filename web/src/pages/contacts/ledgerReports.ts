// The printable statements of one contact (full, compact, summary) and the
// statement workbook. Every text that comes from data is escaped; numbers in
// the tables are written with Persian digits.
import type { ContactBalance } from '../../services/contacts';
import type { SheetDefinition } from '../../output/excelStyle';
import { DEFAULT_CURRENCY_LABEL } from '../../formatting/constants';
import { formatDateTime, toJalali, todayJalali } from '../../formatting/dates';
import { printFontStack } from '../../formatting/fontPreference';
import { escapeHtml } from '../../formatting/escapeHtml';
import { mixedTextHtml } from '../../formatting/mixedText';
import { formatNumber } from '../../formatting/numberFormat';
import { printLayoutAttributes, printLayoutFor } from '../../formatting/printLayouts';
import {
  displayAmount,
  documentKind,
  GENERAL_STATUSES,
  ledgerSourceLabel,
  ledgerTotals,
  withRunningBalance,
  type BalancedRow,
  type LedgerRow,
} from './ledgerLogic';

export type ReportKind = 'full' | 'compact' | 'summary';
export type Orientation = 'landscape' | 'portrait';
export const REPORT_KINDS: Record<ReportKind, { label: string; orientation: Orientation; marginMm: number }> = {
  full: { label: 'گزارش کامل', orientation: 'landscape', marginMm: 8 },
  compact: { label: 'گزارش خلاصه', orientation: 'landscape', marginMm: 8 },
  summary: { label: 'گزارش تجمعی', orientation: 'portrait', marginMm: 10 },
};

export type ReportInput = {
  contactName: string;
  contactInfo?: string;
  summary?: ContactBalance | null;
  transactions: readonly LedgerRow[];
  currencyLabel?: string;
  orientation: Orientation;
};

const LEDGER_STATUS_LABELS = GENERAL_STATUSES;
const REPORT_METHODS: Record<string, string> = {
  cash: 'نقد',
  card: 'کارت به کارت',
  transfer: 'واریز بانکی',
  cheque: 'چک',
  credit: 'اعتباری',
  other: 'سایر',
};
const has = (t: Record<string, string>, k: string) => Object.prototype.hasOwnProperty.call(t, k);

export function formatLedgerStatus(status: unknown): string {
  const s = String(status ?? '');
  const open = s.indexOf('(');
  const head = (open >= 0 ? s.slice(0, open) : s).trim();
  const label = has(LEDGER_STATUS_LABELS, head) ? LEDGER_STATUS_LABELS[head] : head;
  if (open < 0) return label;
  return `${label} ${s.slice(open).replace(/\d+/g, (d) => formatNumber(Number(d)))}`;
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const cell = (v: unknown) => (isNum(v) ? formatNumber(v) : '—');

type Figures = {
  sales: number;
  purchases: number;
  received: number;
  paid: number;
  receivable: number;
  payable: number;
  installments: number;
};

function headFigures(input: ReportInput, compact: boolean): Figures {
  const s = input.summary;
  const totals = ledgerTotals(input.transactions);
  const salesFromRows = input.transactions
    .filter((r) => r.source === 'document')
    .filter((r) => {
      if (compact) return !r.document_type || r.document_type === 'sale' || r.document_type === 'return_purchase';
      return r.document_type === 'sale';
    })
    .reduce((sum, r) => sum + (isNum(r.amount) ? r.amount : 0), 0);
  return {
    sales: isNum(s?.total_sales) ? s.total_sales : salesFromRows,
    purchases: s?.total_purchases ?? 0,
    received: s?.total_received ?? 0,
    paid: s?.total_paid ?? 0,
    receivable: isNum(s?.total_receivable) ? s.total_receivable : Math.max(0, totals.net),
    payable: isNum(s?.total_payable) ? s.total_payable : totals.net < 0 ? Math.abs(totals.net) : 0,
    installments: s?.installment_debt ?? 0,
  };
}

const badgeText = (net: number) => (net > 0 ? 'طرف‌حساب بدهکار' : net < 0 ? 'طرف‌حساب طلبکار' : 'تسویه');
const badgeClass = (net: number) => (net > 0 ? 'debtor' : net < 0 ? 'creditor' : 'settled');

function page(
  title: string,
  pageTitle: string,
  input: ReportInput,
  marginMm: number,
  body: string,
  count: number,
): string {
  const layout = printLayoutFor(`a4_${input.orientation}`);
  const info = input.contactInfo ? `<div class="info">${escapeHtml(input.contactInfo)}</div>` : '';
  return `<!DOCTYPE html><html lang="fa" dir="rtl" ${printLayoutAttributes(layout)}><head><meta charset="utf-8"><title>${escapeHtml(pageTitle)}</title>
<style>
@page { size: A4 ${input.orientation}; margin: ${marginMm}mm; }
body { font-family: ${printFontStack}; font-size: 12px; color: #222; margin: 0; direction: rtl; }
@media print { body { padding: 4mm 5mm; } tr { page-break-inside: avoid; break-inside: avoid; } .head, .boxes, h2 { page-break-after: avoid; break-after: avoid; } }
.head { display: flex; justify-content: space-between; align-items: baseline; border-bottom: 2px solid #1677ff; padding-bottom: 6px; margin-bottom: 8px; }
h1 { color: #1677ff; font-size: 18px; margin: 0; } h1 .name { color: #222; margin-inline-start: 10px; }
h2 { color: #1677ff; font-size: 14px; margin: 14px 0 6px; }
.info { color: #555; margin-bottom: 8px; }
.boxes { display: flex; gap: 8px; margin: 8px 0 12px; }
.box { flex: 1; border: 1px solid #d6e4ff; border-radius: 6px; padding: 6px 8px; background: #f5f9ff; }
.box .k { color: #555; font-size: 11px; } .box .v { font-weight: bold; font-size: 14px; } .box .s { color: #777; font-size: 11px; }
.badge { display: inline-block; border-radius: 4px; padding: 1px 6px; font-size: 11px; color: #fff; }
.badge.debtor { background: #c41d7f; } .badge.creditor { background: #389e0d; } .badge.settled { background: #888; }
table { width: 100%; border-collapse: collapse; } th { background: #1677ff; color: #fff; padding: 4px; font-weight: normal; }
td { border-bottom: 1px solid #e8e8e8; padding: 3px 4px; } td.n { text-align: left; direction: ltr; white-space: nowrap; }
tr.doc td:first-child { border-right: 3px solid #1677ff; }
.d { color: #c41d7f; } .d.inst { color: #722ed1; } .d.neutral { color: #d48806; } .c { color: #389e0d; }
.bal.pos { color: #c41d7f; } .bal.neg { color: #389e0d; } .bal.zero { color: #555; }
tfoot td { font-weight: bold; border-top: 2px solid #1677ff; }
.foot { display: flex; justify-content: space-between; color: #777; margin-top: 10px; font-size: 11px; }
</style></head><body>
<div class="head"><h1>${escapeHtml(title)}<span class="name">${escapeHtml(input.contactName || '—')}</span></h1><div>تاریخ گزارش: ${todayJalali()}</div></div>
${info}${body}
<div class="foot"><span>تعداد تراکنش‌ها: ${formatNumber(count)}</span><span>تاریخ چاپ: ${escapeHtml(formatDateTime(new Date()))}</span></div>
</body></html>`;
}

function boxes(f: Figures, net: number, currency: string, receivedOnly: boolean): string {
  const money = (v: number) => `${cell(v)} ${escapeHtml(currency)}`;
  const box = (k: string, v: string, s = '') =>
    `<div class="box"><div class="k">${k}</div><div class="v">${v}</div>${s ? `<div class="s">${s}</div>` : ''}</div>`;
  const debtLabel = f.receivable > 0 ? 'بدهی طرف حساب' : f.payable > 0 ? 'طلب طرف حساب' : 'مانده بدهی';
  const debtValue = f.receivable > 0 ? f.receivable : f.payable;
  return `<div class="boxes">${[
    box('جمع فروش', money(f.sales)),
    box('جمع خرید', money(f.purchases)),
    receivedOnly
      ? box('دریافتی از طرف‌حساب', money(f.received))
      : box('دریافتی / پرداختی', money(f.received), f.paid > 0 ? `پرداختی: ${money(f.paid)}` : ''),
    box(debtLabel, money(debtValue), !receivedOnly && f.installments > 0 ? `اقساط: ${money(f.installments)}` : ''),
    box('تراز نهایی', money(Math.abs(net)), `<span class="badge ${badgeClass(net)}">${badgeText(net)}</span>`),
  ].join('')}</div>`;
}

function dateOf(r: LedgerRow) {
  return toJalali(r.cheque_due_date || r.transaction_date) || '—';
}
function debitClass(r: LedgerRow) {
  return r.source === 'installment' ? 'd inst' : r.flow === 'neutral' ? 'd neutral' : 'd';
}
function balanceCell(b: number, suffix = false) {
  const cls = b > 0 ? 'pos' : b < 0 ? 'neg' : 'zero';
  const text = suffix ? `${cell(Math.abs(b))}${b > 0 ? ' بد' : b < 0 ? ' بس' : ''}` : cell(b);
  return `<td class="n bal ${cls}">${text}</td>`;
}
const head = (cols: [string, number][]) =>
  `<thead><tr>${cols.map(([t, w]) => `<th style="width:${w}%">${escapeHtml(t)}</th>`).join('')}</tr></thead>`;
const moneyCols = (currency: string) => [`بدهکار (${currency})`, `بستانکار (${currency})`, `مانده (${currency})`];

export function buildLedgerFullReport(input: ReportInput): string {
  const currency = input.currencyLabel || DEFAULT_CURRENCY_LABEL;
  const rows = withRunningBalance(input.transactions);
  const t = ledgerTotals(rows);
  const f = headFigures(input, false);
  const [d, c, b] = moneyCols(currency);
  const body =
    rows.length === 0
      ? `<tr><td colspan="8" style="text-align:center">تراکنشی ثبت نشده</td></tr>`
      : rows
          .map((r, i) => {
            let title = mixedTextHtml(r.title ?? '');
            if (r.payment_method)
              title += ` (${escapeHtml(has(REPORT_METHODS, r.payment_method) ? REPORT_METHODS[r.payment_method] : r.payment_method)})`;
            if (r.cheque_number)
              title += ` | چک ${mixedTextHtml(r.cheque_number)}${r.cheque_bank_name ? ` — ${escapeHtml(r.cheque_bank_name)}` : ''}`;
            const debit =
              r.flow === 'debit' || r.flow === 'neutral' || r.source === 'installment' ? cell(displayAmount(r)) : '—';
            const credit = r.source === 'installment' ? 'سررسید' : r.flow === 'credit' ? cell(displayAmount(r)) : '—';
            return `<tr class="${r.source === 'document' ? 'doc' : ''}"><td>${formatNumber(i + 1)}</td><td>${dateOf(r)}</td><td>${escapeHtml(ledgerSourceLabel(r))}</td><td>${title}</td><td class="n ${debitClass(r)}">${debit}</td><td class="n c">${credit}</td>${balanceCell(r._balance)}<td>${escapeHtml(formatLedgerStatus(r.status))}</td></tr>`;
          })
          .join('');
  const money = (v: number) => `${cell(v)} ${escapeHtml(currency)}`;
  const table = `<table>${head([
    ['ردیف', 4],
    ['تاریخ', 10],
    ['نوع', 11],
    ['شرح', 28],
    [d, 12],
    [c, 12],
    [b, 13],
    ['وضعیت', 10],
  ])}<tbody>${body}</tbody>
<tfoot><tr><td colspan="4">جمع کل</td><td class="n">${money(t.debit)}</td><td class="n">${money(t.credit)}</td><td class="n">${money(t.net)}</td><td>${badgeText(t.net)}</td></tr></tfoot></table>`;
  const title = 'گزارش حساب طرف‌حساب';
  return page(
    title,
    `${title}: ${input.contactName}`,
    input,
    REPORT_KINDS.full.marginMm,
    boxes(f, t.net, currency, false) + table,
    rows.length,
  );
}

function compactTitle(r: LedgerRow): string {
  const words: Record<string, string> = {
    sale: 'فروش',
    purchase: 'خرید',
    return_sale: 'برگشت فروش',
    return_purchase: 'برگشت خرید',
  };
  let main: string;
  switch (r.source) {
    case 'document':
      main = `${words[documentKind(r.document_type)]} ${r.invoice_number || `#${r.document_id}`}`;
      break;
    case 'manual':
      main = r.is_payment_excess
        ? `مازاد پرداخت #${r.manual_payment_id}`
        : `${r.manual_payment_type === 'pay_to_customer' ? 'پرداخت' : 'دریافت'} #${r.manual_payment_id}`;
      break;
    case 'manual_debt':
      main = `سند #${r.manual_debt_id}`;
      break;
    case 'cheque_received':
      main = `چک دریافتی${r.cheque_number ? ` #${r.cheque_number}` : ''}`;
      break;
    case 'cheque_issued':
      main = `چک پرداختی${r.cheque_number ? ` #${r.cheque_number}` : ''}`;
      break;
    default:
      main = ledgerSourceLabel(r);
  }
  return `<b>${mixedTextHtml(main)}</b>${r.title ? ` — ${mixedTextHtml(r.title)}` : ''}`;
}

/** The statement rows a compact report lists: no payments of listed invoices, nothing cancelled. */
export function compactRows(rows: readonly BalancedRow[]): BalancedRow[] {
  const documents = new Set(rows.filter((r) => r.source === 'document').map((r) => r.document_id));
  return rows.filter((r) => {
    if (r.source === 'document_payment' && documents.has(r.document_id)) return false;
    return !String(r.status ?? '')
      .toLowerCase()
      .includes('cancelled');
  });
}

export function buildLedgerCompactReport(input: ReportInput): string {
  const currency = input.currencyLabel || DEFAULT_CURRENCY_LABEL;
  const all = withRunningBalance(input.transactions);
  const t = ledgerTotals(all);
  const listed = compactRows(all);
  const f = headFigures(input, true);
  const [d, c, b] = moneyCols(currency);
  const body =
    listed.length === 0
      ? `<tr><td colspan="6" style="text-align:center">تراکنشی ثبت نشده</td></tr>`
      : listed
          .map((r, i) => {
            const debit =
              r.flow === 'debit' || r.flow === 'neutral' || r.source === 'installment' ? cell(displayAmount(r)) : '—';
            const credit = r.source === 'installment' ? 'سررسید' : r.flow === 'credit' ? cell(displayAmount(r)) : '—';
            return `<tr class="${r.source === 'document' ? 'doc' : ''}"><td>${formatNumber(i + 1)}</td><td>${dateOf(r)}</td><td>${compactTitle(r)}</td><td class="n ${debitClass(r)}">${debit}</td><td class="n c">${credit}</td>${balanceCell(r._balance, true)}</tr>`;
          })
          .join('');
  const money = (v: number) => `${cell(v)} ${escapeHtml(currency)}`;
  const table = `<table>${head([
    ['ردیف', 5],
    ['تاریخ', 12],
    ['شرح', 43],
    [d, 13],
    [c, 13],
    [b, 14],
  ])}<tbody>${body}</tbody>
<tfoot><tr><td colspan="3">جمع کل</td><td class="n">${money(t.debit)}</td><td class="n">${money(t.credit)}</td><td class="n">${money(t.net)} — ${badgeText(t.net)}</td></tr></tfoot></table>`;
  const title = 'گزارش نیمهخلاصه حساب طرف‌حساب';
  return page(
    title,
    `${title}: ${input.contactName}`,
    input,
    REPORT_KINDS.compact.marginMm,
    boxes(f, t.net, currency, false) + table,
    listed.length,
  );
}

export type MonthSummary = {
  key: string;
  label: string;
  count: number;
  debit: number;
  credit: number;
  balance: number;
};
export type SourceSummary = { label: string; count: number; debit: number; credit: number };

export function monthlySummary(rows: readonly BalancedRow[]): MonthSummary[] {
  const months = new Map<string, MonthSummary>();
  for (const r of rows) {
    const key = toJalali(r.transaction_date, 'jYYYY/jMM');
    if (!key) continue;
    let m = months.get(key);
    if (!m) {
      m = { key, label: toJalali(r.transaction_date, 'jMMMM jYYYY'), count: 0, debit: 0, credit: 0, balance: 0 };
      months.set(key, m);
    }
    m.count += 1;
    m.balance = r._balance;
    if (r.source === 'installment') continue;
    if (r.flow === 'debit') m.debit += r._ledgerAmount;
    else if (r.flow === 'credit') m.credit += r._ledgerAmount;
  }
  return [...months.values()].sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
}

export function sourceSummary(rows: readonly BalancedRow[]): SourceSummary[] {
  const bySource = new Map<string, SourceSummary>();
  for (const r of rows) {
    const label = ledgerSourceLabel(r);
    const s = bySource.get(label) ?? { label, count: 0, debit: 0, credit: 0 };
    s.count += 1;
    if (r.source !== 'installment') {
      if (r.flow === 'debit') s.debit += r._ledgerAmount;
      else if (r.flow === 'credit') s.credit += r._ledgerAmount;
    }
    bySource.set(label, s);
  }
  return [...bySource.values()].sort((a, b) => b.count - a.count);
}

export function buildLedgerSummaryReport(input: ReportInput): string {
  const currency = input.currencyLabel || DEFAULT_CURRENCY_LABEL;
  const rows = withRunningBalance(input.transactions);
  const t = ledgerTotals(rows);
  const f = headFigures(input, false);
  const zeroDash = (v: number) => (v === 0 ? '—' : cell(v));
  const empty = (cols: number) => `<tr><td colspan="${cols}" style="text-align:center">تراکنشی ثبت نشده</td></tr>`;
  const months = monthlySummary(rows);
  const money = (v: number) => `${cell(v)} ${escapeHtml(currency)}`;
  const monthTable = `<h2>خلاصه ماهانه</h2><table>${head([
    ['ماه', 24],
    ['تعداد تراکنش', 14],
    [`بدهکار (${currency})`, 20],
    [`بستانکار (${currency})`, 20],
    [`مانده پایان ماه (${currency})`, 22],
  ])}<tbody>${
    months.length === 0
      ? empty(5)
      : months
          .map(
            (m) =>
              `<tr><td>${escapeHtml(m.label)}</td><td>${formatNumber(m.count)}</td><td class="n d">${zeroDash(m.debit)}</td><td class="n c">${zeroDash(m.credit)}</td>${balanceCell(m.balance)}</tr>`,
          )
          .join('')
  }</tbody><tfoot><tr><td colspan="2">جمع کل</td><td class="n">${money(t.debit)}</td><td class="n">${money(t.credit)}</td><td class="n">${money(t.net)}</td></tr></tfoot></table>`;
  const sources = sourceSummary(rows);
  const sourceTable = `<h2>خلاصه بر اساس نوع تراکنش</h2><table>${head([
    ['نوع تراکنش', 40],
    ['تعداد', 20],
    [`بدهکار (${currency})`, 20],
    [`بستانکار (${currency})`, 20],
  ])}<tbody>${
    sources.length === 0
      ? empty(4)
      : sources
          .map(
            (s) =>
              `<tr><td>${escapeHtml(s.label)}</td><td>${formatNumber(s.count)}</td><td class="n d">${zeroDash(s.debit)}</td><td class="n c">${zeroDash(s.credit)}</td></tr>`,
          )
          .join('')
  }</tbody></table>`;
  const title = 'گزارش خلاصه حساب طرف‌حساب';
  return page(
    title,
    `${title}: ${input.contactName}`,
    input,
    REPORT_KINDS.summary.marginMm,
    boxes(f, t.net, currency, true) + monthTable + sourceTable,
    rows.length,
  );
}

export const REPORT_BUILDERS: Record<ReportKind, (input: ReportInput) => string> = {
  full: buildLedgerFullReport,
  compact: buildLedgerCompactReport,
  summary: buildLedgerSummaryReport,
};

const latinThousands = (v: number) => new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 }).format(v);

/** The workbook of the rows the page shows, with the balance of the whole statement in its title. */
export function statementSheet(
  rows: readonly BalancedRow[],
  contactName: string,
  summary: ContactBalance | null | undefined,
  currencyLabel?: string,
): SheetDefinition {
  const currency = currencyLabel || DEFAULT_CURRENCY_LABEL;
  const net = summary?.net_balance ?? 0;
  const title =
    net > 0
      ? `مانده حساب ${contactName}: ${latinThousands(Math.abs(net))} ${currency} بدهکار (طرف‌حساب به شما بدهکار است)`
      : net < 0
        ? `مانده حساب ${contactName}: ${latinThousands(Math.abs(net))} ${currency} بستانکار (شما به طرف‌حساب بدهکارید)`
        : `مانده حساب ${contactName}: تسویه`;
  const data = rows.map((r, i) => {
    const amount = displayAmount(r);
    const status = String(r.status ?? '');
    return {
      rowNumber: i + 1,
      date: toJalali(r.cheque_due_date || r.transaction_date),
      type: ledgerSourceLabel(r),
      title: r.title ?? '',
      debit: r.flow === 'debit' ? amount : null,
      credit: r.flow === 'credit' ? amount : null,
      balance: r._balance,
      status: has(GENERAL_STATUSES, status) ? GENERAL_STATUSES[status] : status,
    };
  });
  return {
    name: 'ریز حساب',
    title,
    titleTone: net > 0 ? 'danger' : net < 0 ? 'success' : 'info',
    columns: [
      { header: 'ردیف', key: 'rowNumber', type: 'int' },
      { header: 'تاریخ', key: 'date', type: 'date' },
      { header: 'نوع تراکنش', key: 'type' },
      { header: 'شرح', key: 'title', wrap: true },
      { header: `بدهکار (${currency})`, key: 'debit', type: 'money' },
      { header: `بستانکار (${currency})`, key: 'credit', type: 'money' },
      { header: `مانده (${currency})`, key: 'balance', type: 'money' },
      { header: 'وضعیت', key: 'status', align: 'center' },
    ],
    rows: data,
    totals: {
      title: 'جمع',
      debit: data.reduce((s, r) => s + (r.debit ?? 0), 0),
      credit: data.reduce((s, r) => s + (r.credit ?? 0), 0),
      balance: rows.length ? rows[rows.length - 1]._balance : 0,
    },
  };
}
