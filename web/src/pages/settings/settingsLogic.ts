// The rules behind the Settings page's controls, kept apart from the view so
// that they can be checked without rendering it.
import { invokeCommand } from '../../shell/transport/commandClient';
import {
  SELLER_PROFILE_KEYS,
  trackSettingWrites,
  useSettingsStore,
  type SellerProfile,
  type SellerProfileKey,
} from '../../stores/settingsStore';
import { errorText } from '../../shell/formatting/errorText';

export type Notify = { success: (text: string) => void; error: (text: string) => void };

export const NO_NAME_PROFILE = 'فروشگاه بدون نام';

const SELLER_KEYS = new Set<string>(SELLER_PROFILE_KEYS);

export function isSellerKey(key: string): key is SellerProfileKey {
  return SELLER_KEYS.has(key);
}


/**
 * Writes one setting (and, for a seller key, the active seller profile too) and
 * waits for the native answer: a refusal shows its text, never the success toast.
 */
export async function saveField(key: string, value: string, notify: Notify, toast?: string): Promise<boolean> {
  const store = useSettingsStore.getState();
  const failure = await trackSettingWrites(() => {
    void store.saveSetting(key, value);
    if (isSellerKey(key)) store.saveActiveSellerProfile({ [key]: value } as Partial<SellerProfile>);
  });
  if (failure) {
    notify.error(failure);
    return false;
  }
  if (toast) notify.success(toast);
  return true;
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
  useSettingsStore.setState(next);
  await runTracked(
    () => {
      void s.saveSetting('currency_preset', next.currencyPreset);
      void s.saveSetting('currency_label', next.currencyLabel);
      void s.saveSetting('currency_precision', String(next.currencyPrecision));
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
    s.setPrintReceiptWidthMm(width);
    s.setPrintReceiptPrintableWidthMm(0);
  }, notify);
}

export const IMAGE_PICK_FAILED = 'انتخاب تصویر انجام نشد';

/** Asks for an image file and stores its path; answers whether one was stored. */
export async function pickSellerImage(key: SellerProfileKey, notify: Notify): Promise<boolean> {
  let path: unknown;
  try {
    path = await invokeCommand<string | null>('pick_image_file');
  } catch (error) {
    notify.error(errorText(error) || IMAGE_PICK_FAILED);
    return false;
  }
  if (typeof path !== 'string' || path === '') return false;
  return saveField(key, path, notify, 'تصویر ذخیره شد');
}

const IMAGE_TYPES: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
};

function bytesOf(reply: unknown): Uint8Array | null {
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  if (Array.isArray(reply)) return Uint8Array.from(reply as number[]);
  if (reply && typeof reply === 'object' && Array.isArray((reply as { data?: unknown }).data)) {
    return Uint8Array.from((reply as { data: number[] }).data);
  }
  if (typeof reply === 'string') {
    try {
      return Uint8Array.from(atob(reply), (c) => c.charCodeAt(0));
    } catch {
      return null;
    }
  }
  return null;
}

/** Reads an image file through the native side into a data URL; null on any failure. */
export async function imageToDataUrl(path: string | null | undefined): Promise<string | null> {
  const trimmed = (path ?? '').trim();
  if (!trimmed) return null;
  try {
    const bytes = bytesOf(await invokeCommand('read_file_bytes', { path: trimmed }));
    if (!bytes) return null;
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    const dot = trimmed.lastIndexOf('.');
    const ext = dot >= 0 ? trimmed.slice(dot + 1).toLowerCase() : '';
    return `data:${IMAGE_TYPES[ext] ?? 'image/png'};base64,${btoa(binary)}`;
  } catch {
    return null;
  }
}
