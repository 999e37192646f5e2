// PDF files from the complete HTML documents the report builders make.
//
//   const blob = await renderHtmlToPdf(html);            // page size from the HTML's layout attributes
//   const result = await savePdfBlob(blob, 'kardex.pdf'); // native dialog, or the browser's save
//
// A document with a "table.ledger" is captured page by page at the rows where
// a page fills up (with "صفحه k از n" under each page); any other document is
// captured once and cut into pages. The renderer and the PDF writer are
// loaded on first use. paginateLedgerRows marks the same page breaks in a
// preview frame, so that printing the preview breaks where the PDF does.
import { layoutFromHtml, mmToPx, type PrintLayout } from '../formatting/printLayouts';
import { toPersianDigits } from '../formatting/digits';
import { saveBytes, type SaveResult } from './fileTransfer';

export const PDF_TEXTS = {
  noFrame: 'امکان ایجاد پیش‌نمایش PDF وجود ندارد',
  noBody: 'محتوای گزارش برای تولید PDF در دسترس نیست',
  noCanvas: 'امکان تولید تصویر صفحه برای PDF وجود ندارد',
} as const;

export const PAGE_GAP_CLASS = 'orvandimax-page-break-gap';
export const PAGE_LABEL_CLASS = 'orvandimax-page-break-label';
export const PAGE_BREAK_ATTRIBUTE = 'data-ovm-page-break';
const LABEL_STYLE = 'border:none; text-align:center; font-size:9px; color:#999; padding:3px 0; background:transparent;';

export function pdfRenderScale(): number {
  const ratio = typeof window !== 'undefined' ? window.devicePixelRatio : NaN;
  return Number.isFinite(ratio) && ratio > 0 ? Math.max(2, ratio) : 2;
}

export const pageLabel = (k: number, n: number) => `صفحه ${toPersianDigits(k)} از ${toPersianDigits(n)}`;

/** The margin (mm) of the first @page rule that gives one in mm; else 10. */
export function pageMarginFromHtml(html: string): number {
  const rules = html.matchAll(/@page\b[^{]*\{([^}]*)\}/gi);
  for (const rule of rules) {
    const m = /margin\s*:\s*([0-9]+(?:\.[0-9]+)?)mm/i.exec(rule[1]);
    if (m) return Number(m[1]);
  }
  return 10;
}

function ledgerRows(doc: Document): HTMLTableRowElement[] {
  return [...doc.querySelectorAll<HTMLTableRowElement>('table.ledger tbody tr')].filter(
    (r) => !r.classList.contains(PAGE_GAP_CLASS) && !r.classList.contains(PAGE_LABEL_CLASS),
  );
}

/** The rows that begin a new page (after the first), measured against the page's usable height. */
export function measureLedgerPages(
  doc: Document,
  layout: PrintLayout,
  marginMm: number,
): { pages: number; breaks: HTMLTableRowElement[] } {
  const margin = mmToPx(marginMm);
  const usable = mmToPx(layout.heightMm) - 2 * margin;
  const rows = ledgerRows(doc);
  if (usable <= 0 || rows.length === 0) return { pages: 1, breaks: [] };
  const breaks: HTMLTableRowElement[] = [];
  const bodyTop = doc.body.getBoundingClientRect().top;
  let start = rows[0].getBoundingClientRect().top - bodyTop;
  for (const row of rows) {
    const box = row.getBoundingClientRect();
    const top = box.top - bodyTop;
    const bottom = box.bottom - bodyTop;
    if (bottom - start > usable && row !== rows[0]) {
      breaks.push(row);
      start = top;
    }
  }
  return { pages: breaks.length + 1, breaks };
}

function spanOf(row: HTMLTableRowElement): number {
  let span = 0;
  for (const cell of row.cells) span += cell.colSpan || 1;
  return Math.max(1, span);
}

function labelRow(doc: Document, span: number, text: string): HTMLTableRowElement {
  const tr = doc.createElement('tr');
  tr.className = PAGE_LABEL_CLASS;
  const td = doc.createElement('td');
  td.colSpan = span;
  td.setAttribute('style', LABEL_STYLE);
  td.textContent = text;
  tr.appendChild(td);
  return tr;
}

/** Marks the page breaks of a ledger report in place; answers the page count. */
export function paginateLedgerRows(doc: Document, layout: PrintLayout, marginMm: number): number {
  doc.querySelectorAll(`.${PAGE_GAP_CLASS}, .${PAGE_LABEL_CLASS}`).forEach((e) => e.remove());
  doc.querySelectorAll<HTMLElement>(`[${PAGE_BREAK_ATTRIBUTE}]`).forEach((e) => {
    e.removeAttribute(PAGE_BREAK_ATTRIBUTE);
    e.style.removeProperty('break-before');
    e.style.removeProperty('page-break-before');
  });
  const { pages, breaks } = measureLedgerPages(doc, layout, marginMm);
  if (pages <= 1) return pages;
  breaks.forEach((row, i) => {
    const span = spanOf(row);
    row.before(labelRow(doc, span, pageLabel(i + 1, pages)));
    const gap = doc.createElement('tr');
    gap.className = PAGE_GAP_CLASS;
    const td = doc.createElement('td');
    td.colSpan = span;
    td.setAttribute('style', 'border:none; height:22px; padding:0; background:#e2e2e2;');
    gap.appendChild(td);
    row.before(gap);
    row.style.setProperty('break-before', 'page');
    row.style.setProperty('page-break-before', 'always');
    row.setAttribute(PAGE_BREAK_ATTRIBUTE, '1');
  });
  const rows = ledgerRows(doc);
  const last = rows[rows.length - 1];
  last.after(labelRow(doc, spanOf(last), pageLabel(pages, pages)));
  return pages;
}

const nextFrame = (win: Window) => new Promise<void>((r) => win.requestAnimationFrame(() => r()));

async function withRenderFrame<T>(
  html: string,
  layout: PrintLayout,
  work: (win: Window, doc: Document) => Promise<T>,
): Promise<T> {
  const frame = document.createElement('iframe');
  frame.title = 'invoice-pdf-render';
  Object.assign(frame.style, {
    position: 'fixed',
    right: '0',
    bottom: '0',
    width: `${mmToPx(layout.widthMm)}px`,
    height: `${mmToPx(layout.heightMm)}px`,
    opacity: '0',
    zIndex: '-1',
    pointerEvents: 'none',
    border: '0',
  });
  document.body.appendChild(frame);
  try {
    const win = frame.contentWindow;
    if (!win) throw new Error(PDF_TEXTS.noFrame);
    await new Promise<void>((resolve) => {
      frame.addEventListener('load', () => resolve(), { once: true });
      frame.srcdoc = html;
    });
    const doc = frame.contentDocument;
    if (!doc?.body) throw new Error(PDF_TEXTS.noBody);
    try {
      await (doc as Document & { fonts?: FontFaceSet }).fonts?.ready;
    } catch {
      // the capture goes on with the fonts that loaded
    }
    await nextFrame(win);
    await nextFrame(win);
    return await work(win, doc);
  } finally {
    frame.remove();
  }
}

/** The HTML as a PDF blob, one page per page of its layout. */
/**
 * The vertical slices of a captured page, one per PDF page. A last slice of
 * a few pixels (rounding, a border's shadow) is not worth a page of its own
 * and is left out.
 */
export function pageSlices(total: number, slice: number): { top: number; height: number }[] {
  const out: { top: number; height: number }[] = [];
  const least = Math.max(4, Math.ceil(slice * 0.01));
  for (let top = 0; top < total; top += slice) {
    const height = Math.min(slice, total - top);
    if (out.length > 0 && height <= least) break;
    out.push({ top, height });
  }
  return out;
}

export async function renderHtmlToPdf(html: string): Promise<Blob> {
  const [{ default: html2canvas }, { jsPDF }] = await Promise.all([import('html2canvas-pro'), import('jspdf')]);
  const layout = layoutFromHtml(html);
  const w = layout.widthMm;
  const h = layout.heightMm;
  const orientation = w > h ? 'landscape' : 'portrait';
  const scale = pdfRenderScale();
  return withRenderFrame(html, layout, async (win, doc) => {
    const pdf = new jsPDF({ unit: 'mm', format: [w, h], orientation });
    const capture = () =>
      html2canvas(doc.body, {
        scale,
        useCORS: true,
        logging: false,
        backgroundColor: '#ffffff',
        width: doc.documentElement.scrollWidth,
        height: doc.documentElement.scrollHeight,
        windowWidth: doc.documentElement.scrollWidth,
        windowHeight: doc.documentElement.scrollHeight,
      });
    if (doc.querySelector('table.ledger')) {
      const { pages, breaks } = measureLedgerPages(doc, layout, pageMarginFromHtml(html));
      const rows = ledgerRows(doc);
      const pageOf = new Map<HTMLTableRowElement, number>();
      let page = 0;
      for (const row of rows) {
        if (breaks.includes(row)) page += 1;
        pageOf.set(row, page);
      }
      const show = (sel: string, on: boolean) =>
        doc.querySelectorAll<HTMLElement>(sel).forEach((e) => (e.style.display = on ? '' : 'none'));
      for (let k = 0; k < pages; k += 1) {
        show('.report-top, .summary-box', k === 0);
        show('.report-footer, table.ledger tfoot', k === pages - 1);
        for (const row of rows) row.style.display = pageOf.get(row) === k ? '' : 'none';
        await nextFrame(win);
        await nextFrame(win);
        const image = await capture();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = Math.max(image.height, Math.round((image.width * h) / w));
        const ctx = canvas.getContext('2d');
        if (!ctx) throw new Error(PDF_TEXTS.noCanvas);
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        ctx.drawImage(image, 0, 0);
        if (pages > 1) {
          ctx.fillStyle = '#999999';
          ctx.font = `${Math.round(12 * scale)}px Tahoma, Arial, sans-serif`;
          ctx.textAlign = 'center';
          ctx.fillText(pageLabel(k + 1, pages), canvas.width / 2, canvas.height - Math.round(12 * scale));
        }
        if (k > 0) pdf.addPage([w, h], orientation);
        pdf.addImage(canvas.toDataURL('image/jpeg', 0.98), 'JPEG', 0, 0, w, h, undefined, 'FAST');
      }
    } else {
      const image = await capture();
      const sliceHeight = Math.max(1, Math.floor((h * image.width) / w));
      const slices = pageSlices(image.height, sliceHeight);
      for (let k = 0; k < slices.length; k += 1) {
        const { top, height } = slices[k];
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = height;
        const ctx = canvas.getContext('2d');
        if (!ctx) throw new Error(PDF_TEXTS.noCanvas);
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        ctx.drawImage(image, 0, top, image.width, height, 0, 0, image.width, height);
        if (k > 0) pdf.addPage([w, h], orientation);
        pdf.addImage(
          canvas.toDataURL('image/jpeg', 0.98),
          'JPEG',
          0,
          0,
          w,
          (height * w) / image.width,
          undefined,
          'FAST',
        );
      }
    }
    return pdf.output('blob');
  });
}

/** An object URL of the PDF; the caller revokes it. */
export async function renderHtmlToPdfUrl(html: string): Promise<string> {
  return URL.createObjectURL(await renderHtmlToPdf(html));
}

export async function savePdfBlob(blob: Blob, fileName: string): Promise<SaveResult> {
  const name = fileName.trim() || 'invoice.pdf';
  return saveBytes('pdf', new Uint8Array(await blob.arrayBuffer()), name);
}
