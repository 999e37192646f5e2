// Page layouts of printed output. A printable document carries its layout on its
// root element, so previewing, printing and PDF saving read the size back from it.

export type PrintLayout = {
  key: string;
  pageSize: string;
  orientation: 'portrait' | 'landscape';
  widthMm: number;
  heightMm: number;
  contentWidthMm: number;
  isA5: boolean;
  isReceipt?: boolean;
};

export const PRINT_LAYOUTS: Record<string, PrintLayout> = {
  a4_portrait: {
    key: 'a4_portrait',
    pageSize: 'A4',
    orientation: 'portrait',
    widthMm: 210,
    heightMm: 297,
    contentWidthMm: 190,
    isA5: false,
  },
  a4_landscape: {
    key: 'a4_landscape',
    pageSize: 'A4',
    orientation: 'landscape',
    widthMm: 297,
    heightMm: 210,
    contentWidthMm: 277,
    isA5: false,
  },
  a5_portrait: {
    key: 'a5_portrait',
    pageSize: 'A5',
    orientation: 'portrait',
    widthMm: 148,
    heightMm: 210,
    contentWidthMm: 128,
    isA5: true,
  },
  a5_landscape: {
    key: 'a5_landscape',
    pageSize: 'A5',
    orientation: 'landscape',
    widthMm: 210,
    heightMm: 148,
    contentWidthMm: 190,
    isA5: true,
  },
  receipt_80mm: {
    key: 'receipt_80mm',
    pageSize: 'RECEIPT',
    orientation: 'portrait',
    widthMm: 80,
    heightMm: 250,
    contentWidthMm: 72,
    isA5: false,
    isReceipt: true,
  },
  receipt_58mm: {
    key: 'receipt_58mm',
    pageSize: 'RECEIPT',
    orientation: 'portrait',
    widthMm: 58,
    heightMm: 250,
    contentWidthMm: 48,
    isA5: false,
    isReceipt: true,
  },
};

export const DEFAULT_PRINT_LAYOUT = 'a4_portrait';
export const DEFAULT_OFFICIAL_PRINT_LAYOUT = 'a4_landscape';
export const DEFAULT_PRINT_THEME_COLOR = '#1a5fb4';

const has = (key: string) => Object.prototype.hasOwnProperty.call(PRINT_LAYOUTS, key);

export function printLayoutFor(key: unknown): PrintLayout {
  const k = typeof key === 'string' ? key : '';
  return { ...(has(k) ? PRINT_LAYOUTS[k] : PRINT_LAYOUTS[DEFAULT_PRINT_LAYOUT]) };
}

export function printLayoutKey(size: unknown, orientation: unknown): string {
  const s = String(size ?? '')
    .trim()
    .toLowerCase();
  if (s && has(s)) return s;
  const page = (has(s) && PRINT_LAYOUTS[s].isA5) || s === 'a5' || s.includes('a5') ? 'a5' : 'a4';
  const o = String(orientation ?? '')
    .trim()
    .toLowerCase();
  const landscape =
    (has(o) && PRINT_LAYOUTS[o].orientation === 'landscape') ||
    o === 'landscape' ||
    o.includes('land') ||
    o === 'l' ||
    o === 'horizontal';
  return `${page}_${landscape ? 'landscape' : 'portrait'}`;
}

export type LayoutPrintSettings = { officialLayout?: string; unofficialLayout?: string };

export function layoutForDocumentKind(kind: unknown, settings?: LayoutPrintSettings | null): PrintLayout {
  if (kind === 'official') return printLayoutFor(settings?.officialLayout || DEFAULT_OFFICIAL_PRINT_LAYOUT);
  return printLayoutFor(settings?.unofficialLayout || DEFAULT_PRINT_LAYOUT);
}

export function receiptWidthBounds(paperWidth: unknown) {
  const paper = Number(paperWidth) === 58 ? 58 : 80;
  return paper === 58 ? { paper, min: 24, max: 58, default: 48 } : { paper, min: 30, max: 80, default: 72 };
}

export function receiptLayout(paperWidth: unknown, printableWidth: unknown): PrintLayout {
  const bounds = receiptWidthBounds(paperWidth);
  const layout = printLayoutFor(bounds.paper === 58 ? 'receipt_58mm' : 'receipt_80mm');
  const printable = typeof printableWidth === 'number' ? printableWidth : Number(printableWidth);
  if (!Number.isFinite(printable) || printable <= 0) {
    layout.contentWidthMm = bounds.default;
  } else {
    const rounded = Math.round(printable * 10) / 10;
    layout.contentWidthMm = Math.min(bounds.max, Math.max(bounds.min, rounded));
  }
  return layout;
}

export function normalizeHexColor(text: unknown): string {
  const s = typeof text === 'string' ? text.trim() : '';
  if (/^#[0-9a-f]{6}$/i.test(s)) return s;
  if (/^#[0-9a-f]{3}$/i.test(s))
    return `#${s
      .slice(1)
      .split('')
      .map((c) => c + c)
      .join('')}`;
  return DEFAULT_PRINT_THEME_COLOR;
}

export function tintColor(color: unknown, amount: number, target = 255): string {
  const hex = normalizeHexColor(color).slice(1);
  const a = Math.min(1, Math.max(0, Number.isFinite(amount) ? amount : 0));
  const channels = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `#${channels
    .map((c) =>
      Math.min(255, Math.max(0, Math.round(c + (target - c) * a)))
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

export function mmToPx(mm: number): number {
  return Math.round((mm * 96) / 25.4);
}

export function pageCss(layout: PrintLayout): string {
  if (layout.isReceipt) return `@page { size: ${layout.widthMm}mm auto; margin: 0; }`;
  return `@page { size: ${layout.pageSize} ${layout.orientation}; margin: 0; }`;
}

/** The root-element attributes of a printable document, as HTML attribute text. */
export function printLayoutAttributes(layout: PrintLayout): string {
  return `data-print-width-mm="${layout.widthMm}" data-print-height-mm="${layout.heightMm}" data-print-layout="${layout.key}"`;
}

function rootAttribute(html: string, name: string): string | null {
  const root = /<html\b[^>]*>/i.exec(html)?.[0] ?? html;
  const m = new RegExp(`\\b${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s>]+))`, 'i').exec(root);
  return m ? (m[1] ?? m[2] ?? m[3] ?? '') : null;
}

export function layoutFromHtml(html: string): PrintLayout {
  const digits = (v: string | null) => {
    const d = (v ?? '').replace(/\D/g, '');
    return d ? Number(d) : 0;
  };
  const width = digits(rootAttribute(html, 'data-print-width-mm'));
  const height = digits(rootAttribute(html, 'data-print-height-mm'));
  if (width > 0 && height > 0) {
    const key = rootAttribute(html, 'data-print-layout');
    if (key !== null && key !== '') return printLayoutFor(key);
    return {
      key: 'custom',
      pageSize: 'CUSTOM',
      orientation: width > height ? 'landscape' : 'portrait',
      widthMm: width,
      heightMm: height,
      contentWidthMm: width - 20,
      isA5: false,
    };
  }
  return printLayoutFor(DEFAULT_PRINT_LAYOUT);
}
