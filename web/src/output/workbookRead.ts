// Reading a workbook a user chose: the file's bytes in whatever form the native
// side or a file input gives them, and each sheet as a grid of plain cell
// values for the screen's own header matching. The spreadsheet library is
// loaded on first use.

export type Cell = unknown;

// ExcelJS cell values: numbers, texts, dates, rich text, formulas with results, links.
export function plainCell(v: unknown): Cell {
  if (v === null || v === undefined) return null;
  if (typeof v === 'number' || typeof v === 'string' || typeof v === 'boolean' || v instanceof Date) return v;
  if (typeof v === 'object') {
    const o = v as Record<string, unknown>;
    if (Array.isArray(o.richText)) return (o.richText as { text: string }[]).map((r) => r.text).join('');
    if ('result' in o) return plainCell(o.result);
    if ('text' in o) return plainCell(o.text);
    if ('error' in o) return null;
  }
  return String(v);
}

/** The bytes of a file as the native side or a file input gives them; null for anything else. */
export function toBytes(input: unknown): Uint8Array | null {
  if (input instanceof Uint8Array) return input;
  if (input instanceof ArrayBuffer) return new Uint8Array(input);
  if (Array.isArray(input)) return Uint8Array.from(input as number[]);
  if (input && typeof input === 'object' && Array.isArray((input as { data?: unknown }).data))
    return Uint8Array.from((input as { data: number[] }).data);
  if (typeof input === 'string') {
    try {
      return Uint8Array.from(atob(input), (c) => c.charCodeAt(0));
    } catch {
      return null;
    }
  }
  return null;
}

/** The text shown for a file the spreadsheet reader cannot open (its own message is English). */
export const WORKBOOK_UNREADABLE = 'خواندن فایل اکسل ناموفق بود';

/**
 * Every sheet of the workbook as rows of plain cells (row n of the sheet at
 * index n - 1, missing rows as empty lists), or null when the bytes are not a
 * workbook the reader can open.
 */
export async function readWorkbookGrids(bytes: Uint8Array): Promise<Cell[][][] | null> {
  const ExcelJS = (await import('exceljs')).default;
  const workbook = new ExcelJS.Workbook();
  try {
    await workbook.xlsx.load(bytes as unknown as ArrayBuffer);
  } catch {
    return null;
  }
  return workbook.worksheets.map((ws) => {
    const grid: Cell[][] = [];
    ws.eachRow({ includeEmpty: true }, (row, n) => {
      const cells: Cell[] = [];
      row.eachCell({ includeEmpty: true }, (cell, c) => {
        cells[c - 1] = plainCell(cell.value);
      });
      grid[n - 1] = cells;
    });
    for (let i = 0; i < grid.length; i += 1) grid[i] = grid[i] ?? [];
    return grid;
  });
}

/** A cell's text as the importers compare it: marks and Arabic letter forms folded, spaces collapsed. */
export function normalizeCellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value)
    .replace(/^\uFEFF/, '')
    .replace(/[\u200E\u200F\u202A-\u202E\u200C]/g, '')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/ي/g, 'ی')
    .replace(/ك/g, 'ک')
    .replace(/ة/g, 'ه')
    .replace(/（/g, '(')
    .replace(/）/g, ')');
}
