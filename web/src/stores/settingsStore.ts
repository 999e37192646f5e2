// The page's one store of preferences. It mirrors the native key/value settings
// the page needs and keeps a copy of some of them in local storage, so the page
// looks right before the native values arrive.
import { create } from 'zustand';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { currentNetworkMode, invokeCommand } from '../shell/transport/commandClient';
import { DEFAULT_CURRENCY_LABEL } from '../shell/constants';
import { runStartupLoads } from '../shell/dataSources';
import { printLayoutKey } from '../shell/formatting/printLayouts';
import { applyZoom, writeZoomOverride } from '../shell/layout/zoom';
import { errorText } from '../shell/formatting/errorText';

export const SETTINGS_STORAGE_KEY = 'orvandimax-settings';
export const LEGACY_SETTINGS_STORAGE_KEY = 'orvandi-settings';
export const CLIENT_ID_KEY = 'orvandimax-client-id';
export const LEGACY_CLIENT_ID_KEY = 'orvandi-client-id';
export const FONT_FAMILY_KEY = 'font_family';

export const DASHBOARD_LAYOUTS = [
  { id: 'classic', title: 'کلاسیک', description: 'چیدمان کلاسیک با کارتهای گرادیانی و نمودارهای بزرگ' },
  { id: 'pro', title: 'حرفهای', description: 'تحلیل فروش، کالاهای پرفروش، مشتریان برتر و هشدارهای معوق در یک نگاه' },
  { id: 'calendar', title: 'تقویم مالی', description: 'نمایش تقویم مالی با رویدادها، چکها و یادآوریها' },
] as const;
export type DashboardLayout = (typeof DASHBOARD_LAYOUTS)[number]['id'];

export function normalizeDashboardLayout(value: unknown): DashboardLayout {
  return DASHBOARD_LAYOUTS.some((l) => l.id === value) ? (value as DashboardLayout) : 'pro';
}

export const DEFAULT_SMS_THANK_YOU_TEMPLATE =
  'سلام {name} عزیز، فاکتور شماره {invoice_number} به مبلغ {amount} با موفقیت ثبت شد. از خرید شما سپاسگزاریم.';

export const DEFAULT_PRODUCT_COLUMNS = {
  purchase_price: true, sale_price: true, total_in: true, total_out: true,
  current_stock: true, reorder_point: true, profit: true,
};
export const DEFAULT_INVOICE_COLUMNS = { discount: false, tax: false, profit: false };
export type ProductColumns = typeof DEFAULT_PRODUCT_COLUMNS;
export type InvoiceColumns = typeof DEFAULT_INVOICE_COLUMNS;

// Seller profile keys and the store fields they mirror.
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
type SellerField = (typeof SELLER_PROFILE_FIELDS)[SellerProfileKey];
export const SELLER_PROFILE_KEYS = Object.keys(SELLER_PROFILE_FIELDS) as SellerProfileKey[];
export type SellerProfile = { id: string; title: string } & Record<SellerProfileKey, string>;

export type BackupResult =
  | { success: true; path?: string; silent?: boolean; zipPath?: string; fileName?: string; folderPath?: string }
  | { success: false; message: string }
  | { skipped: true; reason: string; error?: string };

type Values = {
  theme: 'light' | 'dark';
  fontFamily: string;
  uiZoom: number;
  dashboardLayout: DashboardLayout;
  lastBackup: string | null;
  databasePath: string;
  databaseFileExists: boolean;
  activeUsers: number;
  connectionStatusLoading: boolean;
  clientId: string;
  draftQtyInputMode: 'quick' | 'modal';
  productCodeMode: 'auto' | 'manual';
  allowOutOverStock: boolean;
  showZeroAndNegativeInReports: boolean;
  expiryWarningDays: number;
  stockQtyPrecision: number;
  productListColumnVisibility: ProductColumns;
  invoiceListColumnVisibility: InvoiceColumns;
  showProductNoteInList: boolean;
  autoBackupEnabled: boolean;
  autoBackupInterval: 'daily' | 'weekly';
  autoBackupPath: string;
  autoBackupLastRun: string;
  closeBackupPromptEnabled: boolean;
  hardDeleteManualPayments: boolean;
  invoiceFooterEnabled: boolean;
  proformaFooterEnabled: boolean;
  sellerProfiles: SellerProfile[];
  defaultSellerProfileId: string;
  taxEnabledDefault: boolean;
  discountEnabledDefault: boolean;
  taxModeDefault: 'percent' | 'fixed';
  discountModeDefault: 'percent' | 'fixed';
  taxValueDefault: number;
  discountValueDefault: number;
  invoiceAdjustmentsEnabled: boolean;
  invoiceLineItemNotesEnabled: boolean;
  allowDuplicateProductsInDocument: boolean;
  printInvoiceLineItemNotes: boolean;
  invoiceAccountSummaryMode: 'none' | 'balance' | 'summary';
  smsThankYouTemplate: string;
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
} & Record<SellerField, string>;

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
  loadSettings: () => Promise<void>;
  saveSetting: (key: string, value: string) => Promise<void>;
  setTheme: (theme: 'light' | 'dark') => void;
  setFontFamily: (font: string) => void;
  setUiZoom: (percent: number) => number;
  syncUiZoomFactor: (factor: number) => void;
  setDashboardLayout: (layout: unknown) => void;
  setDraftQtyInputMode: (mode: unknown) => void;
  setProductCodeMode: (mode: unknown) => void;
  setAllowOutOverStock: (on: boolean) => void;
  setShowProductNoteInList: (on: boolean) => void;
  setStockQtyPrecision: (precision: number) => void;
  setShowZeroAndNegativeInReports: (on: boolean) => void;
  setProductListColumnVisibility: (columns: Partial<ProductColumns>) => void;
  setInvoiceListColumnVisibility: (columns: Partial<InvoiceColumns>) => void;
  setExpiryWarningDays: (days: unknown) => void;
  setAutoBackupEnabled: (on: boolean) => void;
  setAutoBackupInterval: (interval: unknown) => void;
  setAutoBackupPath: (path: string) => void;
  setCloseBackupPromptEnabled: (on: boolean) => void;
  setHardDeleteManualPayments: (on: boolean) => void;
  setPrintUnofficialPageSize: (value: string) => void;
  setPrintUnofficialOrientation: (value: string) => void;
  setPrintOfficialPageSize: (value: string) => void;
  setPrintOfficialOrientation: (value: string) => void;
  setPrintReceiptWidthMm: (value: number) => void;
  setPrintReceiptPrintableWidthMm: (value: number) => void;
  getPrintSettings: () => PrintSettings;
  getInvoiceDefaults: () => Record<string, unknown>;
  getBrandingForPrint: () => Record<string, unknown>;
  getSellerProfileBranding: (profileId?: string | null) => Record<string, unknown>;
  selectDefaultSellerProfile: (id: string) => void;
  saveActiveSellerProfile: (changes: Partial<SellerProfile>) => SellerProfile;
  addSellerProfile: (name?: string) => SellerProfile;
  deleteSellerProfile: (id: string) => boolean;
  backupDatabase: () => Promise<BackupResult>;
  telegramBackupDatabase: () => Promise<BackupResult>;
  runAutoBackupIfDue: (silent?: boolean) => Promise<BackupResult>;
  runExitBackup: () => Promise<BackupResult>;
  connectToDatabase: () => Promise<BackupResult>;
  restoreDatabase: () => Promise<BackupResult>;
  startAutoBackupScheduler: () => void;
  stopAutoBackupScheduler: () => void;
  previewCurrencyConversion: (direction: string) => Promise<unknown>;
  applyCurrencyConversion: (direction: string, force?: boolean) => Promise<Record<string, unknown>>;
  clearAllData: () => Promise<void>;
  refreshConnectionStatus: () => Promise<void>;
  sendConnectionHeartbeat: () => Promise<void>;
  clearConnectionSession: () => Promise<void>;
  startConnectionHeartbeat: () => void;
  stopConnectionHeartbeat: () => void;
};

export type SettingsState = Values & Actions;

// ---------------------------------------------------------------------------
// Helpers

function randomChars(count: number): string {
  const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
  const bytes = new Uint8Array(count);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => alphabet[b % alphabet.length]).join('');
}

export function newSellerProfileId(): string {
  return `seller-${Date.now()}-${randomChars(6)}`;
}

/** This installation's heartbeat id; an older stored copy is moved to the new key. */
export function resolveClientId(): string {
  try {
    const current = window.localStorage.getItem(CLIENT_ID_KEY);
    if (current) return current;
    const legacy = window.localStorage.getItem(LEGACY_CLIENT_ID_KEY);
    if (legacy) {
      window.localStorage.setItem(CLIENT_ID_KEY, legacy);
      return legacy;
    }
  } catch {
    // falls through to a fresh id
  }
  const fresh = `client-${Date.now()}-${randomChars(8)}`;
  try {
    window.localStorage.setItem(CLIENT_ID_KEY, fresh);
  } catch {
    // the id holds for this page load
  }
  return fresh;
}

export function deviceName(): string {
  try {
    const platform = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData?.platform
      || navigator.platform || '';
    const language = navigator.language || '';
    return `${platform || 'Desktop'} - ${language || 'unknown'}`;
  } catch {
    return 'Desktop';
  }
}

const present = (v: string | null | undefined): v is string => v !== null && v !== undefined && v !== '';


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

function pad2(n: number) {
  return String(n).padStart(2, '0');
}

function localStamp(date = new Date()): string {
  return `${date.getFullYear()}${pad2(date.getMonth() + 1)}${pad2(date.getDate())}_${pad2(date.getHours())}${pad2(
    date.getMinutes(),
  )}${pad2(date.getSeconds())}`;
}

/** The folder of a file path, or '' when the path has no folder part. */
export function folderOf(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  const cut = Math.max(trimmed.lastIndexOf('\\'), trimmed.lastIndexOf('/'));
  if (cut <= 0) return '';
  return trimmed.slice(0, cut);
}

export function joinPath(folder: string, name: string): string {
  const separator = folder.includes('\\') ? '\\' : '/';
  return `${folder.replace(/[\\/]+$/, '')}${separator}${name}`;
}

export function isAutoBackupDue(interval: string, lastRun: string, now = Date.now()): boolean {
  if (!interval || interval === 'off') return false;
  if (!lastRun) return true;
  const last = Date.parse(lastRun);
  if (Number.isNaN(last)) return true;
  const span = interval === 'weekly' ? 7 * 86_400_000 : 86_400_000;
  return now - last >= span;
}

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

function numberOr(text: string, fallback: number): number {
  const n = Number(text);
  return Number.isFinite(n) ? n : fallback;
}

function normalizeProfile(raw: unknown, fallbackTitle: string): SellerProfile {
  const source = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));
  const profile = { id: text(source.id) || newSellerProfileId(), title: '' } as SellerProfile;
  for (const key of SELLER_PROFILE_KEYS) profile[key] = text(source[key]);
  profile.title = text(source.title).trim() || profile.seller_name || fallbackTitle;
  return profile;
}

export function parseSellerProfiles(text: string | null | undefined): SellerProfile[] {
  if (!present(text)) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.map((raw, i) => normalizeProfile(raw, `فروشگاه ${i + 1}`));
}

function profileFromFields(state: Values, id: string, title: string): SellerProfile {
  const profile = { id, title } as SellerProfile;
  for (const key of SELLER_PROFILE_KEYS) profile[key] = state[SELLER_PROFILE_FIELDS[key]] ?? '';
  return profile;
}

function fieldsFromProfile(profile: SellerProfile): Partial<Values> {
  const out: Partial<Record<SellerField, string>> = {};
  for (const key of SELLER_PROFILE_KEYS) out[SELLER_PROFILE_FIELDS[key]] = profile[key] ?? '';
  return out as Partial<Values>;
}

/** Folds the old separate bank fields into each profile's footer lines. */
export function mergeBankIntoFooter(profile: SellerProfile): SellerProfile {
  const lines: string[] = [];
  const footer = profile.invoice_footer.trim();
  const bank = profile.bank_name.trim();
  const card = profile.bank_card.trim();
  if (footer) lines.push(footer);
  if (bank) lines.push(`نام بانک: ${bank}`);
  if (card) lines.push(`شماره کارت / حساب: ${card}`);
  return { ...profile, invoice_footer: lines.join('\n'), bank_name: '', bank_card: '' };
}

// ---------------------------------------------------------------------------
// Defaults and the stored copy

function defaultValues(clientId: string): Values {
  const sellerDefaults = Object.fromEntries(
    Object.values(SELLER_PROFILE_FIELDS).map((field) => [field, '']),
  ) as Record<SellerField, string>;
  return {
    ...sellerDefaults,
    theme: 'light',
    fontFamily: 'Vazirmatn FD',
    uiZoom: 100,
    dashboardLayout: 'pro',
    lastBackup: null,
    databasePath: '',
    databaseFileExists: false,
    activeUsers: 1,
    connectionStatusLoading: false,
    clientId,
    draftQtyInputMode: 'quick',
    productCodeMode: 'auto',
    allowOutOverStock: false,
    showZeroAndNegativeInReports: true,
    expiryWarningDays: 30,
    stockQtyPrecision: 2,
    productListColumnVisibility: { ...DEFAULT_PRODUCT_COLUMNS },
    invoiceListColumnVisibility: { ...DEFAULT_INVOICE_COLUMNS },
    showProductNoteInList: false,
    autoBackupEnabled: false,
    autoBackupInterval: 'daily',
    autoBackupPath: '',
    autoBackupLastRun: '',
    closeBackupPromptEnabled: true,
    hardDeleteManualPayments: false,
    invoiceFooterEnabled: true,
    proformaFooterEnabled: true,
    sellerProfiles: [],
    defaultSellerProfileId: '',
    taxEnabledDefault: false,
    discountEnabledDefault: false,
    taxModeDefault: 'percent',
    discountModeDefault: 'percent',
    taxValueDefault: 0,
    discountValueDefault: 0,
    invoiceAdjustmentsEnabled: false,
    invoiceLineItemNotesEnabled: false,
    allowDuplicateProductsInDocument: false,
    printInvoiceLineItemNotes: false,
    invoiceAccountSummaryMode: 'none',
    smsThankYouTemplate: DEFAULT_SMS_THANK_YOU_TEMPLATE,
    currencyLabel: DEFAULT_CURRENCY_LABEL,
    currencyPrecision: 0,
    currencyPreset: 'toman',
    printThemeColor: '#1a5fb4',
    printUnofficialPageSize: 'a4',
    printUnofficialOrientation: 'portrait',
    printOfficialPageSize: 'a4',
    printOfficialOrientation: 'landscape',
    printReceiptWidthMm: 80,
    printReceiptPrintableWidthMm: 0,
    barcodeLabelWidthMm: 40,
    barcodeLabelHeightMm: 25,
  };
}

export const STORED_FIELDS = [
  'theme', 'fontFamily', 'uiZoom', 'dashboardLayout', 'lastBackup', 'clientId', 'draftQtyInputMode',
  'productCodeMode', 'allowOutOverStock', 'showZeroAndNegativeInReports', 'expiryWarningDays',
  'stockQtyPrecision', 'productListColumnVisibility', 'invoiceListColumnVisibility', 'showProductNoteInList',
  'autoBackupEnabled', 'autoBackupInterval', 'autoBackupPath', 'autoBackupLastRun', 'closeBackupPromptEnabled',
  'hardDeleteManualPayments', 'invoiceFooterEnabled', 'proformaFooterEnabled', 'invoiceLineItemNotesEnabled',
  'allowDuplicateProductsInDocument', 'printInvoiceLineItemNotes', 'invoiceAccountSummaryMode',
] as const satisfies readonly (keyof Values)[];
type StoredField = (typeof STORED_FIELDS)[number];
type StoredCopy = Pick<Values, StoredField>;

/** Reads the stored copy (or the older key's), giving nothing for a copy that cannot be read. */
const storedCopyStorage: PersistStorage<StoredCopy> = {
  getItem(name) {
    let text: string | null = null;
    try {
      text = window.localStorage.getItem(name) ?? window.localStorage.getItem(LEGACY_SETTINGS_STORAGE_KEY);
    } catch {
      return null;
    }
    if (!text) return null;
    try {
      const parsed = JSON.parse(text) as StorageValue<StoredCopy>;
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

/** Puts the stored fields over the defaults; a field of the wrong kind keeps its default. */
export function mergeStoredCopy<T extends Values>(stored: unknown, current: T): T {
  if (!stored || typeof stored !== 'object') return current;
  const copy = stored as Record<string, unknown>;
  const next: Record<string, unknown> = { ...current };
  for (const field of STORED_FIELDS) {
    if (!(field in copy)) continue;
    const value = copy[field];
    const base = current[field];
    if (field === 'productListColumnVisibility') next[field] = mergeColumns(DEFAULT_PRODUCT_COLUMNS, value);
    else if (field === 'invoiceListColumnVisibility') next[field] = mergeColumns(DEFAULT_INVOICE_COLUMNS, value);
    else if (field === 'lastBackup') {
      if (value === null || typeof value === 'string') next[field] = value;
    } else if (field === 'dashboardLayout') next[field] = normalizeDashboardLayout(value);
    else if (field === 'theme') {
      if (value === 'light' || value === 'dark') next[field] = value;
    } else if (typeof value === typeof base && (typeof value !== 'number' || Number.isFinite(value))) {
      next[field] = value;
    }
  }
  return next as T;
}

// ---------------------------------------------------------------------------
// The store

let heartbeatTimer: ReturnType<typeof setInterval> | null = null;
let autoBackupTimer: ReturnType<typeof setInterval> | null = null;

export const HEARTBEAT_INTERVAL_MS = 5_000;
export const AUTO_BACKUP_INTERVAL_MS = 30 * 60 * 1000;

async function getSetting(key: string): Promise<string | null> {
  const value = await invokeCommand<unknown>('get_setting', { key });
  if (value === null || value === undefined) return null;
  return typeof value === 'string' ? value : String(value);
}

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

export const useSettingsStore = create<SettingsState>()(
  persist(
    (set, get) => {
      const saveSetting = (key: string, value: string): Promise<void> => {
        const attempt = invokeCommand('set_setting', { key, value }).then(
          () => null,
          (error: unknown) => {
            console.error(error);
            return errorText(error) || SETTING_WRITE_FAILED_TEXT;
          },
        );
        writeWatchers.forEach((watch) => watch.push(attempt));
        return attempt.then(() => undefined);
      };

      const applyProfiles = (
        profiles: SellerProfile[],
        defaultId: string,
        write: (patch: Partial<Values>) => unknown = set,
      ) => {
        const active = profiles.find((p) => p.id === defaultId) ?? profiles[0];
        write({
          sellerProfiles: profiles,
          defaultSellerProfileId: active?.id ?? '',
          ...(active ? fieldsFromProfile(active) : {}),
        });
        return active;
      };

      const databaseFolder = async (): Promise<string> => {
        const { autoBackupPath, databasePath } = get();
        if (autoBackupPath) return autoBackupPath;
        let path = databasePath;
        if (!path) {
          const reply = await invokeCommand<unknown>('get_database_path');
          path = typeof reply === 'string' ? reply : '';
        }
        return folderOf(path);
      };

      return {
        ...defaultValues(resolveClientId()),

        saveSetting,
        settingsLoaded: false,

        async loadSettings() {
          // A value the user changes while the settings are being read is not
          // overwritten by the older stored value read before the change.
          const start = get();
          const written: Partial<Record<keyof Values, unknown>> = {};
          const apply = (patch: Partial<Values>): Partial<Values> => {
            const current = get();
            const kept: Record<string, unknown> = {};
            for (const [key, value] of Object.entries(patch) as [keyof Values, unknown][]) {
              const expected = key in written ? written[key] : start[key];
              if (current[key] !== expected) continue;
              kept[key] = value;
              written[key] = value;
            }
            set(kept as Partial<Values>);
            return kept as Partial<Values>;
          };
          try {
            // 1. the keys of the stored copy and the simple preferences
            const first = [
              'font_family', 'theme', 'dashboard_layout', 'last_backup', 'draft_qty_input_mode',
              'product_code_mode', 'allow_out_over_stock', 'show_product_note_in_list',
              'show_zero_negative_in_reports', 'expiry_warning_days', 'product_list_column_visibility',
              'invoice_list_column_visibility', 'auto_backup_enabled', 'auto_backup_interval', 'auto_backup_path',
              'auto_backup_last_run', 'close_backup_prompt_enabled', 'hard_delete_manual_payments',
            ];
            const v: Record<string, string | null> = {};
            for (const key of first) v[key] = await getSetting(key);

            // 2. font and theme
            if (present(v.font_family) && 'fontFamily' in apply({ fontFamily: v.font_family })) {
              setDocumentFont(v.font_family);
            }
            if (present(v.theme)) {
              const theme = v.theme === 'dark' ? 'dark' : 'light';
              if ('theme' in apply({ theme }) && theme === 'dark') setDarkClass(true);
            }

            // 3. the one-time move of the dashboard to the "pro" layout
            const migrated = await getSetting('dashboard_layout_pro_migration');
            if (present(migrated)) {
              if (present(v.dashboard_layout)) apply({ dashboardLayout: normalizeDashboardLayout(v.dashboard_layout) });
            } else {
              apply({ dashboardLayout: 'pro' });
              try {
                await invokeCommand('set_setting', { key: 'dashboard_layout', value: 'pro' });
                await invokeCommand('set_setting', { key: 'dashboard_layout_pro_migration', value: '1' });
              } catch (error) {
                console.error(error);
              }
            }

            // 4. modes and flags
            const patch: Partial<Values> = {};
            if (present(v.last_backup)) patch.lastBackup = v.last_backup;
            if (present(v.draft_qty_input_mode)) patch.draftQtyInputMode = v.draft_qty_input_mode === 'modal' ? 'modal' : 'quick';
            if (present(v.product_code_mode)) patch.productCodeMode = v.product_code_mode === 'manual' ? 'manual' : 'auto';
            if (present(v.allow_out_over_stock)) patch.allowOutOverStock = v.allow_out_over_stock === 'true';
            if (present(v.show_product_note_in_list)) patch.showProductNoteInList = v.show_product_note_in_list === 'true';
            if (present(v.hard_delete_manual_payments)) patch.hardDeleteManualPayments = v.hard_delete_manual_payments === 'true';

            // 5. stock precision
            const precision = await getSetting('stock_qty_precision');
            if (present(precision) && ['0', '2', '3', '4'].includes(precision.trim())) {
              patch.stockQtyPrecision = Number(precision);
            }

            // 6. report flag and the expiry warning window
            if (present(v.show_zero_negative_in_reports)) {
              patch.showZeroAndNegativeInReports = v.show_zero_negative_in_reports === 'true';
            }
            if (present(v.expiry_warning_days)) {
              const days = Number(v.expiry_warning_days);
              if (Number.isFinite(days) && days >= 1 && days <= 3650) patch.expiryWarningDays = Math.round(days);
            }

            // 7. list column choices
            for (const [key, field, defaults] of [
              ['product_list_column_visibility', 'productListColumnVisibility', DEFAULT_PRODUCT_COLUMNS],
              ['invoice_list_column_visibility', 'invoiceListColumnVisibility', DEFAULT_INVOICE_COLUMNS],
            ] as const) {
              const text = v[key];
              if (!present(text)) continue;
              try {
                (patch as Record<string, unknown>)[field] = mergeColumns(defaults, JSON.parse(text));
              } catch (error) {
                console.error(error);
              }
            }

            // 8. automatic backup
            if (present(v.auto_backup_enabled)) patch.autoBackupEnabled = v.auto_backup_enabled === 'true';
            if (present(v.auto_backup_interval)) patch.autoBackupInterval = v.auto_backup_interval === 'weekly' ? 'weekly' : 'daily';
            if (present(v.close_backup_prompt_enabled)) patch.closeBackupPromptEnabled = v.close_backup_prompt_enabled === 'true';
            if (v.auto_backup_path !== null && v.auto_backup_path !== undefined) patch.autoBackupPath = v.auto_backup_path;
            if (v.auto_backup_last_run !== null && v.auto_backup_last_run !== undefined) patch.autoBackupLastRun = v.auto_backup_last_run;
            apply(patch);

            // 9. seller, invoice, currency and print settings
            const text = (field: keyof Values) => (value: string) => ({ [field]: value });
            const flagTrue = (field: keyof Values) => (value: string) => ({ [field]: value === 'true' });
            const flagNotFalse = (field: keyof Values) => (value: string) => ({ [field]: value !== 'false' });
            const mode = (field: keyof Values) => (value: string) => ({ [field]: value === 'fixed' ? 'fixed' : 'percent' });
            const num = (field: keyof Values) => (value: string) => ({ [field]: numberOr(value, 0) });
            const size = (field: keyof Values, fallback: number) => (value: string) => {
              const n = Number(value);
              return { [field]: Number.isFinite(n) && n !== 0 ? n : fallback };
            };
            const conversions: [string, (value: string) => Partial<Values>][] = [
              ['seller_name', text('sellerName')],
              ['seller_address', text('sellerAddress')],
              ['seller_economic_number', text('sellerEconomicNumber')],
              ['seller_national_id', text('sellerNationalId')],
              ['seller_province', text('sellerProvince')],
              ['seller_city', text('sellerCity')],
              ['seller_address_detail', text('sellerAddressDetail')],
              ['seller_postal_code', text('sellerPostalCode')],
              ['seller_registration', text('sellerRegistration')],
              ['seller_phone', text('sellerPhone')],
              ['bank_name', text('bankName')],
              ['bank_card', text('bankCard')],
              ['invoice_footer', text('invoiceFooter')],
              ['proforma_footer', text('proformaFooter')],
              ['invoice_footer_enabled', flagNotFalse('invoiceFooterEnabled')],
              ['proforma_footer_enabled', flagNotFalse('proformaFooterEnabled')],
              ['store_logo_path', text('storeLogoPath')],
              ['store_stamp_path', text('storeStampPath')],
              ['store_signature_path', text('storeSignaturePath')],
              ['tax_enabled_default', flagTrue('taxEnabledDefault')],
              ['tax_mode_default', mode('taxModeDefault')],
              ['tax_value_default', num('taxValueDefault')],
              ['discount_enabled_default', flagTrue('discountEnabledDefault')],
              ['discount_mode_default', mode('discountModeDefault')],
              ['discount_value_default', num('discountValueDefault')],
              ['invoice_adjustments_enabled', flagTrue('invoiceAdjustmentsEnabled')],
              ['invoice_line_item_notes_enabled', flagTrue('invoiceLineItemNotesEnabled')],
              ['allow_duplicate_products_in_document', flagTrue('allowDuplicateProductsInDocument')],
              ['print_invoice_line_item_notes', flagTrue('printInvoiceLineItemNotes')],
              ['invoice_account_summary_mode', (value) => ({
                invoiceAccountSummaryMode: value === 'balance' || value === 'summary' ? value : 'none',
              })],
              ['currency_label', text('currencyLabel')],
              ['currency_precision', (value) => ({ currencyPrecision: value.trim() === '2' ? 2 : 0 })],
              ['currency_preset', (value) => ({
                currencyPreset: value === 'rial' || value === 'custom' ? value : 'toman',
              })],
              ['print_theme_color', text('printThemeColor')],
              ['print_unofficial_page_size', text('printUnofficialPageSize')],
              ['print_unofficial_orientation', text('printUnofficialOrientation')],
              ['print_official_page_size', text('printOfficialPageSize')],
              ['print_official_orientation', text('printOfficialOrientation')],
              ['print_receipt_width_mm', (value) => ({ printReceiptWidthMm: value.trim() === '58' ? 58 : 80 })],
              ['print_receipt_printable_width_mm', (value) => {
                const n = Number(value);
                return { printReceiptPrintableWidthMm: Number.isFinite(n) && n > 0 ? n : 0 };
              }],
              ['barcode_label_width_mm', size('barcodeLabelWidthMm', 40)],
              ['barcode_label_height_mm', size('barcodeLabelHeightMm', 25)],
              ['sms_thank_you_template', text('smsThankYouTemplate')],
            ];
            for (const [key, convert] of conversions) {
              const value = await getSetting(key);
              if (present(value)) apply(convert(value));
            }

            // 10. the older single address field
            if (!get().sellerAddressDetail && get().sellerAddress) apply({ sellerAddressDetail: get().sellerAddress });

            // 11. seller profiles
            let profiles = parseSellerProfiles(await getSetting('seller_profiles'));
            const storedDefaultId = (await getSetting('default_seller_profile_id')) ?? '';
            if (profiles.length === 0) {
              profiles = [profileFromFields(get(), newSellerProfileId(), get().sellerName || 'فروشگاه اصلی')];
              await saveSetting('seller_profiles', JSON.stringify(profiles));
            }
            const active = applyProfiles(profiles, storedDefaultId, apply);
            if (active && active.id !== storedDefaultId) await saveSetting('default_seller_profile_id', active.id);

            // 12. the one-time merge of the bank fields into the footers
            if ((await getSetting('invoice_footer_bank_merged')) !== 'true') {
              const merged = get().sellerProfiles.map(mergeBankIntoFooter);
              const mergedActive = applyProfiles(merged, get().defaultSellerProfileId, apply);
              await saveSetting('seller_profiles', JSON.stringify(merged));
              await saveSetting('invoice_footer', mergedActive?.invoice_footer ?? '');
              await saveSetting('bank_name', '');
              await saveSetting('bank_card', '');
              await saveSetting('invoice_footer_bank_merged', 'true');
            }

            // 13. connection and backups
            await get().refreshConnectionStatus();
            get().startConnectionHeartbeat();
            get().startAutoBackupScheduler();
          } catch (error) {
            console.error(error);
          } finally {
            set({ settingsLoaded: true });
          }
        },

        setTheme(theme) {
          const next = theme === 'dark' ? 'dark' : 'light';
          set({ theme: next });
          setDarkClass(next === 'dark');
        },
        setFontFamily(font) {
          set({ fontFamily: font });
          setDocumentFont(font);
        },
        setUiZoom(percent) {
          const held = Math.min(150, Math.max(70, Math.round(Number(percent) || 100)));
          set({ uiZoom: held });
          writeZoomOverride(held / 100);
          applyZoom(held / 100);
          return held;
        },
        syncUiZoomFactor(factor) {
          set({ uiZoom: Math.min(150, Math.max(70, Math.round(factor * 100))) });
        },
        setDashboardLayout: (layout) => set({ dashboardLayout: normalizeDashboardLayout(layout) }),
        setDraftQtyInputMode: (m) => set({ draftQtyInputMode: m === 'modal' ? 'modal' : 'quick' }),
        setProductCodeMode: (m) => set({ productCodeMode: m === 'manual' ? 'manual' : 'auto' }),
        setAllowOutOverStock: (on) => set({ allowOutOverStock: !!on }),
        setShowProductNoteInList: (on) => set({ showProductNoteInList: !!on }),
        setStockQtyPrecision(precision) {
          if ([0, 2, 3, 4].includes(precision)) set({ stockQtyPrecision: precision });
        },
        setShowZeroAndNegativeInReports: (on) => set({ showZeroAndNegativeInReports: !!on }),
        setProductListColumnVisibility: (columns) =>
          set({ productListColumnVisibility: mergeColumns(DEFAULT_PRODUCT_COLUMNS, columns) }),
        setInvoiceListColumnVisibility: (columns) =>
          set({ invoiceListColumnVisibility: mergeColumns(DEFAULT_INVOICE_COLUMNS, columns) }),
        setExpiryWarningDays(days) {
          const n = Number(days);
          if (Number.isFinite(n) && n >= 1 && n <= 3650) set({ expiryWarningDays: Math.round(n) });
        },
        setAutoBackupEnabled: (on) => set({ autoBackupEnabled: !!on }),
        setAutoBackupInterval: (interval) => set({ autoBackupInterval: interval === 'weekly' ? 'weekly' : 'daily' }),
        setAutoBackupPath: (path) => set({ autoBackupPath: String(path ?? '').trim() }),
        setCloseBackupPromptEnabled: (on) => set({ closeBackupPromptEnabled: !!on }),
        setHardDeleteManualPayments: (on) => set({ hardDeleteManualPayments: !!on }),

        setPrintUnofficialPageSize(value) {
          set({ printUnofficialPageSize: value });
          void saveSetting('print_unofficial_page_size', value);
        },
        setPrintUnofficialOrientation(value) {
          set({ printUnofficialOrientation: value });
          void saveSetting('print_unofficial_orientation', value);
        },
        setPrintOfficialPageSize(value) {
          set({ printOfficialPageSize: value });
          void saveSetting('print_official_page_size', value);
        },
        setPrintOfficialOrientation(value) {
          set({ printOfficialOrientation: value });
          void saveSetting('print_official_orientation', value);
        },
        setPrintReceiptWidthMm(value) {
          const width = Number(value) === 58 ? 58 : 80;
          set({ printReceiptWidthMm: width });
          void saveSetting('print_receipt_width_mm', String(width));
        },
        setPrintReceiptPrintableWidthMm(value) {
          const n = Number(value);
          const width = Number.isFinite(n) && n > 0 ? n : 0;
          set({ printReceiptPrintableWidthMm: width });
          void saveSetting('print_receipt_printable_width_mm', String(width));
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
        getBrandingForPrint() {
          const s = get();
          return {
            seller_name: s.sellerName,
            seller_address: s.sellerAddress,
            seller_economic_number: s.sellerEconomicNumber,
            seller_national_id: s.sellerNationalId,
            seller_province: s.sellerProvince,
            seller_city: s.sellerCity,
            seller_address_detail: s.sellerAddressDetail,
            seller_postal_code: s.sellerPostalCode,
            seller_registration: s.sellerRegistration,
            seller_phone: s.sellerPhone,
            invoice_footer: s.invoiceFooter,
            invoice_footer_enabled: s.invoiceFooterEnabled,
            proforma_footer: s.proformaFooter,
            proforma_footer_enabled: s.proformaFooterEnabled,
            store_logo_path: s.storeLogoPath,
            store_stamp_path: s.storeStampPath,
            store_signature_path: s.storeSignaturePath,
            print_theme_color: s.printThemeColor,
          };
        },
        getSellerProfileBranding(profileId) {
          const s = get();
          const profile =
            s.sellerProfiles.find((p) => p.id === profileId) ??
            s.sellerProfiles.find((p) => p.id === s.defaultSellerProfileId) ??
            s.sellerProfiles[0];
          if (!profile) return get().getBrandingForPrint();
          const out: Record<string, unknown> = {};
          for (const key of SELLER_PROFILE_KEYS) out[key] = profile[key];
          return {
            ...out,
            print_theme_color: s.printThemeColor,
            seller_profile_id: profile.id ?? null,
            seller_profile_title: profile.title || profile.seller_name || '',
            invoice_footer_enabled: s.invoiceFooterEnabled,
            proforma_footer_enabled: s.proformaFooterEnabled,
          };
        },

        selectDefaultSellerProfile(id) {
          const profile = get().sellerProfiles.find((p) => p.id === id);
          if (!profile) return;
          set({ defaultSellerProfileId: id, ...fieldsFromProfile(profile) });
          void saveSetting('default_seller_profile_id', id);
        },
        saveActiveSellerProfile(changes) {
          const s = get();
          const base =
            s.sellerProfiles.find((p) => p.id === s.defaultSellerProfileId) ??
            profileFromFields(s, newSellerProfileId(), s.sellerName || 'فروشگاه اصلی');
          const profile = normalizeProfile({ ...base, ...changes }, 'فروشگاه');
          const exists = s.sellerProfiles.some((p) => p.id === base.id);
          const profiles = exists
            ? s.sellerProfiles.map((p) => (p.id === base.id ? profile : p))
            : [...s.sellerProfiles, profile];
          set({ sellerProfiles: profiles, defaultSellerProfileId: profile.id, ...fieldsFromProfile(profile) });
          void saveSetting('seller_profiles', JSON.stringify(profiles));
          return profile;
        },
        addSellerProfile(name) {
          const s = get();
          const profile = { id: newSellerProfileId(), title: '' } as SellerProfile;
          for (const key of SELLER_PROFILE_KEYS) profile[key] = '';
          profile.title = (name ?? '').trim() || `فروشگاه ${s.sellerProfiles.length + 1}`;
          const profiles = [...s.sellerProfiles, profile];
          set({ sellerProfiles: profiles, defaultSellerProfileId: profile.id, ...fieldsFromProfile(profile) });
          void saveSetting('seller_profiles', JSON.stringify(profiles));
          void saveSetting('default_seller_profile_id', profile.id);
          return profile;
        },
        deleteSellerProfile(id) {
          const s = get();
          if (s.sellerProfiles.length <= 1) return false;
          const profiles = s.sellerProfiles.filter((p) => p.id !== id);
          if (profiles.length === s.sellerProfiles.length) return false;
          const defaultId = s.defaultSellerProfileId === id ? profiles[0].id : s.defaultSellerProfileId;
          applyProfiles(profiles, defaultId);
          void saveSetting('seller_profiles', JSON.stringify(profiles));
          void saveSetting('default_seller_profile_id', get().defaultSellerProfileId);
          return true;
        },

        async backupDatabase() {
          const name = `orvandimax_backup_${new Date().toISOString().slice(0, 10)}.db`;
          try {
            const target = await invokeCommand<string | null>('show_save_dialog', { defaultPath: name });
            if (!target) return { success: false, message: 'مسیر ذخیرهسازی انتخاب نشد' };
            await invokeCommand('backup_database', { targetPath: target });
            set({ lastBackup: new Date().toISOString() });
            return { success: true, path: target };
          } catch (error) {
            throw new Error(`خطا در پشتیبانگیری: ${errorText(error)}`);
          }
        },
        async telegramBackupDatabase() {
          try {
            const reply = (await invokeCommand<Record<string, string>>('prepare_backup_for_telegram')) ?? {};
            set({ lastBackup: new Date().toISOString() });
            return { success: true, zipPath: reply.zipPath, fileName: reply.fileName, folderPath: reply.folderPath };
          } catch (error) {
            throw new Error(`خطا در آمادهسازی پشتیبان تلگرام: ${errorText(error)}`);
          }
        },
        async runAutoBackupIfDue(silent = true) {
          const s = get();
          if (!s.autoBackupEnabled) return { skipped: true, reason: 'disabled' };
          // A client installation would copy its own unused database, not the shared one.
          if (currentNetworkMode() === 'client') return { skipped: true, reason: 'client_mode' };
          if (!isAutoBackupDue(s.autoBackupInterval, s.autoBackupLastRun)) return { skipped: true, reason: 'not_due' };
          try {
            const folder = await databaseFolder();
            if (!folder) return { skipped: true, reason: 'path_missing' };
            const target = joinPath(folder, `orvandimax_auto_backup_${localStamp()}.db`);
            await invokeCommand('backup_database', { targetPath: target });
            const now = new Date().toISOString();
            set({ lastBackup: now, autoBackupLastRun: now });
            await saveSetting('auto_backup_last_run', now);
            return silent ? { success: true, silent: true } : { success: true, path: target };
          } catch (error) {
            if (silent) return { skipped: true, reason: 'failed', error: errorText(error) };
            throw new Error(`خطا در پشتیبانگیری خودکار: ${errorText(error)}`);
          }
        },
        async runExitBackup() {
          try {
            const name = `OrvandiMax_${localStamp()}.db`;
            let target: string;
            if (get().autoBackupPath) {
              target = joinPath(get().autoBackupPath, name);
            } else {
              const chosen = await invokeCommand<string | null>('show_save_dialog', { defaultPath: name });
              if (!chosen) return { skipped: true, reason: 'cancelled' };
              target = chosen;
            }
            await invokeCommand('backup_database', { targetPath: target });
            set({ lastBackup: new Date().toISOString() });
            return { success: true, path: target };
          } catch (error) {
            return { skipped: true, reason: 'failed', error: errorText(error) };
          }
        },
        async connectToDatabase() {
          try {
            const source = await invokeCommand<string | null>('show_open_dialog');
            if (!source) return { success: false, message: 'فایل انتخاب نشد' };
            await invokeCommand('restore_database', { sourcePath: source });
            await get().refreshConnectionStatus();
            await get().sendConnectionHeartbeat();
            await runStartupLoads(['products', 'contacts', 'documents']);
            return { success: true };
          } catch (error) {
            throw new Error(`خطا در اتصال دیتابیس: ${errorText(error)}`);
          }
        },
        restoreDatabase() {
          return get().connectToDatabase();
        },
        startAutoBackupScheduler() {
          if (autoBackupTimer) return;
          const run = () => {
            get().runAutoBackupIfDue(true).catch((error) => console.error(error));
          };
          autoBackupTimer = setInterval(run, AUTO_BACKUP_INTERVAL_MS);
          run();
        },
        stopAutoBackupScheduler() {
          if (autoBackupTimer) clearInterval(autoBackupTimer);
          autoBackupTimer = null;
        },

        previewCurrencyConversion(direction) {
          return invokeCommand('preview_currency_conversion', { direction });
        },
        async applyCurrencyConversion(direction, force = false) {
          const reply = ((await invokeCommand('apply_currency_conversion', { direction, force })) ?? {}) as Record<
            string,
            unknown
          >;
          const preset = reply.currency_preset;
          set({
            currencyLabel: typeof reply.currency_label === 'string' ? reply.currency_label : get().currencyLabel,
            currencyPreset: preset === 'rial' || preset === 'custom' || preset === 'toman' ? preset : get().currencyPreset,
            currencyPrecision: 0,
          });
          return reply;
        },
        async clearAllData() {
          try {
            await invokeCommand('clear_all_data');
          } catch (error) {
            throw new Error(`خطا در پاکسازی اطلاعات: ${errorText(error)}`);
          }
          window.location.reload();
        },

        async refreshConnectionStatus() {
          set({ connectionStatusLoading: true });
          try {
            const reply = ((await invokeCommand('get_connection_status')) ?? {}) as Record<string, unknown>;
            set({
              databasePath: typeof reply.database_path === 'string' ? reply.database_path : '',
              databaseFileExists: !!reply.file_exists,
              activeUsers: Number(reply.active_users) || 0,
              connectionStatusLoading: false,
            });
          } catch (error) {
            set({ connectionStatusLoading: false });
            console.error(error);
          }
        },
        async sendConnectionHeartbeat() {
          try {
            const reply = await invokeCommand('update_connection_heartbeat', {
              clientId: get().clientId,
              deviceName: deviceName(),
            });
            set({ activeUsers: Number(reply) || 0 });
          } catch (error) {
            console.error(error);
          }
        },
        async clearConnectionSession() {
          try {
            await invokeCommand('remove_connection_session', { clientId: get().clientId });
          } catch (error) {
            console.error(error);
          }
        },
        startConnectionHeartbeat() {
          if (heartbeatTimer) return;
          heartbeatTimer = setInterval(() => void get().sendConnectionHeartbeat(), HEARTBEAT_INTERVAL_MS);
          void get().sendConnectionHeartbeat();
        },
        stopConnectionHeartbeat() {
          if (heartbeatTimer) {
            clearInterval(heartbeatTimer);
            heartbeatTimer = null;
          }
          void get().clearConnectionSession();
        },
      };
    },
    {
      name: SETTINGS_STORAGE_KEY,
      version: 0,
      storage: storedCopyStorage,
      partialize: (state) => Object.fromEntries(STORED_FIELDS.map((f) => [f, state[f]])) as StoredCopy,
      merge: (stored, current) => mergeStoredCopy(stored, current),
      onRehydrateStorage: () => (state) => {
        if (state) setDarkClass(state.theme === 'dark');
      },
    },
  ),
);

/** Stops the timers of the store; for tests and the shell's unmount. */
export function stopSettingsTimers() {
  if (heartbeatTimer) clearInterval(heartbeatTimer);
  if (autoBackupTimer) clearInterval(autoBackupTimer);
  heartbeatTimer = null;
  autoBackupTimer = null;
}
