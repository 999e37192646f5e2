// The whole data set as one workbook: an index sheet linking every sheet, an
// information sheet, a sheet per exported table with Persian headers and
// value labels, the contacts' balances and the accounting health findings.
// The settings page and the dashboard save its bytes:
//
//   const { bytes, sheetCount, rowCount } = await buildFullExport({ groups, onProgress });
import { toJalali, toJalaliFromUtc, UTC_STAMP_COLUMNS } from '../../formatting/dates';
import { contactTypeLabel } from '../../formatting/labels';
import {
  buildStyledWorkbook,
  sheetLink,
  uniqueSheetNames,
  type ColumnType,
  type SheetColumn,
  type SheetDefinition,
} from '../../output/excelStyle';
import { exportAllData, type DataExport, type HealthReport } from '../../services/reports';
import {
  COLUMN_HEADERS,
  EXPORT_GROUPS,
  HEALTH_SHEET_NAME,
  SECTION_TITLES,
  SECTION_VALUE_LABELS,
  VALUE_LABELS,
} from './exportTables';

export { EXPORT_GROUPS } from './exportTables';

export const NO_GROUP_TEXT = 'حداقل یک گروه را انتخاب کنید';
export const INDEX_SHEET_NAME = 'فهرست';
export const INFO_SHEET_NAME = 'مشخصات خروجی';
const BACK_LABEL = '⬅ بازگشت به فهرست';
const LEFT_OUT_TEXT = 'گذرواژه‌ها، توکن‌ها، کدهای بازیابی و تنظیمات مربوط به اطلاعات ورود در این خروجی نیامده‌اند.';

export type ExportColumnType = 'text' | 'integer' | 'decimal' | 'money' | 'date';
type Section = DataExport['sections'][number];
type RawRow = Record<string, unknown>;

const ALWAYS_TEXT = new Set([
  'national_id',
  'payee_national_id',
  'customer_code',
  'serial_number',
  'economic_number',
  'registration_number',
  'postal_code',
  'phone',
  'phone_fax',
  'contact_phone',
  'supplier_phone',
  'customer_phone',
  'payee_phone',
  'iban',
  'sheba_number',
  'card_number',
  'remote_id',
]);
const DECIMAL_WORDS = ['quantity', 'stock', 'rate', 'percent', 'weight', 'reorder_point'];
const MONEY_WORDS = [
  'amount',
  'price',
  'total',
  'balance',
  'subtotal',
  'payable',
  'payment',
  'cost',
  'profit',
  'value',
  'debt',
  'fee',
];
const LEADING_COLUMNS = [
  'id',
  'code',
  'invoice_number',
  'name',
  'contact_name',
  'product_code',
  'product_name',
  'account_name',
  'date',
];

export function isYesNoColumn(name: string): boolean {
  return name.startsWith('is_') || name.startsWith('has_') || name.endsWith('_enabled') || name.includes('moves_money');
}

/** The kind of a column by its name; codes and phone numbers stay text so that no leading zero is lost. */
export function columnType(name: string): ExportColumnType {
  if (ALWAYS_TEXT.has(name)) return 'text';
  if (name === 'installment_number' || name === 'number_of_installments') return 'integer';
  if (name.endsWith('_number')) return 'text';
  if (name === 'date' || name.endsWith('_date') || name.endsWith('_at')) return 'date';
  if (isYesNoColumn(name)) return 'text';
  if (DECIMAL_WORDS.some((w) => name.includes(w))) return 'decimal';
  if (
    name === 'id' ||
    name.endsWith('_id') ||
    name.endsWith('count') ||
    name.includes('precision') ||
    name.includes('period')
  )
    return 'integer';
  if (MONEY_WORDS.some((w) => name.includes(w))) return 'money';
  return 'text';
}

const isEmpty = (v: unknown) => v === null || v === undefined || v === '';

function asFiniteNumber(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v.trim());
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** The column's type in this section: a numeric column holding anything but numbers is written as text. */
export function sectionColumnType(name: string, rows: readonly RawRow[]): ExportColumnType {
  const type = columnType(name);
  if (type !== 'integer' && type !== 'decimal' && type !== 'money') return type;
  const numeric = rows.every((row) => isEmpty(row[name]) || asFiniteNumber(row[name]) !== null);
  return numeric ? type : 'text';
}

function asText(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'object') return JSON.stringify(v);
  return String(v);
}

/** A cell of a section sheet from its raw value; null for an empty cell. */
export function formatExportCell(section: string, column: string, raw: unknown, type: ExportColumnType): unknown {
  if (isEmpty(raw)) return null;
  if (type === 'date') {
    const pattern = asText(raw).length > 10 ? 'jYYYY/jMM/jDD HH:mm' : 'jYYYY/jMM/jDD';
    // The database's own stamps are UTC; every other time was written local.
    const text = UTC_STAMP_COLUMNS.has(column) ? toJalaliFromUtc(raw, pattern) : toJalali(raw, pattern);
    return text || null;
  }
  if (isYesNoColumn(column)) return raw === 1 || raw === true || raw === 'true' || raw === '1' ? 'بله' : 'خیر';
  if (type === 'integer' || type === 'decimal' || type === 'money') return asFiniteNumber(raw);
  const label = SECTION_VALUE_LABELS[section]?.[column] ?? VALUE_LABELS[column];
  if (label) {
    const text = label(raw);
    if (text) return text;
  }
  return asText(raw);
}

/** Columns in the order a reader looks for them: the identifying ones first. */
export function orderedColumns(columns: readonly string[]): string[] {
  const leading = LEADING_COLUMNS.filter((c) => columns.includes(c));
  return [...leading, ...columns.filter((c) => !leading.includes(c))];
}

const SHEET_TYPES: Record<ExportColumnType, ColumnType | undefined> = {
  text: undefined,
  integer: 'int',
  decimal: 'decimal',
  money: 'money',
  date: 'date',
};

const grouped = (n: number) => n.toLocaleString('en-US');

type DataSheet = SheetDefinition & { group: string; rowCount: number };

// An id column whose record the export also names: the sheet shows the name
// under the id's place (the first name found, for a user the full name, else
// the username), and leaves the id and the name columns out.
const NAMED_IDS: Readonly<Record<string, { names: readonly string[]; header: string }>> = {
  created_by: { names: ['created_by_name', 'created_by_username'], header: 'ثبت‌کننده' },
  category_id: { names: ['category_name'], header: 'دسته' },
};

/** The section's rows with each named id replaced by its name, and the columns left after. */
function withNamedIds(given: readonly string[], rows: readonly RawRow[]) {
  const named = Object.entries(NAMED_IDS).filter(
    ([id, { names }]) => given.includes(id) && names.some((n) => given.includes(n)),
  );
  if (named.length === 0) return { columns: given, rows, headers: {} as Record<string, string> };
  const dropped = new Set(named.flatMap(([, { names }]) => names));
  const headers = Object.fromEntries(named.map(([id, { header }]) => [id, header]));
  return {
    columns: given.filter((c) => !dropped.has(c)),
    headers,
    rows: rows.map((row) => {
      const out = { ...row };
      for (const [id, { names }] of named) {
        const name = names.map((n) => row[n]).find((v) => !isEmpty(v));
        // a record that is gone keeps its number, so the row still says who it was
        out[id] = name ?? (isEmpty(row[id]) ? null : `#${asText(row[id])}`);
      }
      return out;
    }),
  };
}

export function buildSectionSheet(section: Section): SheetDefinition {
  const named = withNamedIds(section.columns ?? [], (section.rows ?? []) as RawRow[]);
  const rows = named.rows;
  const name = SECTION_TITLES[section.key] ?? section.key;
  const columns = orderedColumns(named.columns);
  const types = columns.map((c) => sectionColumnType(c, rows));
  const sheetColumns: SheetColumn[] = columns.map((c, i) => ({
    header: named.headers[c] ?? COLUMN_HEADERS[c] ?? c,
    key: c,
    type: SHEET_TYPES[types[i]],
    wrap: c === 'description',
  }));
  return {
    name,
    title: `${name} — ${grouped(rows.length)} ردیف`,
    titleTone: 'info',
    columns: sheetColumns,
    rows: rows.map((row) => {
      const out: RawRow = {};
      columns.forEach((c, i) => {
        out[c] = formatExportCell(section.key, c, row[c], types[i]);
      });
      return out;
    }),
    emptyText: section.error ?? (section.skipped ? 'این جدول در نسخه فعلی دیتابیس وجود ندارد' : 'رکوردی ثبت نشده است'),
  };
}

const num = (v: unknown) => asFiniteNumber(v) ?? 0;
const BALANCE_SUMS = [
  'document_count',
  'purchase_total',
  'debt_total',
  'installment_debt_total',
  'manual_receipt_total',
  'manual_payment_total',
] as const;

export function buildBalancesSheet(section: Section): SheetDefinition {
  const rows = ((section.rows ?? []) as RawRow[])
    .map((r) => {
      const net = num(r.net_balance);
      const out: RawRow = {
        contact: isEmpty(r.contact_name) ? '' : asText(r.contact_name),
        type: isEmpty(r.type) ? '' : contactTypeLabel(r.type) || asText(r.type),
        phone: isEmpty(r.phone) ? '' : asText(r.phone),
        debtor: net > 0 ? net : null,
        creditor: net < 0 ? Math.abs(net) : null,
        state: net > 0 ? 'بدهکار' : net < 0 ? 'بستانکار' : 'تسویه',
        cheque:
          r.has_cheque === 1 || r.has_cheque === true || r.has_cheque === '1' || r.has_cheque === 'true'
            ? 'بله'
            : 'خیر',
        net,
      };
      for (const k of BALANCE_SUMS) out[k] = num(r[k]);
      return out;
    })
    .sort((a, b) => (b.net as number) - (a.net as number));
  const debtors = rows.reduce((s, r) => s + ((r.debtor as number | null) ?? 0), 0);
  const creditors = rows.reduce((s, r) => s + ((r.creditor as number | null) ?? 0), 0);
  const totals: RawRow | null = rows.length
    ? {
        contact: 'جمع',
        debtor: debtors,
        creditor: creditors,
        state: debtors > creditors ? 'خالص بدهکار' : debtors < creditors ? 'خالص بستانکار' : 'تراز',
        ...Object.fromEntries(BALANCE_SUMS.map((k) => [k, rows.reduce((s, r) => s + (r[k] as number), 0)])),
      }
    : null;
  return {
    name: SECTION_TITLES.contact_balances,
    title: rows.length
      ? `طلبکار و بدهکار — جمع بدهکاران ${grouped(debtors)}، جمع بستانکاران ${grouped(creditors)}`
      : 'طلبکار و بدهکار — طرف‌حسابی با گردش وجود ندارد',
    titleTone: debtors > creditors ? 'success' : debtors < creditors ? 'danger' : 'info',
    columns: [
      { header: 'طرف حساب', key: 'contact' },
      { header: 'نوع', key: 'type', align: 'center' },
      { header: 'تلفن', key: 'phone', align: 'left' },
      { header: 'بدهکار', key: 'debtor', type: 'money' },
      { header: 'بستانکار', key: 'creditor', type: 'money' },
      { header: 'وضعیت', key: 'state', align: 'center' },
      { header: 'تعداد فاکتور', key: 'document_count', type: 'int' },
      { header: 'جمع خرید', key: 'purchase_total', type: 'money' },
      { header: 'بدهی فاکتورها', key: 'debt_total', type: 'money' },
      { header: 'بدهی اقساط', key: 'installment_debt_total', type: 'money' },
      { header: 'جمع دریافت‌ها', key: 'manual_receipt_total', type: 'money' },
      { header: 'جمع پرداخت‌ها', key: 'manual_payment_total', type: 'money' },
      { header: 'چک دارد', key: 'cheque', align: 'center' },
    ],
    rows,
    totals,
    // Balances whose sums left the range come with the text that says so.
    emptyText: section.error ?? 'طرف‌حسابی با گردش مالی وجود ندارد',
  };
}

const SEVERITY_LABELS: Record<string, string> = { error: 'خطا', warning: 'هشدار', info: 'اطلاع' };

export function buildHealthSheet(health: HealthReport): SheetDefinition {
  const rows: RawRow[] = [];
  for (const check of health.checks ?? []) {
    if (!(check.count > 0)) continue;
    const base = {
      severity: SEVERITY_LABELS[check.severity] ?? check.severity ?? '',
      group: check.group ?? '',
      title: check.title ?? '',
      count: check.count,
      hint: check.hint ?? '',
    };
    const items = check.items ?? [];
    if (items.length === 0) rows.push({ ...base, item: '', detail: '' });
    for (const item of items) rows.push({ ...base, item: item.label ?? '', detail: item.detail ?? '' });
    if (check.count > items.length)
      rows.push({ ...base, item: `… و ${check.count - items.length} مورد دیگر`, detail: '' });
  }
  return {
    name: HEALTH_SHEET_NAME,
    title: rows.length
      ? `مغایرت‌گیری — ${health.errors} خطا و ${health.warnings} هشدار`
      : 'مغایرت‌گیری — موردی یافت نشد',
    titleTone: health.errors > 0 ? 'danger' : health.warnings > 0 ? 'neutral' : 'success',
    columns: [
      { header: 'شدت', key: 'severity', align: 'center' },
      { header: 'گروه', key: 'group' },
      { header: 'بررسی', key: 'title', wrap: true },
      { header: 'تعداد', key: 'count', type: 'int' },
      { header: 'مورد', key: 'item', wrap: true },
      { header: 'جزئیات', key: 'detail', wrap: true },
      { header: 'توضیح', key: 'hint', wrap: true },
    ],
    rows,
    emptyText: 'هیچ مغایرتی پیدا نشد',
  };
}

function isHealthReport(value: unknown): value is HealthReport {
  return typeof value === 'object' && value !== null && Array.isArray((value as HealthReport).checks);
}

export type FullExport = { bytes: Uint8Array; sheetCount: number; rowCount: number };

/** The sheets of the export, in file order; the workbook bytes are built from them. */
export function fullExportSheets(
  reply: DataExport,
  groups: readonly { key: string; label: string; sections: readonly string[] }[],
) {
  const groupOf = new Map<string, string>();
  for (const g of groups) for (const s of g.sections) groupOf.set(s, g.label);
  const data: DataSheet[] = [];
  for (const section of reply.sections ?? []) {
    const sheet = section.key === 'contact_balances' ? buildBalancesSheet(section) : buildSectionSheet(section);
    data.push({ ...sheet, group: groupOf.get(section.key) ?? '', rowCount: sheet.rows.length });
  }
  if (groupOf.has('health') && isHealthReport(reply.health)) {
    const sheet = buildHealthSheet(reply.health);
    data.push({ ...sheet, group: groupOf.get('health') ?? '', rowCount: sheet.rows.length });
  }
  const generated = toJalali(reply.generated_at, 'jYYYY/jMM/jDD HH:mm') || String(reply.generated_at ?? '');
  const info: SheetDefinition = {
    name: INFO_SHEET_NAME,
    title: 'مشخصات این خروجی',
    titleTone: 'neutral',
    autofilter: false,
    columns: [
      { header: 'عنوان', key: 'title' },
      { header: 'مقدار', key: 'value' },
    ],
    rows: [
      { title: 'تاریخ تهیه', value: generated },
      { title: 'نسخه برنامه', value: String(reply.app_version ?? '') },
      { title: 'نسخه ساختار دیتابیس', value: String(reply.schema_version ?? '') },
      { title: 'گروه‌های انتخاب‌شده', value: groups.map((g) => g.label).join('، ') },
      { title: 'محتوای حذف‌شده', value: LEFT_OUT_TEXT },
    ],
  };
  const names = uniqueSheetNames([{ name: INDEX_SHEET_NAME }, info, ...data]);
  const [indexName, infoName] = names;
  const dataNames = names.slice(2);
  const backLink = {
    label: BACK_LABEL,
    target: sheetLink(indexName, 'A1'),
    tooltip: `بازگشت به شیت «${indexName}»`,
  };
  const indexRows = data.map((sheet, i) => ({
    n: i + 1,
    sheet: dataNames[i],
    group: sheet.group,
    count: sheet.rowCount,
  }));
  const index: SheetDefinition = {
    name: indexName,
    title: 'فهرست شیت‌های این فایل — روی نام هر شیت کلیک کنید',
    titleTone: 'info',
    autofilter: false,
    columns: [
      { header: 'ردیف', key: 'n', type: 'int' },
      {
        header: 'شیت',
        key: 'sheet',
        link: (row) => sheetLink(String((row as RawRow).sheet), 'A2'),
      },
      { header: 'گروه', key: 'group' },
      { header: 'تعداد ردیف', key: 'count', type: 'int' },
    ],
    rows: indexRows,
    totals: indexRows.length ? { sheet: 'جمع', count: data.reduce((s, d) => s + d.rowCount, 0) } : null,
    emptyText: 'شیتی انتخاب نشده است',
  };
  const sheets: SheetDefinition[] = [
    index,
    { ...info, name: infoName, backLink },
    ...data.map(({ group: _g, rowCount: _r, ...sheet }, i) => ({ ...sheet, name: dataNames[i], backLink })),
  ];
  return { sheets, rowCount: data.reduce((s, d) => s + d.rowCount, 0) };
}

/** The chosen groups in the list's order; null asks for all of them. */
export function chosenGroups(groups: readonly string[] | null | undefined) {
  return groups == null ? [...EXPORT_GROUPS] : EXPORT_GROUPS.filter((g) => groups.includes(g.key));
}

export async function buildFullExport({
  groups,
  onProgress,
}: {
  groups?: readonly string[] | null;
  onProgress?: (text: string) => void;
}): Promise<FullExport> {
  const chosen = chosenGroups(groups);
  if (chosen.length === 0) throw new Error(NO_GROUP_TEXT);
  onProgress?.('در حال خواندن اطلاعات از دیتابیس…');
  const reply = await exportAllData(chosen.flatMap((g) => g.sections));
  onProgress?.('در حال ساخت شیت‌ها…');
  const { sheets, rowCount } = fullExportSheets(reply, chosen);
  onProgress?.('در حال نوشتن فایل اکسل…');
  const bytes = await buildStyledWorkbook(sheets);
  return { bytes, sheetCount: sheets.length, rowCount };
}
