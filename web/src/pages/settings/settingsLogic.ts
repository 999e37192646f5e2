// The rules behind the Settings page's controls, kept apart from the view so
// that they can be checked without rendering it.
import { pickImageFile } from '../../services/system';
import { applyZoom, defaultZoomFactor, writeZoomOverride } from '../../services/zoom';
import { errorText } from '../../formatting/errorText';
import { formatDateTime } from '../../formatting/dates';
import { useSellerProfileStore, type SellerProfile } from '../../stores/sellerProfileStore';
import {
  SELLER_PROFILE_FIELDS,
  SELLER_PROFILE_KEYS,
  settingText,
  trackSettingWrites,
  useSettingsStore,
  type SellerProfileKey,
  type SettingField,
  type SettingValues,
} from '../../stores/settingsStore';

export type Notify = { success: (text: string) => void; error: (text: string) => void };

/** Codes, addresses and commands: left to right, with Latin digits (the page's own font draws Persian ones). */
export const LATIN_LTR = { direction: 'ltr', fontFamily: "'Vazirmatn', sans-serif" } as const;

export const NO_NAME_PROFILE = 'فروشگاه بدون نام';

const PROFILE_KEY_OF = new Map<string, SellerProfileKey>(
  SELLER_PROFILE_KEYS.map((key) => [SELLER_PROFILE_FIELDS[key], key]),
);

/** The seller profile key a field mirrors, if it is one of the active profile's fields. */
export function sellerKeyOf(field: SettingField): SellerProfileKey | undefined {
  return PROFILE_KEY_OF.get(field);
}

/**
 * Changes one setting through its row (and, for a seller field, the active
 * seller profile too) and waits for the native answer: a refusal shows its
 * text, never the success toast.
 */
export async function changeSetting<F extends SettingField>(
  field: F,
  value: SettingValues[F],
  notify: Notify,
  toast?: string,
): Promise<boolean> {
  return runTracked(
    () => {
      void useSettingsStore.getState().setSetting(field, value);
      const key = sellerKeyOf(field);
      if (key) useSellerProfileStore.getState().saveActiveSellerProfile({ [key]: settingText(value) });
    },
    notify,
    toast,
  );
}

/** Runs a store action that writes settings itself, then shows its toast or the refusal. */
export async function runTracked(action: () => unknown, notify: Notify, toast?: string): Promise<boolean> {
  const failure = await trackSettingWrites(action);
  if (failure) {
    notify.error(failure);
    return false;
  }
  if (toast) notify.success(toast);
  return true;
}

export function profileName(profile: Pick<SellerProfile, 'title' | 'seller_name'> | null | undefined): string {
  return profile?.title || profile?.seller_name || NO_NAME_PROFILE;
}

/** The last two parts of a path, shown with "\" between them. */
export function shortPath(path: string): string {
  const parts = path.split(/[\\/]+/).filter((p) => p !== '');
  return parts.slice(-2).join('\\');
}

export type CurrencyPreset = 'toman' | 'rial' | 'custom';

export function currencyForPreset(preset: CurrencyPreset, label: string, precision: number) {
  return {
    currencyPreset: preset,
    currencyLabel: preset === 'rial' ? 'ریال' : preset === 'custom' ? label : 'تومان',
    currencyPrecision: preset === 'custom' ? precision : 0,
  };
}

export async function changeCurrencyPreset(preset: CurrencyPreset, notify: Notify) {
  const s = useSettingsStore.getState();
  const next = currencyForPreset(preset, s.currencyLabel, s.currencyPrecision);
  await runTracked(
    () => {
      void s.setSetting('currencyPreset', next.currencyPreset);
      void s.setSetting('currencyLabel', next.currencyLabel);
      void s.setSetting('currencyPrecision', next.currencyPrecision);
    },
    notify,
    'واحد پول بروزرسانی شد',
  );
}

/** A barcode label side: an empty or zero entry falls back to the default. */
export function labelSize(value: number | null | undefined, fallback: number): number {
  const n = Number(value);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

export async function changeReceiptWidth(width: 58 | 80, notify: Notify) {
  const s = useSettingsStore.getState();
  await runTracked(() => {
    void s.setSetting('printReceiptWidthMm', width);
    void s.setSetting('printReceiptPrintableWidthMm', 0);
  }, notify);
}

export const IMAGE_PICK_FAILED = 'انتخاب تصویر انجام نشد';

export type ImageField = 'storeLogoPath' | 'storeStampPath' | 'storeSignaturePath';

/** Asks for an image file and stores its path; answers whether one was stored. */
export async function pickSellerImage(field: ImageField, notify: Notify): Promise<boolean> {
  let path: unknown;
  try {
    path = await pickImageFile();
  } catch (error) {
    notify.error(errorText(error) || IMAGE_PICK_FAILED);
    return false;
  }
  if (typeof path !== 'string' || path === '') return false;
  return changeSetting(field, path, notify, 'تصویر ذخیره شد');
}

// The previews read the stored image through the shared output layer.
export { imageToDataUrl } from '../../output/imageDataUrl';

/** A stored time ("YYYY-MM-DD HH:MM:SS" or ISO) as the page shows times; the space is the date-time separator. */
export function formatStamp(value: string): string {
  return formatDateTime(/^\d{4}-\d\d-\d\d \d/.test(value) ? value.replace(' ', 'T') : value);
}

/** A count in Persian digits with Persian grouping. */
export function groupedPersian(n: number): string {
  return n.toLocaleString('fa-IR');
}

/**
 * Whether the conversion may run: a preview is in, none is running, and any
 * rounding it found has been accepted.
 */
export function conversionAllowed(
  previewing: boolean,
  preview: { indivisible_rows: number } | null,
  accepted: boolean,
): boolean {
  return !previewing && !!preview && (preview.indivisible_rows === 0 || accepted);
}

/**
 * A zoom chosen on the page: "auto" drops the stored choice and takes this
 * screen's default. The factor applies at once and the store learns it;
 * returns the confirmation text.
 */
export function chooseZoom(value: 'auto' | number): string {
  writeZoomOverride(value === 'auto' ? null : value);
  const factor = value === 'auto' ? defaultZoomFactor() : value;
  applyZoom(factor);
  useSettingsStore.getState().syncUiZoomFactor(factor);
  return value === 'auto' ? 'بزرگنمایی روی حالت خودکار تنظیم شد' : 'بزرگنمایی ذخیره شد';
}
