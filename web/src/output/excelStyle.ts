// Styled right-to-left workbooks from sheet definitions, for every export of
// the page. A screen describes its sheets (columns with a type, rows, an
// optional title and totals) and hands the bytes to saveWorkbookWithDialog:
//
//   const bytes = await buildStyledWorkbook([{ name: 'کالا-خدمات', title: '…', columns, rows }]);
//   const path = await saveWorkbookWithDialog(bytes, `products-${todayStamp()}.xlsx`);
//
// The spreadsheet library is loaded on first use. Cell text is never a
// formula, and a link target is only a place inside the workbook or an
// http(s) address, so data cannot smuggle a file: or script link into a sheet.
import { saveBytes } from './fileTransfer';
import { localFileStamp } from '../formatting/dates';

export type ColumnType = 'number' | 'int' | 'money' | 'decimal' | 'date';
export type TitleTone = 'neutral' | 'info' | 'success' | 'danger';
export type Align = 'left' | 'center' | 'right';
type Row = Record<string, unknown> | unknown[];

export type SheetColumn = {
  header: string;
  key?: string;
  type?: ColumnType;
  align?: Align;
  wrap?: boolean;
  width?: number;
  link?: (row: Row) => string | null | undefined;
};

export type SheetDefinition = {
  name: string;
  title?: string | null;
  titleTone?: TitleTone;
  columns: SheetColumn[];
  rows: Row[];
  totals?: Row | null;
  /** Several totals rows instead of one: one per kind of row that must not be added to another. */
  totalsRows?: readonly Row[];
  emptyText?: string;
  autofilter?: boolean;
  backLink?: { label?: string; target: string; tooltip?: string } | null;
};

export const EMPTY_SHEET_TEXT = 'رکوردی برای نمایش وجود ندارد';
export const BACK_LINK_LABEL = '⬅ بازگشت به فهرست';
export const BACK_LINK_TOOLTIP = 'بازگشت به فهرست';

export const TITLE_TONES: Record<TitleTone, { fill: string; font: string }> = {
  neutral: { fill: 'F5F5F5', font: '262626' },
  info: { fill: 'E6F7FF', font: '096DD9' },
  success: { fill: 'F6FFED', font: '389E0D' },
  danger: { fill: 'FFF1F0', font: 'CF1322' },
};
const FONT = 'Segoe UI';
const BORDER_COLOR = '999999';
const HEADER_FILL = 'D9D9D9';
const TOTALS_FILL = 'F0F5FF';
const LINK_COLOR = '0563C1';
const NUMERIC: ReadonlySet<string> = new Set(['number', 'int', 'money', 'decimal']);

export function numberFormatOf(type: ColumnType | undefined): string | undefined {
  if (type === 'decimal') return '#,##0.##';
  if (type === 'money' || type === 'number' || type === 'int') return '#,##0';
  return undefined;
}

/** Names that a workbook accepts, unique, within 31 characters. */
export function uniqueSheetNames(sheets: readonly { name?: string | null }[]): string[] {
  const taken = new Set<string>();
  return sheets.map((sheet, i) => {
    let name = String(sheet.name ?? '')
      .replace(/[:\\/?*[\]]/g, '-')
      .trim();
    if (!name) name = `Sheet${i + 1}`;
    name = name.slice(0, 31);
    for (let c = 2; taken.has(name); c += 1) {
      const suffix = `-${c}`;
      name = name.slice(0, 31 - suffix.length) + suffix;
    }
    taken.add(name);
    return name;
  });
}

export function safeFileNamePart(text: unknown, fallback = 'export'): string {
  // Trimmed first, so that a blank text takes the fallback rather than "-".
  const s = String(text ?? '')
    .trim()
    .replace(/[\\/:*?"<>|]/g, '-')
    .replace(/\s+/g, '-');
  return s || fallback;
}

/** The day in file names: the user's local day on the Persian calendar, never the UTC one. */
export function todayStamp(now: Date = new Date()): string {
  return localFileStamp(now);
}

export function sheetLink(sheetName: string, cell = 'A1'): string {
  return `#'${sheetName.replace(/'/g, "''")}'!${cell}`;
}

/** Internal places and web addresses only. */
export function isSafeLinkTarget(target: string): boolean {
  return target.startsWith('#') || /^https?:\/\//i.test(target);
}

function cellValue(raw: unknown, type: ColumnType | undefined): unknown {
  if (type && NUMERIC.has(type)) {
    if (raw === '' || raw === null || raw === undefined) return null;
    return typeof raw === 'number' && Number.isFinite(raw) ? raw : null;
  }
  if (raw === null || raw === undefined) return null;
  // A text that begins like a formula stays text: ExcelJS writes strings as strings.
  return raw;
}

function rowValue(row: Row, column: SheetColumn, index: number): unknown {
  if (Array.isArray(row)) return row[index];
  if (column.key && column.key in row) return row[column.key];
  return row[column.header];
}

// Persian and Arabic letters and the ZWNJ are narrower than Latin ones in the sheet's font.
function textWidth(text: string): number {
  let w = 0;
  for (const ch of text) w += /[\u0600-\u06FF\u200C]/.test(ch) ? 0.9 : 1;
  return w;
}

function shownText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return value.toLocaleString('en-US');
  if (value instanceof Date) return value.toISOString().slice(0, 10);
  return String(value);
}

/** The workbook's xlsx bytes. */
export async function buildStyledWorkbook(sheets: SheetDefinition[]): Promise<Uint8Array> {
  const ExcelJS = (await import('exceljs')).default;
  const workbook = new ExcelJS.Workbook();
  workbook.views = [
    {
      x: 0,
      y: 0,
      width: 10000,
      height: 20000,
      firstSheet: 0,
      activeTab: 0,
      visibility: 'visible',
      rightToLeft: true,
    } as never,
  ];
  const names = uniqueSheetNames(sheets);
  sheets.forEach((sheet, si) => {
    const ws = workbook.addWorksheet(names[si], { views: [{ rightToLeft: true }] });
    const cols = sheet.columns;
    const n = Math.max(1, cols.length);
    const border = { style: 'thin' as const, color: { argb: `FF${BORDER_COLOR}` } };
    const borders = { top: border, left: border, bottom: border, right: border };
    const style = (
      cell: import('exceljs').Cell,
      opts: {
        bold?: boolean;
        fill?: string;
        color?: string;
        size?: number;
        h?: Align;
        wrap?: boolean;
        numFmt?: string;
        link?: boolean;
      },
    ) => {
      cell.font = {
        name: FONT,
        size: opts.size ?? 11,
        bold: opts.bold ?? false,
        ...(opts.link
          ? { color: { argb: `FF${LINK_COLOR}` }, underline: true }
          : opts.color
            ? { color: { argb: `FF${opts.color}` } }
            : {}),
      };
      if (opts.fill) cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: `FF${opts.fill}` } };
      cell.border = borders;
      cell.alignment = {
        horizontal: opts.h ?? 'right',
        vertical: 'middle',
        wrapText: opts.wrap ?? false,
        readingOrder: 'rtl',
      };
      if (opts.numFmt) cell.numFmt = opts.numFmt;
    };
    const naturalAlign = (c: SheetColumn): Align =>
      c.type && NUMERIC.has(c.type) ? 'left' : c.type === 'date' ? 'center' : 'right';

    if (sheet.backLink) {
      const r = ws.addRow([sheet.backLink.label || BACK_LINK_LABEL]);
      r.height = 20;
      const cell = r.getCell(1);
      const target = sheet.backLink.target;
      if (isSafeLinkTarget(target)) {
        cell.value = {
          text: sheet.backLink.label || BACK_LINK_LABEL,
          hyperlink: target,
          tooltip: sheet.backLink.tooltip || BACK_LINK_TOOLTIP,
        };
      }
      style(cell, { h: 'right', link: true });
    }
    if (sheet.title) {
      const tone = TITLE_TONES[sheet.titleTone ?? 'neutral'] ?? TITLE_TONES.neutral;
      const r = ws.addRow([sheet.title]);
      r.height = 32;
      for (let i = 1; i <= n; i += 1)
        style(r.getCell(i), { bold: true, size: 13, fill: tone.fill, color: tone.font, h: 'center' });
      if (n > 1) ws.mergeCells(r.number, 1, r.number, n);
    }
    const header = ws.addRow(cols.map((c) => c.header));
    header.height = 26;
    cols.forEach((_, i) => style(header.getCell(i + 1), { bold: true, fill: HEADER_FILL, h: 'center' }));
    const headerRow = header.number;

    const texts = cols.map((c) => [c.header]);
    if (sheet.rows.length === 0) {
      const r = ws.addRow([sheet.emptyText ?? EMPTY_SHEET_TEXT]);
      r.height = 22;
      for (let i = 1; i <= n; i += 1) style(r.getCell(i), { h: 'center' });
      if (n > 1) ws.mergeCells(r.number, 1, r.number, n);
    }
    for (const row of sheet.rows) {
      const values = cols.map((c, i) => cellValue(rowValue(row, c, i), c.type));
      const r = ws.addRow(values);
      r.height = 22;
      cols.forEach((c, i) => {
        const cell = r.getCell(i + 1);
        texts[i].push(shownText(values[i]));
        const target = c.link?.(row);
        const linked = typeof target === 'string' && target !== '' && isSafeLinkTarget(target);
        if (linked) cell.value = { text: shownText(values[i]), hyperlink: target };
        style(cell, { h: c.align ?? naturalAlign(c), wrap: c.wrap, numFmt: numberFormatOf(c.type), link: linked });
      });
    }
    const totalRows: readonly Row[] = sheet.totalsRows ?? (sheet.totals ? [sheet.totals] : []);
    for (const totals of totalRows) {
      const values = cols.map((c, i) => cellValue(rowValue(totals, c, i), c.type));
      const r = ws.addRow(values);
      r.height = 22;
      cols.forEach((c, i) => {
        texts[i].push(shownText(values[i]));
        style(r.getCell(i + 1), {
          bold: true,
          fill: TOTALS_FILL,
          h: c.align ?? naturalAlign(c),
          wrap: c.wrap,
          numFmt: numberFormatOf(c.type),
        });
      });
    }
    cols.forEach((c, i) => {
      const widest = Math.max(...texts[i].map(textWidth));
      ws.getColumn(i + 1).width = c.width ?? Math.min(48, Math.max(8, Math.ceil(widest) + 3));
    });
    if ((sheet.autofilter ?? true) && sheet.rows.length > 0 && cols.length > 0) {
      ws.autoFilter = { from: { row: headerRow, column: 1 }, to: { row: headerRow, column: cols.length } };
    }
  });
  const buffer = await workbook.xlsx.writeBuffer();
  return new Uint8Array(buffer as ArrayBuffer);
}

/** The saved path, or null when the dialog was cancelled; a failed write is thrown as its text. */
export async function saveWorkbookWithDialog(bytes: Uint8Array, defaultName: string): Promise<string | null> {
  const result = await saveBytes('excel', bytes, defaultName);
  if (!result.saved) return null;
  return result.path ?? defaultName;
}
