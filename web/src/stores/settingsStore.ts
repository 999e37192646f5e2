// The page's preferences. Each setting is one row of SETTINGS below: its
// native key, the store field that mirrors it, its default, the rule that reads
// its stored text, and whether local storage keeps a copy so that the page
// looks right before the native values arrive. Loading (settingsLoad.ts), the
// one setter, the stored copy and the Settings page controls all read the rows.
import { create } from 'zustand';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import * as settings from '../services/settings';
import type { ReplyOf } from '../transport/commandClient';
import { errorText } from '../formatting/errorText';
import { DEFAULT_CURRENCY_LABEL } from '../formatting/constants';
import { printLayoutKey } from '../formatting/printLayouts';
import { applyZoom, writeZoomOverride } from '../services/zoom';

export const SETTINGS_STORAGE_KEY = 'orvandimax-settings';
export const LEGACY_SETTINGS_STORAGE_KEY = 'orvandi-settings';
export const FONT_FAMILY_KEY = 'font_family';

export const DASHBOARD_LAYOUTS = [
  { id: 'classic', title: 'کلاسیک', description: 'چیدمان کلاسیک با کارت‌های گرادیانی و نمودارهای بزرگ' },
  { id: 'pro', title: 'حرفه‌ای', description: 'تحلیل فروش، کالاهای پرفروش، مشتریان برتر و هشدارهای معوق در یک نگاه' },
  { id: 'calendar', title: 'تقویم مالی', description: 'نمایش تقویم مالی با رویدادها، چک‌ها و یادآوری‌ها' },
] as const;
export type DashboardLayout = (typeof DASHBOARD_LAYOUTS)[number]['id'];

export function normalizeDashboardLayout(value: unknown): DashboardLayout {
  return DASHBOARD_LAYOUTS.some((l) => l.id === value) ? (value as DashboardLayout) : 'pro';
}

export const DEFAULT_SMS_THANK_YOU_TEMPLATE =
  'سلام {name} عزیز، فاکتور شماره {invoice_number} به مبلغ {amount} با موفقیت ثبت شد. از خرید شما سپاسگزاریم.';

export const DEFAULT_PRODUCT_COLUMNS = {
  purchase_price: true,
  sale_price: true,
  total_in: true,
  total_out: true,
  current_stock: true,
  reorder_point: true,
  profit: true,
};
export const DEFAULT_INVOICE_COLUMNS = { discount: false, tax: false, profit: false };
export type ProductColumns = typeof DEFAULT_PRODUCT_COLUMNS;
export type InvoiceColumns = typeof DEFAULT_INVOICE_COLUMNS;

// The seller keys of a profile and the store fields that show the active one.
export const SELLER_PROFILE_FIELDS = {
  seller_name: 'sellerName',
  seller_address: 'sellerAddress',
  seller_economic_number: 'sellerEconomicNumber',
  seller_national_id: 'sellerNationalId',
  seller_province: 'sellerProvince',
  seller_city: 'sellerCity',
  seller_address_detail: 'sellerAddressDetail',
  seller_postal_code: 'sellerPostalCode',
  seller_registration: 'sellerRegistration',
  seller_phone: 'sellerPhone',
  bank_name: 'bankName',
  bank_card: 'bankCard',
  invoice_footer: 'invoiceFooter',
  proforma_footer: 'proformaFooter',
  store_logo_path: 'storeLogoPath',
  store_stamp_path: 'storeStampPath',
  store_signature_path: 'storeSignaturePath',
} as const;
export type SellerProfileKey = keyof typeof SELLER_PROFILE_FIELDS;
export type SellerField = (typeof SELLER_PROFILE_FIELDS)[SellerProfileKey];
export const SELLER_PROFILE_KEYS = Object.keys(SELLER_PROFILE_FIELDS) as SellerProfileKey[];

export type SettingValues = {
  fontFamily: string;
  theme: 'light' | 'dark';
  uiZoom: number;
  dashboardLayout: DashboardLayout;
  lastBackup: string | null;
  draftQtyInputMode: 'quick' | 'modal';
  productCodeMode: 'auto' | 'manual';
  allowOutOverStock: boolean;
  showProductNoteInList: boolean;
  showZeroAndNegativeInReports: boolean;
  expiryWarningDays: number;
  productListColumnVisibility: ProductColumns;
  invoiceListColumnVisibility: InvoiceColumns;
  autoBackupEnabled: boolean;
  autoBackupInterval: 'daily' | 'weekly';
  autoBackupPath: string;
  autoBackupLastRun: string;
  closeBackupPromptEnabled: boolean;
  hardDeleteManualPayments: boolean;
  stockQtyPrecision: number;
  invoiceFooterEnabled: boolean;
  proformaFooterEnabled: boolean;
  taxEnabledDefault: boolean;
  taxModeDefault: 'percent' | 'fixed';
  taxValueDefault: number;
  discountEnabledDefault: boolean;
  discountModeDefault: 'percent' | 'fixed';
  discountValueDefault: number;
  invoiceAdjustmentsEnabled: boolean;
  invoiceLineItemNotesEnabled: boolean;
  allowDuplicateProductsInDocument: boolean;
  printInvoiceLineItemNotes: boolean;
  invoiceAccountSummaryMode: 'none' | 'balance' | 'summary';
  currencyLabel: string;
  currencyPrecision: number;
  currencyPreset: 'toman' | 'rial' | 'custom';
  printThemeColor: string;
  printUnofficialPageSize: string;
  printUnofficialOrientation: string;
  printOfficialPageSize: string;
  printOfficialOrientation: string;
  printReceiptWidthMm: number;
  printReceiptPrintableWidthMm: number;
  barcodeLabelWidthMm: number;
  barcodeLabelHeightMm: number;
  smsThankYouTemplate: string;
} & Record<SellerField, string>;
export type SettingField = keyof SettingValues;

export type SettingRow<F extends SettingField = SettingField> = {
  /** The native key; null for a preference of this page alone. */
  key: string | null;
  field: F;
  fallback: SettingValues[F];
  /** The field's one rule: a stored text to its value, or undefined to keep the value it has. */
  parse: (text: string) => SettingValues[F] | undefined;
  /** Kept in the local stored copy. */
  stored?: boolean;
  /** Read in the first round, before the one-time moves (see settingsLoad.ts). */
  early?: boolean;
  /** An empty stored text is a value of its own; otherwise it leaves the field as it is. */
  emptyIsValue?: boolean;
  /** What the document must show when the value changes. */
  effect?: (value: SettingValues[F]) => void;
  /** A value put in once, remembered under `marker`; later loads read the stored text. */
  oneTimeMove?: { marker: string; value: SettingValues[F] };
};
type AnyRow = { [F in SettingField]: SettingRow<F> }[SettingField];
/** A row of any field, for code that walks the whole table. */
export type LooseRow = Omit<SettingRow, 'fallback' | 'parse' | 'effect' | 'oneTimeMove'> & {
  fallback: unknown;
  parse: (text: string) => unknown;
  effect?: (value: never) => void;
  oneTimeMove?: { marker: string; value: unknown };
};

// ---------------------------------------------------------------------------
// Rules

const text = (t: string) => t;
const flag = (t: string) => t === 'true';
const flagNotFalse = (t: string) => t !== 'false';
const number = (t: string) => {
  const n = Number(t);
  return Number.isFinite(n) ? n : 0;
};
const oneOf =
  <T extends string>(choices: readonly T[], fallback: T) =>
  (t: string): T =>
    (choices as readonly string[]).includes(t) ? (t as T) : fallback;
const adjustmentMode = oneOf(['percent', 'fixed'] as const, 'percent');
const labelSide = (fallback: number) => (t: string) => {
  const n = Number(t);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
};

function mergeColumns<T extends Record<string, boolean>>(defaults: T, given: unknown): T {
  const out = { ...defaults };
  if (given && typeof given === 'object') {
    for (const key of Object.keys(defaults) as (keyof T)[]) {
      const value = (given as Record<string, unknown>)[key as string];
      if (typeof value === 'boolean') (out as Record<string, boolean>)[key as string] = value;
    }
  }
  return out;
}

const columns =
  <T extends Record<string, boolean>>(defaults: T) =>
  (t: string): T | undefined => {
    try {
      return mergeColumns(defaults, JSON.parse(t));
    } catch (error) {
      console.error(error);
      return undefined;
    }
  };

export function fontStack(font: string): string {
  return `"${font.replace(/"/g, '')}", "Vazirmatn FD", "Vazirmatn", sans-serif`;
}

export function setDocumentFont(font: string) {
  const stack = fontStack(font);
  document.documentElement.style.setProperty('--font-family', stack);
  document.body.style.fontFamily = stack;
}

function setDarkClass(dark: boolean) {
  document.documentElement.classList.toggle('dark', dark);
}

const row = <F extends SettingField>(r: SettingRow<F>) => r as AnyRow;

function sellerRow(key: SellerProfileKey) {
  return row({ key, field: SELLER_PROFILE_FIELDS[key], fallback: '', parse: text });
}

// ---------------------------------------------------------------------------
// The rows, in the order they are read

const ROWS: readonly AnyRow[] = [
  row({
    key: 'font_family',
    field: 'fontFamily',
    fallback: 'Vazirmatn FD',
    parse: text,
    stored: true,
    early: true,
    effect: setDocumentFont,
  }),
  row({
    key: 'theme',
    field: 'theme',
    fallback: 'light',
    parse: (t) => (t === 'dark' ? 'dark' : 'light'),
    stored: true,
    early: true,
    effect: (theme) => setDarkClass(theme === 'dark'),
  }),
  row({
    key: 'dashboard_layout',
    field: 'dashboardLayout',
    fallback: 'pro',
    parse: normalizeDashboardLayout,
    stored: true,
    early: true,
    oneTimeMove: { marker: 'dashboard_layout_pro_migration', value: 'pro' },
  }),
  row({ key: 'last_backup', field: 'lastBackup', fallback: null, parse: text, stored: true, early: true }),
  row({
    key: 'draft_qty_input_mode',
    field: 'draftQtyInputMode',
    fallback: 'quick',
    parse: (t) => (t === 'modal' ? 'modal' : 'quick'),
    stored: true,
    early: true,
  }),
  row({
    key: 'product_code_mode',
    field: 'productCodeMode',
    fallback: 'auto',
    parse: (t) => (t === 'manual' ? 'manual' : 'auto'),
    stored: true,
    early: true,
  }),
  row({
    key: 'allow_out_over_stock',
    field: 'allowOutOverStock',
    fallback: false,
    parse: flag,
    stored: true,
    early: true,
  }),
  row({
    key: 'show_product_note_in_list',
    field: 'showProductNoteInList',
    fallback: false,
    parse: flag,
    stored: true,
    early: true,
  }),
  row({
    key: 'show_zero_negative_in_reports',
    field: 'showZeroAndNegativeInReports',
    fallback: true,
    parse: flag,
    stored: true,
    early: true,
  }),
  row({
    key: 'expiry_warning_days',
    field: 'expiryWarningDays',
    fallback: 30,
    stored: true,
    early: true,
    parse: (t) => {
      const n = Number(t);
      return Number.isFinite(n) && n >= 1 && n <= 3650 ? Math.round(n) : undefined;
    },
  }),
  row({
    key: 'product_list_column_visibility',
    field: 'productListColumnVisibility',
    fallback: DEFAULT_PRODUCT_COLUMNS,
    parse: columns(DEFAULT_PRODUCT_COLUMNS),
    stored: true,
    early: true,
  }),
  row({
    key: 'invoice_list_column_visibility',
    field: 'invoiceListColumnVisibility',
    fallback: DEFAULT_INVOICE_COLUMNS,
    parse: columns(DEFAULT_INVOICE_COLUMNS),
    stored: true,
    early: true,
  }),
  row({
    key: 'auto_backup_enabled',
    field: 'autoBackupEnabled',
    fallback: false,
    parse: flag,
    stored: true,
    early: true,
  }),
  row({
    key: 'auto_backup_interval',
    field: 'autoBackupInterval',
    fallback: 'daily',
    parse: (t) => (t === 'weekly' ? 'weekly' : 'daily'),
    stored: true,
    early: true,
  }),
  row({
    key: 'auto_backup_path',
    field: 'autoBackupPath',
    fallback: '',
    parse: (t) => t.trim(),
    stored: true,
    early: true,
    emptyIsValue: true,
  }),
  row({
    key: 'auto_backup_last_run',
    field: 'autoBackupLastRun',
    fallback: '',
    parse: text,
    stored: true,
    early: true,
    emptyIsValue: true,
  }),
  row({
    key: 'close_backup_prompt_enabled',
    field: 'closeBackupPromptEnabled',
    fallback: true,
    parse: flag,
    stored: true,
    early: true,
  }),
  row({
    key: 'hard_delete_manual_payments',
    field: 'hardDeleteManualPayments',
    fallback: false,
    parse: flag,
    stored: true,
    early: true,
  }),

  row({
    key: 'stock_qty_precision',
    field: 'stockQtyPrecision',
    fallback: 2,
    stored: true,
    parse: (t) => (['0', '2', '3', '4'].includes(t.trim()) ? Number(t) : undefined),
  }),
  ...(
    [
      'seller_name',
      'seller_address',
      'seller_economic_number',
      'seller_national_id',
      'seller_province',
      'seller_city',
      'seller_address_detail',
      'seller_postal_code',
      'seller_registration',
      'seller_phone',
      'bank_name',
      'bank_card',
      'invoice_footer',
      'proforma_footer',
    ] as const
  ).map(sellerRow),
  row({
    key: 'invoice_footer_enabled',
    field: 'invoiceFooterEnabled',
    fallback: true,
    parse: flagNotFalse,
    stored: true,
  }),
  row({
    key: 'proforma_footer_enabled',
    field: 'proformaFooterEnabled',
    fallback: true,
    parse: flagNotFalse,
    stored: true,
  }),
  ...(['store_logo_path', 'store_stamp_path', 'store_signature_path'] as const).map(sellerRow),
  row({ key: 'tax_enabled_default', field: 'taxEnabledDefault', fallback: false, parse: flag }),
  row({ key: 'tax_mode_default', field: 'taxModeDefault', fallback: 'percent', parse: adjustmentMode }),
  row({ key: 'tax_value_default', field: 'taxValueDefault', fallback: 0, parse: number }),
  row({ key: 'discount_enabled_default', field: 'discountEnabledDefault', fallback: false, parse: flag }),
  row({ key: 'discount_mode_default', field: 'discountModeDefault', fallback: 'percent', parse: adjustmentMode }),
  row({ key: 'discount_value_default', field: 'discountValueDefault', fallback: 0, parse: number }),
  row({ key: 'invoice_adjustments_enabled', field: 'invoiceAdjustmentsEnabled', fallback: false, parse: flag }),
  row({
    key: 'invoice_line_item_notes_enabled',
    field: 'invoiceLineItemNotesEnabled',
    fallback: false,
    parse: flag,
    stored: true,
  }),
  row({
    key: 'allow_duplicate_products_in_document',
    field: 'allowDuplicateProductsInDocument',
    fallback: false,
    parse: flag,
    stored: true,
  }),
  row({
    key: 'print_invoice_line_item_notes',
    field: 'printInvoiceLineItemNotes',
    fallback: false,
    parse: flag,
    stored: true,
  }),
  row({
    key: 'invoice_account_summary_mode',
    field: 'invoiceAccountSummaryMode',
    fallback: 'none',
    parse: oneOf(['none', 'balance', 'summary'] as const, 'none'),
    stored: true,
  }),
  row({ key: 'currency_label', field: 'currencyLabel', fallback: DEFAULT_CURRENCY_LABEL, parse: text }),
  row({ key: 'currency_precision', field: 'currencyPrecision', fallback: 0, parse: (t) => (t.trim() === '2' ? 2 : 0) }),
  row({
    key: 'currency_preset',
    field: 'currencyPreset',
    fallback: 'toman',
    parse: oneOf(['toman', 'rial', 'custom'] as const, 'toman'),
  }),
  row({ key: 'print_theme_color', field: 'printThemeColor', fallback: '#1a5fb4', parse: text }),
  row({ key: 'print_unofficial_page_size', field: 'printUnofficialPageSize', fallback: 'a4', parse: text }),
  row({ key: 'print_unofficial_orientation', field: 'printUnofficialOrientation', fallback: 'portrait', parse: text }),
  row({ key: 'print_official_page_size', field: 'printOfficialPageSize', fallback: 'a4', parse: text }),
  row({ key: 'print_official_orientation', field: 'printOfficialOrientation', fallback: 'landscape', parse: text }),
  row({
    key: 'print_receipt_width_mm',
    field: 'printReceiptWidthMm',
    fallback: 80,
    parse: (t) => (t.trim() === '58' ? 58 : 80),
  }),
  row({
    key: 'print_receipt_printable_width_mm',
    field: 'printReceiptPrintableWidthMm',
    fallback: 0,
    parse: (t) => {
      const n = Number(t);
      return Number.isFinite(n) && n > 0 ? n : 0;
    },
  }),
  row({ key: 'barcode_label_width_mm', field: 'barcodeLabelWidthMm', fallback: 40, parse: labelSide(40) }),
  row({ key: 'barcode_label_height_mm', field: 'barcodeLabelHeightMm', fallback: 25, parse: labelSide(25) }),
  row({
    key: 'sms_thank_you_template',
    field: 'smsThankYouTemplate',
    fallback: DEFAULT_SMS_THANK_YOU_TEMPLATE,
    parse: text,
  }),

  row({
    key: null,
    field: 'uiZoom',
    fallback: 100,
    stored: true,
    parse: (t) => {
      const n = Number(t);
      return Number.isFinite(n) ? Math.min(150, Math.max(70, Math.round(n))) : undefined;
    },
  }),
];

export const SETTINGS: readonly LooseRow[] = ROWS;

const BY_FIELD = new Map<string, LooseRow>(SETTINGS.map((r) => [r.field, r]));

export function settingRow<F extends SettingField>(field: F): SettingRow<F> {
  const found = BY_FIELD.get(field);
  if (!found) throw new Error(`no setting row for ${field}`);
  return found as unknown as SettingRow<F>;
}

/** The stored text of a value: flags as true/false, lists of choices as JSON. */
export function settingText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value !== null && typeof value === 'object') return JSON.stringify(value);
  return String(value ?? '');
}

/** A stored text read by the row's rule; null or (for most rows) '' leaves the field as it is. */
export function readSettingText(r: Pick<LooseRow, 'parse' | 'emptyIsValue'>, stored: string | null): unknown {
  if (stored === null || (stored === '' && !r.emptyIsValue)) return undefined;
  return r.parse(stored);
}

function defaultValues(): SettingValues {
  return Object.fromEntries(
    SETTINGS.map((r) => [r.field, r.fallback && typeof r.fallback === 'object' ? { ...r.fallback } : r.fallback]),
  ) as SettingValues;
}

// ---------------------------------------------------------------------------
// The stored copy

const STORED_ROWS = SETTINGS.filter((r) => r.stored);
type StoredCopy = Partial<SettingValues>;

/** Reads the stored copy (or the older key's), giving nothing for a copy that cannot be read. */
const storedCopyStorage: PersistStorage<StoredCopy> = {
  getItem(name) {
    let stored: string | null;
    try {
      stored = window.localStorage.getItem(name) ?? window.localStorage.getItem(LEGACY_SETTINGS_STORAGE_KEY);
    } catch {
      return null;
    }
    if (!stored) return null;
    try {
      const parsed = JSON.parse(stored) as StorageValue<StoredCopy>;
      if (!parsed || typeof parsed !== 'object' || !parsed.state || typeof parsed.state !== 'object') return null;
      return parsed;
    } catch (error) {
      console.error(error);
      return null;
    }
  },
  setItem(name, value) {
    try {
      window.localStorage.setItem(name, JSON.stringify(value));
    } catch (error) {
      console.error(error);
    }
  },
  removeItem(name) {
    try {
      window.localStorage.removeItem(name);
    } catch {
      // nothing stored to remove
    }
  },
};

// A stored value must be of its default's kind (a text where the default is
// empty); the row's rule then reads it as it reads the native text.
function sameKind(value: unknown, fallback: unknown): boolean {
  if (fallback === null) return value === null || typeof value === 'string';
  if (typeof value !== typeof fallback) return false;
  if (typeof value === 'number') return Number.isFinite(value);
  return typeof value !== 'object' || value !== null;
}

/** Puts the stored fields over the defaults; a field of the wrong kind keeps its default. */
export function mergeStoredCopy<T extends SettingValues>(stored: unknown, current: T): T {
  if (!stored || typeof stored !== 'object') return current;
  const copy = stored as Record<string, unknown>;
  const next: Record<string, unknown> = { ...current };
  for (const r of STORED_ROWS) {
    if (!(r.field in copy)) continue;
    const value = copy[r.field];
    if (!sameKind(value, r.fallback)) continue;
    const read = value === null ? null : r.parse(settingText(value));
    if (read !== undefined) next[r.field] = read;
  }
  return next as T;
}

// ---------------------------------------------------------------------------
// Writes

// Writes started while a watcher is open, so that a caller can tell whether
// the writes behind one action were refused (the store itself never throws).
const writeWatchers = new Set<Promise<string | null>[]>();
export const SETTING_WRITE_FAILED_TEXT = 'ذخیره تنظیمات انجام نشد';

/**
 * Runs `action` and waits for every setting write it started; answers the
 * first refusal's text, or null when all were stored.
 */
export async function trackSettingWrites(action: () => unknown): Promise<string | null> {
  const started: Promise<string | null>[] = [];
  writeWatchers.add(started);
  try {
    await action();
  } finally {
    writeWatchers.delete(started);
  }
  const results = await Promise.all(started);
  return results.find((r) => r !== null) ?? null;
}

/** Writes one native setting; answers the refusal's text or null. Watched by trackSettingWrites. */
export function writeSetting(key: string, value: string): Promise<string | null> {
  const attempt = settings.setSetting(key, value).then(
    () => null,
    (error: unknown) => {
      console.error(error);
      return errorText(error) || SETTING_WRITE_FAILED_TEXT;
    },
  );
  writeWatchers.forEach((watch) => watch.push(attempt));
  return attempt;
}

// ---------------------------------------------------------------------------
// The store

export type PrintSettings = {
  themeColor: string;
  unofficialLayout: string;
  officialLayout: string;
  unofficialPageSize: string;
  unofficialOrientation: string;
  officialPageSize: string;
  officialOrientation: string;
  receiptWidthMm: 58 | 80;
  receiptPrintableWidthMm: number;
  printLineItemNotes: boolean;
  accountSummaryMode: 'none' | 'balance' | 'summary';
};

type Actions = {
  // True once the stored settings have been read at least once: a screen that
  // writes whole lists (the seller profiles) must not write over values it has
  // not seen yet.
  settingsLoaded: boolean;
  /**
   * The one setter: the value goes through the field's rule (a value the rule
   * refuses changes nothing), then to the document and the native setting.
   */
  setSetting: <F extends SettingField>(field: F, value: SettingValues[F]) => Promise<string | null>;
  /** Takes values the native side already holds, writing nothing back. */
  adopt: (patch: Partial<SettingValues>) => void;
  setUiZoom: (percent: number) => number;
  syncUiZoomFactor: (factor: number) => void;
  getPrintSettings: () => PrintSettings;
  getInvoiceDefaults: () => Record<string, unknown>;
  applyCurrencyConversion: (direction: string, force?: boolean) => Promise<ReplyOf<'apply_currency_conversion'>>;
};

export type SettingsState = SettingValues & Actions;

export const useSettingsStore = create<SettingsState>()(
  persist(
    (set, get) => ({
      ...defaultValues(),
      settingsLoaded: false,

      setSetting(field, value) {
        const r = settingRow(field);
        const next = r.parse(settingText(value));
        if (next === undefined) return Promise.resolve(null);
        set({ [field]: next } as Partial<SettingsState>);
        r.effect?.(next);
        return r.key === null ? Promise.resolve(null) : writeSetting(r.key, settingText(next));
      },
      adopt: (patch) => set(patch),

      setUiZoom(percent) {
        const held = settingRow('uiZoom').parse(String(percent)) ?? 100;
        set({ uiZoom: held });
        writeZoomOverride(held / 100);
        applyZoom(held / 100);
        return held;
      },
      syncUiZoomFactor(factor) {
        const held = settingRow('uiZoom').parse(String(factor * 100));
        if (held !== undefined) set({ uiZoom: held });
      },

      getPrintSettings() {
        const s = get();
        const printable = Number(s.printReceiptPrintableWidthMm);
        return {
          themeColor: s.printThemeColor,
          unofficialLayout: printLayoutKey(s.printUnofficialPageSize, s.printUnofficialOrientation),
          officialLayout: printLayoutKey(s.printOfficialPageSize, s.printOfficialOrientation),
          unofficialPageSize: s.printUnofficialPageSize,
          unofficialOrientation: s.printUnofficialOrientation,
          officialPageSize: s.printOfficialPageSize,
          officialOrientation: s.printOfficialOrientation,
          receiptWidthMm: Number(s.printReceiptWidthMm) === 58 ? 58 : 80,
          receiptPrintableWidthMm: Number.isFinite(printable) ? printable : 0,
          printLineItemNotes: !!s.printInvoiceLineItemNotes,
          accountSummaryMode:
            s.invoiceAccountSummaryMode === 'balance' || s.invoiceAccountSummaryMode === 'summary'
              ? s.invoiceAccountSummaryMode
              : 'none',
        };
      },
      getInvoiceDefaults() {
        const s = get();
        const on = s.invoiceAdjustmentsEnabled;
        const taxMode = s.taxModeDefault === 'fixed' ? 'fixed' : 'percent';
        const discountMode = s.discountModeDefault === 'fixed' ? 'fixed' : 'percent';
        const taxValue = Number(s.taxValueDefault) || 0;
        const discountValue = Number(s.discountValueDefault) || 0;
        return {
          invoice_adjustments_enabled: on,
          tax_enabled: on && s.taxEnabledDefault,
          tax_mode: taxMode,
          tax_rate: taxMode === 'percent' ? taxValue : 0,
          tax_value: taxMode === 'fixed' ? Math.round(taxValue) : 0,
          discount_enabled: on && s.discountEnabledDefault,
          discount_mode: discountMode,
          discount_rate: discountMode === 'percent' ? discountValue : 0,
          discount_value: discountMode === 'fixed' ? Math.round(discountValue) : 0,
          adjustment_scope: 'invoice',
          currency_label: s.currencyLabel || DEFAULT_CURRENCY_LABEL,
          currency_precision: Number(s.currencyPrecision) === 2 ? 2 : 0,
        };
      },

      async applyCurrencyConversion(direction, force = false) {
        const reply = await settings.applyCurrencyConversion(direction, force);
        // The native side wrote these settings in the conversion's transaction; take them as they are.
        set({
          currencyLabel: reply.currency_label,
          currencyPreset: settingRow('currencyPreset').parse(reply.currency_preset),
          currencyPrecision: 0,
        });
        return reply;
      },
    }),
    {
      name: SETTINGS_STORAGE_KEY,
      version: 0,
      storage: storedCopyStorage,
      partialize: (state) => Object.fromEntries(STORED_ROWS.map((r) => [r.field, state[r.field]])) as StoredCopy,
      merge: (stored, current) => mergeStoredCopy(stored, current),
      onRehydrateStorage: () => (state) => {
        if (state) setDarkClass(state.theme === 'dark');
      },
    },
  ),
);
