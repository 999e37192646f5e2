// The two-sheet workbook of documents and their lines, written by the
// document list's export and by the contact list's per-contact export:
//
//   const { itemsById, failed } = await readDocumentLines(rows, getDocumentDetail);
//   const bytes = await buildDocumentsWorkbook(rows, itemsById);
//
// The sheets are described here and styled by the output layer. A document
// whose lines could not be read stays on the first sheet and is counted, so
// that the caller can say the file is short of them instead of reporting a
// complete export.
import type { Document, DocumentItem } from '../../transport/commands.gen';
import { buildStyledWorkbook, type SheetColumn, type SheetDefinition } from '../../output/excelStyle';
import { toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { inPool } from '../../transport/inPool';
import { documentTypeLabel, invoiceKindLabel, itemTypeLabel, paymentStatusLabel } from '../../formatting/labels';

export const WORKBOOK_TEXTS = {
  documentsSheet: 'فاکتورها',
  linesSheet: 'ریز فاکتورها',
  noDocuments: 'فاکتوری برای نمایش وجود ندارد',
  noLines: 'ریز فاکتوری برای نمایش وجود ندارد',
  total: 'جمع',
  saved: 'فایل اکسل ذخیره شد',
  failed: 'خروجی اکسل انجام نشد',
  contactFailed: 'خروجی اکسل فاکتورها انجام نشد',
  noContactDocuments: 'برای این شخص فاکتوری ثبت نشده است',
} as const;

/** The warning after a saved export that lacks the lines of some documents. */
export const missingLinesText = (n: number) => `${toPersianDigits(n)} سند بدون اقلام خروجی گرفته شد`;

type Row = Pick<
  Document,
  | 'id'
  | 'invoice_number'
  | 'document_type'
  | 'type'
  | 'invoice_kind'
  | 'contact_name'
  | 'description'
  | 'date'
  | 'payable_amount'
  | 'paid_amount'
  | 'payment_status'
>;
type Line = Pick<
  DocumentItem,
  | 'product_code'
  | 'product_name'
  | 'item_type'
  | 'quantity'
  | 'unit_price'
  | 'line_total'
  | 'discount_value'
  | 'tax_value'
> &
  Partial<Pick<DocumentItem, 'product_unit' | 'note'>>;
export type ItemsById = Map<number, readonly Line[]> | Record<string | number, readonly Line[] | undefined>;

const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) ? n : 0;
};
const thousands = (n: number) => n.toLocaleString('en-US');
const numberOf = (d: Row) => d.invoice_number || toPersianDigits(d.id);
const typeOf = (d: Row) => documentTypeLabel(d.document_type || d.type);

function linesOf(itemsById: ItemsById, id: number): readonly Line[] {
  const found = itemsById instanceof Map ? itemsById.get(id) : itemsById[id];
  return Array.isArray(found) ? found : [];
}

/** A line's whole amount: its stored total, else quantity × unit price rounded. */
export function lineTotalOf(line: Pick<Line, 'line_total' | 'quantity' | 'unit_price'>): number {
  const stored = line.line_total;
  if (typeof stored === 'number' && Number.isFinite(stored)) return stored;
  return Math.round(num(line.quantity) * num(line.unit_price));
}

/** Total less discount plus tax, never below 0. */
export const lineFinalOf = (line: Line) =>
  Math.max(0, lineTotalOf(line) - num(line.discount_value) + num(line.tax_value));

export function documentsWorkbookSheets(documents: readonly Row[], itemsById: ItemsById): SheetDefinition[] {
  const docColumns: SheetColumn[] = [
    { header: 'شماره', key: 'number' },
    { header: 'نوع سند', key: 'type' },
    { header: 'نوع', key: 'kind' },
    { header: 'طرف حساب', key: 'contact' },
    { header: 'شرح', key: 'description', wrap: true },
    { header: 'تاریخ', key: 'date', type: 'date' },
    { header: 'قابل پرداخت', key: 'payable', type: 'money' },
    { header: 'پرداخت شده', key: 'paid', type: 'money' },
    { header: 'باقیمانده', key: 'remaining', type: 'money' },
    { header: 'وضعیت پرداخت', key: 'status', align: 'center' },
  ];
  const docRows = documents.map((d) => {
    const payable = num(d.payable_amount);
    const paid = num(d.paid_amount);
    return {
      number: numberOf(d),
      type: typeOf(d),
      kind: invoiceKindLabel(d.invoice_kind),
      contact: d.contact_name ?? '',
      description: d.description ?? '',
      date: toJalali(d.date),
      payable,
      paid,
      remaining: Math.max(0, payable - paid),
      status: d.invoice_kind === 'proforma' ? '' : paymentStatusLabel(d.payment_status),
    };
  });
  const sum = (rows: Record<string, unknown>[], key: string) => rows.reduce((s, r) => s + num(r[key]), 0);
  // Sales and purchases are money in opposite directions: each type present
  // gets its own totals row, named by the type when there is more than one.
  const totalsByType = (rows: Record<string, unknown>[], labelKey: string, keys: string[]) => {
    const groups = new Map<string, Record<string, unknown>[]>();
    for (const r of rows) {
      const t = String(r.type);
      groups.set(t, [...(groups.get(t) ?? []), r]);
    }
    if (groups.size === 0) groups.set('', []);
    return [...groups].map(([type, group]) => {
      const out: Record<string, unknown> = {
        [labelKey]: groups.size > 1 ? `${WORKBOOK_TEXTS.total} ${type}` : WORKBOOK_TEXTS.total,
      };
      for (const k of keys) out[k] = sum(group, k);
      return out;
    });
  };

  const lineColumns: SheetColumn[] = [
    { header: 'شماره فاکتور', key: 'number' },
    { header: 'نوع سند', key: 'type' },
    { header: 'نوع', key: 'kind' },
    { header: 'طرف حساب', key: 'contact' },
    { header: 'تاریخ', key: 'date', type: 'date' },
    { header: 'ردیف', key: 'row', type: 'int' },
    { header: 'کد کالا', key: 'code' },
    { header: 'نام کالا/خدمات', key: 'name', wrap: true },
    { header: 'نوع قلم', key: 'itemType' },
    { header: 'واحد', key: 'unit' },
    { header: 'مقدار', key: 'quantity', type: 'decimal' },
    { header: 'قیمت واحد', key: 'unitPrice', type: 'money' },
    { header: 'مبلغ کل', key: 'total', type: 'money' },
    { header: 'تخفیف', key: 'discount', type: 'money' },
    { header: 'مالیات', key: 'tax', type: 'money' },
    { header: 'مبلغ نهایی', key: 'final', type: 'money' },
    { header: 'توضیح', key: 'note', wrap: true },
  ];
  const lineRows: Record<string, unknown>[] = [];
  for (const d of documents) {
    linesOf(itemsById, d.id).forEach((line, i) => {
      lineRows.push({
        number: numberOf(d),
        type: typeOf(d),
        kind: invoiceKindLabel(d.invoice_kind),
        contact: d.contact_name ?? '',
        date: toJalali(d.date),
        row: i + 1,
        code: line.product_code ?? '',
        name: line.product_name ?? '',
        itemType: line.item_type === 'service' ? itemTypeLabel('service') : itemTypeLabel('good'),
        unit: line.product_unit ?? '',
        quantity: num(line.quantity),
        unitPrice: num(line.unit_price),
        total: lineTotalOf(line),
        discount: num(line.discount_value),
        tax: num(line.tax_value),
        final: lineFinalOf(line),
        note: line.note ?? '',
      });
    });
  }

  return [
    {
      name: WORKBOOK_TEXTS.documentsSheet,
      title: `فاکتورها — ${thousands(documents.length)} سند`,
      titleTone: 'info',
      emptyText: WORKBOOK_TEXTS.noDocuments,
      columns: docColumns,
      rows: docRows,
      totalsRows: totalsByType(docRows, 'description', ['payable', 'paid', 'remaining']),
    },
    {
      name: WORKBOOK_TEXTS.linesSheet,
      title: `ریز اقلام فاکتورها — ${thousands(lineRows.length)} ردیف`,
      titleTone: 'neutral',
      emptyText: WORKBOOK_TEXTS.noLines,
      columns: lineColumns,
      rows: lineRows,
      totalsRows: totalsByType(lineRows, 'name', ['total', 'discount', 'tax', 'final']),
    },
  ];
}

export function buildDocumentsWorkbook(documents: readonly Row[], itemsById: ItemsById): Promise<Uint8Array> {
  return buildStyledWorkbook(documentsWorkbookSheets(documents, itemsById));
}

/**
 * Reads the lines of each document with at most `limit` reads at a time, each
 * worker taking the next document in list order; a failed read is counted.
 */
export async function readDocumentLines(
  documents: readonly Pick<Document, 'id'>[],
  read: (id: number) => Promise<{ items?: readonly Line[] | null } | null | undefined>,
  limit = 8,
): Promise<{ itemsById: Map<number, readonly Line[]>; failed: number }> {
  const itemsById = new Map<number, readonly Line[]>();
  let failed = 0;
  await inPool(documents, limit, async (d) => {
    try {
      const detail = await read(d.id);
      if (detail && Array.isArray(detail.items)) itemsById.set(d.id, detail.items);
      else failed += 1;
    } catch {
      failed += 1;
    }
  });
  return { itemsById, failed };
}
