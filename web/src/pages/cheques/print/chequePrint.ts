// Cheque printing: the fields a template places on the bank's leaf, the
// printer profiles of this installation, and the layout arithmetic that the
// template designer and the print page share.
//
// A template stores one entry per field: x and y in CSS pixels at 96 dpi
// (3.78 px to the millimetre) on the cheque at scale 1, x from the cheque's
// right edge to the text's right edge, y from the top edge. The designer and
// the print page both measure x from the right, so a field dragged against
// the designer's right edge prints against the leaf's right edge.
//
// Printer profiles (paper, offsets, scale, rotation) belong to the machine
// the printer is attached to, so they live in local storage, not in the
// database that several installations share.
import type { CSSProperties } from 'react';
import { amountInWords } from '../../../output/amountInWords';
import { toPersianDigits } from '../../../formatting/digits';
import type { ChequeIssued, ChequePrintTemplate } from '../../../transport/commands.gen';
import { formatChequeAmountEnglish, formatChequeAmountPersian } from '../../../widgets/cheques/chequeNumberFormat';
import { jalaliDateInWords } from './dateInWords';

export const PX_PER_MM = 3.78;
export const DEFAULT_CHEQUE_WIDTH = 170;
export const DEFAULT_CHEQUE_HEIGHT = 85;

export type FieldKey =
  | 'amount_text'
  | 'amount_digit'
  | 'amount_digit_english'
  | 'receiver'
  | 'national_id'
  | 'date_text'
  | 'date_digit'
  | 'description'
  | 'sayadi_id';
export type FieldGroup = 'amount' | 'party' | 'date' | 'other';
export type ChequeItem = { x: number; y: number; label: string; visible: boolean; fontSize: number };
export type ChequeItems = Record<FieldKey, ChequeItem>;

type FieldRow = { key: FieldKey; group: FieldGroup; item: ChequeItem; sample: string };

export const FIELDS: readonly FieldRow[] = [
  {
    key: 'amount_text',
    group: 'amount',
    item: { x: 100, y: 50, label: 'مبلغ به حروف', visible: true, fontSize: 14 },
    sample: 'پانصد میلیون ریال',
  },
  {
    key: 'amount_digit',
    group: 'amount',
    item: { x: 500, y: 50, label: 'مبلغ فارسی', visible: true, fontSize: 14 },
    sample: '--۵۰۰,۰۰۰,۰۰۰--',
  },
  {
    key: 'amount_digit_english',
    group: 'amount',
    item: { x: 500, y: 80, label: 'مبلغ انگلیسی (#عدد#)', visible: false, fontSize: 16 },
    sample: '#500,000,000#',
  },
  {
    key: 'receiver',
    group: 'party',
    item: { x: 100, y: 100, label: 'در وجه', visible: true, fontSize: 14 },
    sample: 'شرکت نمونه',
  },
  {
    key: 'national_id',
    group: 'party',
    item: { x: 400, y: 100, label: 'کد ملی', visible: false, fontSize: 12 },
    sample: '۱۲۳۴۵۶۷۸۹۰',
  },
  {
    key: 'date_text',
    group: 'date',
    item: { x: 300, y: 20, label: 'تاریخ به حروف', visible: true, fontSize: 12 },
    sample: 'پانزدهم مهر سال یک هزار و چهارصد و پنج',
  },
  {
    key: 'date_digit',
    group: 'date',
    item: { x: 500, y: 20, label: 'تاریخ به عدد', visible: true, fontSize: 14 },
    sample: '۱۴۰۵/۰۷/۱۵',
  },
  {
    key: 'description',
    group: 'other',
    item: { x: 100, y: 150, label: 'بابت', visible: true, fontSize: 12 },
    sample: 'بابت فاکتور ۱۲۳',
  },
  {
    key: 'sayadi_id',
    group: 'other',
    item: { x: 50, y: 250, label: 'شناسه صیادی', visible: false, fontSize: 16 },
    sample: '۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵',
  },
];

export const FIELD_KEYS: readonly FieldKey[] = FIELDS.map((f) => f.key);

export const FIELD_GROUPS: readonly { group: FieldGroup; title: string }[] = [
  { group: 'amount', title: 'مبلغ' },
  { group: 'party', title: 'طرف چک' },
  { group: 'date', title: 'تاریخ' },
  { group: 'other', title: 'سایر' },
];

export function sampleText(key: FieldKey): string {
  return FIELDS.find((f) => f.key === key)?.sample ?? '';
}

export function defaultItems(): ChequeItems {
  return Object.fromEntries(FIELDS.map((f) => [f.key, { ...f.item }])) as ChequeItems;
}

const numberOr = (v: unknown, fallback: number) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : fallback;
};

/**
 * The stored items: a JSON text (or an object already read) of entries by
 * field key. Null when the text is not a JSON object; an entry that is not an
 * object is left out, and a missing or unreadable value takes the field's
 * default (unknown keys get 0, 0, visible, 14 px).
 */
export function parseItems(stored: unknown): Partial<Record<string, ChequeItem>> | null {
  let value: unknown = stored;
  if (typeof stored === 'string') {
    try {
      value = JSON.parse(stored);
    } catch {
      return null;
    }
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const out: Partial<Record<string, ChequeItem>> = {};
  for (const [key, raw] of Object.entries(value as Record<string, unknown>)) {
    if (!raw || typeof raw !== 'object' || Array.isArray(raw)) continue;
    const e = raw as Record<string, unknown>;
    const base = FIELDS.find((f) => f.key === key)?.item ?? { x: 0, y: 0, label: key, visible: true, fontSize: 14 };
    out[key] = {
      x: numberOr(e.x, base.x),
      y: numberOr(e.y, base.y),
      label: typeof e.label === 'string' ? e.label : base.label,
      visible: typeof e.visible === 'boolean' ? e.visible : base.visible,
      fontSize: numberOr(e.fontSize, base.fontSize),
    };
  }
  return out;
}

/** What the designer edits: the defaults with the stored entries over them (an unreadable text gives the defaults). */
export function designerItems(stored: unknown): ChequeItems {
  const parsed = parseItems(stored) ?? {};
  const items = defaultItems();
  for (const key of FIELD_KEYS) {
    const entry = parsed[key];
    if (entry) items[key] = { ...entry };
  }
  return items;
}

// ---------------------------------------------------------------------------
// Printer profiles

export type PaperMode = 'cheque' | 'a4-landscape' | 'a4-portrait' | 'custom';
export type Rotation = 0 | 90 | 180 | 270;
export type PrintProfile = {
  id: string;
  name: string;
  templateId: number | null;
  paperMode: PaperMode;
  rotation: Rotation;
  offsetX: number;
  offsetY: number;
  scale: number;
  customPaperWidth: number;
  customPaperHeight: number;
  showTestGrid: boolean;
  previewZoom: number;
};

export const PROFILES_KEY = 'orvandimax_cheque_print_profiles';
export const ACTIVE_PROFILE_KEY = 'orvandimax_cheque_print_active_profile_id';
export const DEFAULT_PROFILE_ID = 'default';
export const PAPER_MODES: readonly PaperMode[] = ['cheque', 'a4-landscape', 'a4-portrait', 'custom'];
export const ROTATIONS: readonly Rotation[] = [0, 90, 180, 270];

export function defaultPrintProfile(): PrintProfile {
  return {
    id: DEFAULT_PROFILE_ID,
    name: 'پیش‌فرض',
    templateId: null,
    paperMode: 'cheque',
    rotation: 0,
    offsetX: 0,
    offsetY: 0,
    scale: 100,
    customPaperWidth: 210,
    customPaperHeight: 297,
    showTestGrid: false,
    previewZoom: 1,
  };
}

const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));

/** The default profile overlaid by the given fields, each then held to its rule. */
export function normalizePrintProfile(profile: unknown): PrintProfile {
  const given = profile && typeof profile === 'object' ? (profile as Record<string, unknown>) : {};
  const base = defaultPrintProfile() as unknown as Record<string, unknown>;
  const p: Record<string, unknown> = { ...base };
  for (const [k, v] of Object.entries(given)) if (v !== undefined) p[k] = v;

  const id =
    typeof p.id === 'string' && p.id.trim() !== ''
      ? p.id
      : typeof p.id === 'number'
        ? String(p.id)
        : DEFAULT_PROFILE_ID;
  const name = typeof p.name === 'string' ? p.name : String(base.name);
  let templateId: number | null = null;
  if (p.templateId !== null && p.templateId !== undefined && p.templateId !== '') {
    const n = Number(p.templateId);
    templateId = Number.isFinite(n) ? n : null;
  }
  const paperMode = PAPER_MODES.includes(p.paperMode as PaperMode) ? (p.paperMode as PaperMode) : 'cheque';
  const r = Number(p.rotation);
  const rotation = (ROTATIONS as readonly number[]).includes(r) ? (r as Rotation) : 0;
  const positive = (v: unknown, fallback: number) => {
    const n = numberOr(v, fallback);
    return n > 0 ? n : fallback;
  };
  const zoom = typeof p.previewZoom === 'number' ? p.previewZoom : Number(p.previewZoom);
  return {
    id,
    name,
    templateId,
    paperMode,
    rotation,
    offsetX: numberOr(p.offsetX, 0),
    offsetY: numberOr(p.offsetY, 0),
    scale: clamp(numberOr(p.scale, 100), 80, 120),
    customPaperWidth: positive(p.customPaperWidth, 210),
    customPaperHeight: positive(p.customPaperHeight, 297),
    showTestGrid: p.showTestGrid === true,
    previewZoom: Number.isFinite(zoom) ? clamp(zoom, 0.5, 1.5) : 1,
  };
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function writeProfiles(list: PrintProfile[]) {
  try {
    storage()?.setItem(PROFILES_KEY, JSON.stringify(list));
  } catch {
    // a full or blocked storage keeps the profiles of this visit only
  }
}

/** The stored profiles, each normalised; a missing, unreadable or empty list reads as the one default profile. */
export function loadPrintProfiles(): PrintProfile[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(storage()?.getItem(PROFILES_KEY) ?? 'null');
  } catch {
    parsed = null;
  }
  if (!Array.isArray(parsed)) return [defaultPrintProfile()];
  const list = parsed.filter((e) => e && typeof e === 'object').map(normalizePrintProfile);
  return list.length > 0 ? list : [defaultPrintProfile()];
}

export function activePrintProfileId(): string | null {
  try {
    return storage()?.getItem(ACTIVE_PROFILE_KEY) ?? null;
  } catch {
    return null;
  }
}

export function loadActivePrintProfile(): PrintProfile {
  const list = loadPrintProfiles();
  const id = activePrintProfileId();
  return list.find((p) => p.id === id) ?? list[0];
}

export function setActivePrintProfile(id: string) {
  try {
    storage()?.setItem(ACTIVE_PROFILE_KEY, id);
  } catch {
    // as writeProfiles
  }
}

/** Normalises the profile, puts it in place of the one with its id (or at the end), stores the list and makes it active. */
export function savePrintProfile(profile: unknown): PrintProfile[] {
  const p = normalizePrintProfile(profile);
  const list = loadPrintProfiles();
  const at = list.findIndex((e) => e.id === p.id);
  if (at >= 0) list[at] = p;
  else list.push(p);
  writeProfiles(list);
  setActivePrintProfile(p.id);
  return list;
}

/** The default profile is never deleted; a list left empty gets the default back. */
export function deletePrintProfile(id: string): PrintProfile[] {
  const current = loadPrintProfiles();
  if (id === DEFAULT_PROFILE_ID) return current;
  let list = current.filter((p) => p.id !== id);
  if (list.length === 0) list = [defaultPrintProfile()];
  writeProfiles(list);
  if (activePrintProfileId() === id) setActivePrintProfile(list[0].id);
  return list;
}

export function newProfileId(now = Date.now()): string {
  return `profile_${now}`;
}

// ---------------------------------------------------------------------------
// Layout

type TemplateLike = Pick<ChequePrintTemplate, 'id' | 'is_default'>;

/** The profile's template, else the given default, else the first marked default, else the first; null when there are none. */
export function resolvePrintTemplate<T extends TemplateLike>(
  profile: Pick<PrintProfile, 'templateId'> | null,
  templates: readonly T[],
  defaultTemplate: T | null,
): T | null {
  const wanted = profile?.templateId;
  if (wanted !== null && wanted !== undefined) {
    const found = templates.find((t) => Number(t.id) === Number(wanted));
    if (found) return found;
  }
  return defaultTemplate ?? templates.find((t) => t.is_default) ?? templates[0] ?? null;
}

export function chequeSize(template: Pick<ChequePrintTemplate, 'width' | 'height'> | null | undefined): {
  width: number;
  height: number;
} {
  const w = Number(template?.width);
  const h = Number(template?.height);
  return { width: w > 0 ? w : DEFAULT_CHEQUE_WIDTH, height: h > 0 ? h : DEFAULT_CHEQUE_HEIGHT };
}

/** The printed page in millimetres. */
export function pageSizeForProfile(
  profile: PrintProfile,
  width: number,
  height: number,
): { width: number; height: number } {
  switch (profile.paperMode) {
    case 'a4-landscape':
      return { width: 297, height: 210 };
    case 'a4-portrait':
      return { width: 210, height: 297 };
    case 'custom':
      return { width: profile.customPaperWidth, height: profile.customPaperHeight };
    default:
      return profile.rotation === 90 || profile.rotation === 270 ? { width: height, height: width } : { width, height };
  }
}

/** The CSS @page rule of a page size; the sizes are numbers, never text from data. */
export function pageRule(width: number, height: number): string {
  const w = Number(width) > 0 ? Number(width) : DEFAULT_CHEQUE_WIDTH;
  const h = Number(height) > 0 ? Number(height) : DEFAULT_CHEQUE_HEIGHT;
  return `@page { size: ${w}mm ${h}mm; margin: 0; }`;
}

const round3 = (n: number) => Math.round(n * 1000) / 1000;

/**
 * The transform of the cheque layer, origin at its top left corner: the
 * offsets, the scale, then the rotation with the shift that brings the turned
 * leaf back to the page's top left corner. Turned a quarter clockwise, the
 * leaf lies left of the origin by its height; a quarter anticlockwise, above
 * it by its width. In "px" every millimetre is 3.78 px times the zoom.
 */
export function chequeLayerTransform(
  profile: PrintProfile,
  width: number,
  height: number,
  unit: 'mm' | 'px',
  zoom = 1,
): string {
  const len = (mm: number) => (unit === 'px' ? `${round3(mm * PX_PER_MM * zoom)}px` : `${round3(mm)}mm`);
  let t = `translate(${len(profile.offsetX)}, ${len(profile.offsetY)}) scale(${round3(profile.scale / 100)})`;
  if (profile.rotation === 90) t += ` rotate(90deg) translateY(-${len(height)})`;
  else if (profile.rotation === 180) t += ` rotate(180deg) translate(-${len(width)}, -${len(height)})`;
  else if (profile.rotation === 270) t += ` rotate(270deg) translateX(-${len(width)})`;
  return t;
}

export const ENGLISH_AMOUNT_CLASS = 'cheque-amount-english';

/** The box of the amount in Latin digits: white bold italic on black, one left-to-right line. */
export function englishAmountStyle(item: Pick<ChequeItem, 'x' | 'y'> & { fontSize?: number }, zoom = 1): CSSProperties {
  const font = Number(item.fontSize) > 0 ? Number(item.fontSize) : 16;
  return {
    position: 'absolute',
    right: `${round3(item.x * zoom)}px`,
    top: `${round3(item.y * zoom)}px`,
    fontSize: `${round3(font * zoom)}px`,
    padding: `${round3(Math.max(1, 2 * zoom))}px ${round3(Math.max(4, 8 * zoom))}px`,
    fontWeight: 'bold',
    fontStyle: 'italic',
    fontFamily: 'Arial,Helvetica,Segoe UI,sans-serif',
    direction: 'ltr',
    unicodeBidi: 'isolate',
    color: '#ffffff',
    background: '#000000',
    letterSpacing: '0.5px',
    lineHeight: 1.2,
    whiteSpace: 'nowrap',
  };
}

export type PrintableCheque = Pick<
  ChequeIssued,
  'amount' | 'payee_name' | 'payee_national_id' | 'description' | 'sayadi_number'
> & {
  /** The due date as Jalali text, "jYYYY/jMM/jDD". */
  jalaliDue: string;
};

/** What each field prints for the cheque; null where the cheque has nothing for it. */
export function fieldTexts(cheque: PrintableCheque): Record<FieldKey, string | null> {
  const present = (v: string | null | undefined) =>
    v !== null && v !== undefined && String(v).trim() !== '' ? String(v) : null;
  return {
    amount_text: amountInWords(cheque.amount),
    amount_digit: formatChequeAmountPersian(cheque.amount),
    amount_digit_english: formatChequeAmountEnglish(cheque.amount),
    receiver: cheque.payee_name ?? '',
    national_id: present(cheque.payee_national_id) === null ? null : toPersianDigits(cheque.payee_national_id),
    date_text: jalaliDateInWords(cheque.jalaliDue),
    date_digit: toPersianDigits(cheque.jalaliDue),
    description: present(cheque.description),
    sayadi_id: present(cheque.sayadi_number),
  };
}

/** The items the print page draws: the stored ones alone (an object is taken as it is); null without readable items. */
export function printItems(stored: unknown): Partial<Record<string, ChequeItem>> | null {
  const parsed = parseItems(stored);
  return parsed && Object.keys(parsed).length > 0 ? parsed : null;
}

// ---------------------------------------------------------------------------
// The designer's canvas

export const DESIGNER_ZOOM_MIN = 0.5;
export const DESIGNER_ZOOM_MAX = 1.5;

/** The canvas draws the cheque at twice the zoom. */
export const designerScale = (zoom: number) => 2 * zoom;

export function stepZoom(zoom: number, step: number): number {
  return Math.round(clamp(zoom + step, DESIGNER_ZOOM_MIN, DESIGNER_ZOOM_MAX) * 10) / 10;
}

export function canvasSize(widthMm: number, heightMm: number, scale: number): { width: number; height: number } {
  return { width: widthMm * PX_PER_MM * scale, height: heightMm * PX_PER_MM * scale };
}

/** Where a field's box sits on the canvas: its right and top edges, in canvas pixels. */
export function boxPosition(item: Pick<ChequeItem, 'x' | 'y'>, scale: number): { right: number; top: number } {
  return { right: item.x * scale, top: item.y * scale };
}

/**
 * A drag: the box started at `start` and the pointer moved by dx, dy screen
 * pixels. Moving right brings the box nearer the right edge; it never passes
 * the right or top edge of the canvas.
 */
export function draggedPosition(
  start: { right: number; top: number },
  dx: number,
  dy: number,
): { right: number; top: number } {
  return { right: Math.max(0, start.right - dx), top: Math.max(0, start.top + dy) };
}

/** The stored x and y of a box dropped at a canvas position: whole pixels at scale 1. */
export function droppedItemPosition(position: { right: number; top: number }, scale: number): { x: number; y: number } {
  return { x: Math.round(position.right / scale), y: Math.round(position.top / scale) };
}
