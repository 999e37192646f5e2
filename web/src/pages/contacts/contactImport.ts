// Reading contacts out of a workbook a user prepared by hand: the sheet and
// its title row are found by matching Persian column titles, and the rows
// become one bulk import where a contact already held (same phone, else same
// name) is updated instead of added twice.
import type { BulkContactItem, Contact } from '../../services/contacts';
import { formatNumber } from '../../formatting/numberFormat';
import { readWorkbookGrids, toBytes, WORKBOOK_UNREADABLE, type Cell } from '../../output/workbookRead';
import { normalizeCellText } from '../../output/workbookRead';
import { contactDedupeKey, mergeTags, normalizeTags, parseTagText } from '../../widgets/contacts/contactTags';

export type ImportField =
  | 'name'
  | 'phone_fax'
  | 'tags'
  | 'economic_number'
  | 'national_id'
  | 'province'
  | 'city'
  | 'address_detail'
  | 'postal_code'
  | 'registration_number'
  | 'notes';
type TextField = Exclude<ImportField, 'tags'>;

export const CONTACT_HEADER_ALIASES: ReadonlyArray<[ImportField, readonly string[]]> = [
  ['name', ['نام', 'نام شخص', 'نام مشتری', 'نام و نام خانوادگی']],
  ['phone_fax', ['تلفن', 'شماره تلفن', 'موبایل', 'تلفن / نمابر', 'تلفن نمابر', 'phone']],
  ['tags', ['برچسب', 'برچسب‌ها', 'برچسب ها', 'tags', 'گروه', 'گروه‌ها']],
  ['economic_number', ['شماره اقتصادی', 'کد اقتصادی']],
  ['national_id', ['کد ملی', 'شناسه ملی', 'شماره ملی', 'شماره شناسنامه / ملی']],
  ['province', ['استان']],
  ['city', ['شهر', 'شهرستان']],
  ['address_detail', ['نشانی', 'آدرس', 'آدرس کامل']],
  ['postal_code', ['کد پستی']],
  ['registration_number', ['شماره ثبت']],
  ['notes', ['یادداشت', 'یاداشت', 'ملاحظات', 'توضیحات', 'شرح', 'notes', 'note', 'description']],
];

const TEXT_FIELDS: readonly TextField[] = [
  'name',
  'phone_fax',
  'economic_number',
  'national_id',
  'province',
  'city',
  'address_detail',
  'postal_code',
  'registration_number',
  'notes',
];

export const CONTACT_IMPORT_TEXTS = {
  badBytes: 'فرمت بایت فایل نامعتبر است',
  noSheets: 'هیچ برگای در فایل یافت نشد',
  noData: 'هیچ داده‌ای در فایل اکسل یافت نشد',
  expected: 'ستون‌های مورد انتظار: نام، تلفن، برچسب (و سایر فیلدهای اختیاری). ردیف اول باید عنوان ستون‌ها باشد.',
  nameEmpty: 'نام شخص خالی است',
  noRows: 'ردیفی برای ورود یافت نشد',
  readFailed: WORKBOOK_UNREADABLE,
  nothingAdded: 'هیچ شخص جدیدی اضافه نشد',
} as const;

const ALIASES = CONTACT_HEADER_ALIASES.map(([field, aliases]) => ({ field, aliases: aliases.map(normalizeCellText) }));

/**
 * The field a column title names. An exact title wins over a title that only
 * begins or ends with an alias, whichever field comes first: "شهرستان" is the
 * city even though it ends with "استان".
 */
export function matchContactHeader(title: unknown): ImportField | null {
  const t = normalizeCellText(title);
  if (!t) return null;
  for (const { field, aliases } of ALIASES) if (aliases.includes(t)) return field;
  for (const { field, aliases } of ALIASES) if (aliases.some((a) => t.startsWith(a) || t.endsWith(a))) return field;
  return null;
}

export type ImportRow = Record<TextField, string | null> & { tags: string[]; row: number };

const cellText = (v: Cell): string | null => {
  if (v === null || v === undefined) return null;
  const t = (v instanceof Date ? v.toISOString().slice(0, 10) : String(v)).trim();
  return t === '' ? null : t;
};

/** The rows below the header of one sheet's grid; rows with nothing in them are left out. */
export function readContactSheet(grid: Cell[][]): { rows: ImportRow[]; titles: string[] } {
  let headerIndex = 0;
  let best = 0;
  for (let i = 0; i < Math.min(25, grid.length); i += 1) {
    const count = (grid[i] ?? []).filter((c) => matchContactHeader(c) !== null).length;
    if (count > best) {
      best = count;
      headerIndex = i;
    }
  }
  const headerCells = grid[headerIndex] ?? [];
  const fields = headerCells.map((c) => matchContactHeader(c));
  const titles = headerCells.map((c) => normalizeCellText(c)).filter((t) => t !== '');
  const rows: ImportRow[] = [];
  for (let r = headerIndex + 1; r < grid.length; r += 1) {
    const cells = grid[r] ?? [];
    const row = { row: r + 1, tags: [] as string[] } as ImportRow;
    for (const f of TEXT_FIELDS) row[f] = null;
    fields.forEach((field, c) => {
      if (!field) return;
      const text = cellText(cells[c] ?? null);
      if (field === 'tags') row.tags = mergeTags(row.tags, parseTagText(text));
      else if (text !== null) row[field] = text;
    });
    if (row.tags.length > 0 || TEXT_FIELDS.some((f) => row[f] !== null)) rows.push(row);
  }
  return { rows, titles };
}

const validCount = (rows: readonly ImportRow[]) => rows.filter((r) => (r.name ?? '').trim() !== '').length;

/** The rows of the sheet with the most valid rows, or the text that says why there are none. */
export async function readContactWorkbook(input: unknown): Promise<{ rows: ImportRow[]; error: string | null }> {
  const bytes = toBytes(input);
  if (!bytes) return { rows: [], error: CONTACT_IMPORT_TEXTS.badBytes };
  const grids = await readWorkbookGrids(bytes);
  if (!grids) return { rows: [], error: WORKBOOK_UNREADABLE };
  if (grids.length === 0) return { rows: [], error: CONTACT_IMPORT_TEXTS.noSheets };
  let kept: ReturnType<typeof readContactSheet> | null = null;
  for (const grid of grids) {
    const read = readContactSheet(grid);
    if (!kept || validCount(read.rows) > validCount(kept.rows)) kept = read;
  }
  if (!kept || kept.rows.length === 0) return { rows: [], error: CONTACT_IMPORT_TEXTS.noData };
  if (validCount(kept.rows) === 0) {
    const head = kept.titles.length > 0 ? `سرستون‌های خوانده‌شده: «${kept.titles.join('، ')}». ` : '';
    return { rows: [], error: head + CONTACT_IMPORT_TEXTS.expected };
  }
  return { rows: kept.rows, error: null };
}

export type PreparedContact = ImportRow & { name: string };
export type ImportFailure = { row: number; message: string };

export function prepareImportRows(rows: readonly ImportRow[]): {
  prepared: PreparedContact[];
  failures: ImportFailure[];
} {
  const prepared: PreparedContact[] = [];
  const failures: ImportFailure[] = [];
  for (const r of rows) {
    const name = (r.name ?? '').trim();
    if (!name) failures.push({ row: r.row, message: CONTACT_IMPORT_TEXTS.nameEmpty });
    else prepared.push({ ...r, name });
  }
  return { prepared, failures };
}

export type ImportPlan = { items: BulkContactItem[]; duplicates: number };

/**
 * The bulk import items. A row whose contact is already held updates it; a
 * column the file leaves empty keeps what the contact has, so a file of names
 * and phones never erases addresses or ids.
 */
export function planContactImport(
  prepared: readonly PreparedContact[],
  held: readonly Contact[],
  options: { skipDuplicates: boolean; mergeTags: boolean },
): ImportPlan {
  const byKey = new Map<string, Contact>();
  for (const c of held) if (!byKey.has(contactDedupeKey(c))) byKey.set(contactDedupeKey(c), c);
  const seen = new Set<string>();
  const items: BulkContactItem[] = [];
  let duplicates = 0;
  for (const p of prepared) {
    const key = contactDedupeKey(p);
    if (seen.has(key)) {
      duplicates += 1;
      continue;
    }
    seen.add(key);
    const match = byKey.get(key);
    if (match && options.skipDuplicates) {
      duplicates += 1;
      continue;
    }
    if (match) {
      const keep = (f: TextField) => p[f] ?? (match[f] as string | null | undefined) ?? null;
      items.push({
        id: match.id,
        name: p.name,
        economic_number: keep('economic_number'),
        national_id: keep('national_id'),
        province: keep('province'),
        city: keep('city'),
        address_detail: keep('address_detail'),
        postal_code: keep('postal_code'),
        registration_number: keep('registration_number'),
        phone_fax: keep('phone_fax'),
        notes: keep('notes'),
        tags: options.mergeTags ? mergeTags(match.tags, p.tags) : normalizeTags(p.tags),
        set_tags: true,
      });
      continue;
    }
    const tags = normalizeTags(p.tags);
    items.push({
      id: null,
      name: p.name,
      economic_number: p.economic_number,
      national_id: p.national_id,
      province: p.province,
      city: p.city,
      address_detail: p.address_detail,
      postal_code: p.postal_code,
      registration_number: p.registration_number,
      phone_fax: p.phone_fax,
      notes: p.notes,
      tags,
      set_tags: tags.length > 0,
    });
  }
  return { items, duplicates };
}

/** The report after an import, and whether it is a warning (nothing was added or changed). */
export function contactImportReport(c: { inserted: number; updated: number; duplicates: number; invalid: number }): {
  text: string;
  warning: boolean;
} {
  const parts: string[] = [];
  if (c.inserted > 0) parts.push(`${formatNumber(c.inserted)} شخص اضافه شد`);
  if (c.updated > 0) parts.push(`${formatNumber(c.updated)} شخص به‌روزرسانی شد`);
  if (c.duplicates > 0) parts.push(`${formatNumber(c.duplicates)} تکراری رد شد`);
  if (c.invalid > 0) parts.push(`${formatNumber(c.invalid)} ردیف نامعتبر`);
  const text = parts.join(' — ');
  if (c.inserted === 0 && c.updated === 0) return { text: text || CONTACT_IMPORT_TEXTS.nothingAdded, warning: true };
  return { text, warning: false };
}
