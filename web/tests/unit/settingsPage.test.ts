import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  changeCurrencyPreset,
  changeReceiptWidth,
  changeSetting,
  chooseZoom,
  currencyForPreset,
  imageToDataUrl,
  labelSize,
  pickSellerImage,
  runTracked,
  shortPath,
} from '../../src/pages/settings/settingsLogic';
import { useSellerProfileStore, type SellerProfile } from '../../src/stores/sellerProfileStore';
import { stopSettingsTimers } from '../../src/stores/settingsLoad';
import { useSettingsStore } from '../../src/stores/settingsStore';
import { ZOOM_OVERRIDE_KEY } from '../../src/services/zoom';
import { installFakeHost, removeFakeHost, settingsTable } from './fakeHost';

function recorder() {
  const shown: [string, string][] = [];
  return {
    shown,
    notify: { success: (t: string) => shown.push(['success', t]), error: (t: string) => shown.push(['error', t]) },
  };
}

/** A settings table whose writes of the keys in `refused` are refused with the native text. */
function hostWith(
  initial: Record<string, string> = {},
  refused: string[] = [],
  extra?: (cmd: string, args: Record<string, unknown>) => unknown,
) {
  const table = settingsTable(initial);
  installFakeHost((cmd, args) => {
    if (cmd === 'set_setting' && refused.includes(String(args.key))) throw new Error('دسترسی به این بخش مجاز نیست');
    const value = extra?.(cmd, args);
    if (value !== undefined) return value;
    return table.handle(cmd, args);
  });
  return table;
}

function profile(id: string, fields: Partial<SellerProfile>): SellerProfile {
  return {
    id,
    title: '',
    seller_name: '',
    seller_address: '',
    seller_economic_number: '',
    seller_national_id: '',
    seller_province: '',
    seller_city: '',
    seller_address_detail: '',
    seller_postal_code: '',
    seller_registration: '',
    seller_phone: '',
    bank_name: '',
    bank_card: '',
    invoice_footer: '',
    proforma_footer: '',
    store_logo_path: '',
    store_stamp_path: '',
    store_signature_path: '',
    ...fields,
  };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  const a = profile('a', { title: 'شعبه یک', seller_name: 'فروشگاه الف', seller_city: 'تهران' });
  const b = profile('b', {
    title: 'شعبه دو',
    seller_name: 'فروشگاه ب',
    seller_city: 'شیراز',
    store_logo_path: '/x/b.png',
  });
  useSellerProfileStore.setState({ sellerProfiles: [a, b], defaultSellerProfileId: 'a' });
  useSettingsStore.setState({ sellerName: 'فروشگاه الف', sellerCity: 'تهران', storeLogoPath: '' });
});

afterEach(() => {
  stopSettingsTimers();
  removeFakeHost();
  vi.restoreAllMocks();
});

describe('changing one setting', () => {
  it('shows the toast only after the native side stored the value', async () => {
    const table = hostWith();
    const { shown, notify } = recorder();
    expect(await changeSetting('allowOutOverStock', true, notify, 'تنظیم ذخیره شد')).toBe(true);
    expect(table.values.get('allow_out_over_stock')).toBe('true');
    expect(shown).toEqual([['success', 'تنظیم ذخیره شد']]);
  });

  it('shows the refusal and never the success toast when the write is refused', async () => {
    hostWith({}, ['allow_out_over_stock']);
    const { shown, notify } = recorder();
    expect(await changeSetting('allowOutOverStock', true, notify, 'تنظیم ذخیره شد')).toBe(false);
    expect(shown).toEqual([['error', 'دسترسی به این بخش مجاز نیست']]);
  });

  it('writes a seller key into the active profile too, and a refused profile write is reported', async () => {
    const table = hostWith();
    const { shown, notify } = recorder();
    await changeSetting('sellerCity', 'اصفهان', notify);
    expect(table.values.get('seller_city')).toBe('اصفهان');
    const stored = JSON.parse(table.values.get('seller_profiles')!) as SellerProfile[];
    expect(stored.find((p) => p.id === 'a')?.seller_city).toBe('اصفهان');
    expect(stored.find((p) => p.id === 'b')?.seller_city).toBe('شیراز');
    expect(shown).toEqual([]);

    hostWith({}, ['seller_profiles']);
    await changeSetting('sellerCity', 'کرج', notify, 'ذخیره شد');
    expect(shown).toEqual([['error', 'دسترسی به این بخش مجاز نیست']]);
  });
});

describe('seller profiles', () => {
  it('deleting the active of two profiles makes the other active with all its fields', async () => {
    const table = hostWith();
    const { shown, notify } = recorder();
    await runTracked(() => useSellerProfileStore.getState().deleteSellerProfile('a'), notify, 'پروفایل حذف شد');
    const s = useSettingsStore.getState();
    expect(useSellerProfileStore.getState().defaultSellerProfileId).toBe('b');
    expect([s.sellerName, s.sellerCity, s.storeLogoPath]).toEqual(['فروشگاه ب', 'شیراز', '/x/b.png']);
    expect(table.values.get('default_seller_profile_id')).toBe('b');
    expect(shown).toEqual([['success', 'پروفایل حذف شد']]);
  });

  it('a refused new profile shows the refusal instead of "created"', async () => {
    hostWith({}, ['seller_profiles']);
    const { shown, notify } = recorder();
    await runTracked(
      () => useSellerProfileStore.getState().addSellerProfile('شعبه مرکزی'),
      notify,
      'پروفایل جدید ساخته شد',
    );
    expect(shown).toEqual([['error', 'دسترسی به این بخش مجاز نیست']]);
  });
});

describe('currency, receipt and label rules', () => {
  it.each([
    ['custom', 'دلار', 2, { currencyLabel: 'دلار', currencyPrecision: 2 }],
    ['toman', 'دلار', 2, { currencyLabel: 'تومان', currencyPrecision: 0 }],
    ['rial', 'تومان', 2, { currencyLabel: 'ریال', currencyPrecision: 0 }],
  ] as const)('preset %s from %s/%d', (preset, label, precision, expected) => {
    expect(currencyForPreset(preset, label, precision)).toEqual({ currencyPreset: preset, ...expected });
  });

  it('a preset change writes preset, label and precision together', async () => {
    const table = hostWith();
    useSettingsStore.setState({ currencyLabel: 'دلار', currencyPrecision: 2, currencyPreset: 'custom' });
    const { shown, notify } = recorder();
    await changeCurrencyPreset('toman', notify);
    expect(table.writes).toEqual([
      ['currency_preset', 'toman'],
      ['currency_label', 'تومان'],
      ['currency_precision', '0'],
    ]);
    expect(shown).toEqual([['success', 'واحد پول بروزرسانی شد']]);
  });

  it('changing the receipt paper from 80 to 58 resets the printable width to the paper default', async () => {
    const table = hostWith();
    useSettingsStore.setState({ printReceiptWidthMm: 80, printReceiptPrintableWidthMm: 70 });
    await changeReceiptWidth(58, recorder().notify);
    expect(useSettingsStore.getState().printReceiptPrintableWidthMm).toBe(0);
    expect(table.writes).toEqual([
      ['print_receipt_width_mm', '58'],
      ['print_receipt_printable_width_mm', '0'],
    ]);
  });

  it.each([
    [0, 40, 40],
    [null, 25, 25],
    [60, 40, 60],
    [undefined, 40, 40],
  ])('label side %s (default %d) is %d', (value, fallback, expected) => {
    expect(labelSize(value, fallback)).toBe(expected);
  });

  it.each([
    ['/home/u/Pictures/logo.png', 'Pictures\\logo.png'],
    ['C:\\Users\\u\\stamp.jpg', 'u\\stamp.jpg'],
    ['logo.png', 'logo.png'],
  ])('shows %s as %s', (path, shown) => {
    expect(shortPath(path)).toBe(shown);
  });
});

describe('the zoom of the view', () => {
  it.each([
    { name: 'a chosen factor is kept', value: 1.25 as const, stored: '1.25', factor: 1.25, text: 'بزرگنمایی ذخیره شد' },
    // This test screen is wide, so its default is the full size.
    {
      name: 'auto drops the kept factor',
      value: 'auto' as const,
      stored: null,
      factor: 1,
      text: 'بزرگنمایی روی حالت خودکار تنظیم شد',
    },
  ])('$name, applies at once and tells the store', async ({ value, stored, factor, text }) => {
    const zooms: unknown[] = [];
    installFakeHost(() => null, { zoom: (m) => void zooms.push(m.factor) });
    localStorage.setItem(ZOOM_OVERRIDE_KEY, '0.75');
    useSettingsStore.setState({ uiZoom: 75 });
    expect(chooseZoom(value)).toBe(text);
    expect(localStorage.getItem(ZOOM_OVERRIDE_KEY)).toBe(stored);
    expect(useSettingsStore.getState().uiZoom).toBe(factor * 100);
    await vi.waitFor(() => expect(zooms).toEqual([factor]));
    localStorage.removeItem(ZOOM_OVERRIDE_KEY);
  });
});

describe('seller images', () => {
  it('stores the picked path with its toast; a cancelled dialog changes nothing', async () => {
    let answer: string | null = '/home/u/logo.webp';
    const table = hostWith({}, [], (cmd) => (cmd === 'pick_image_file' ? answer : undefined));
    const { shown, notify } = recorder();
    expect(await pickSellerImage('storeLogoPath', notify)).toBe(true);
    expect(table.values.get('store_logo_path')).toBe('/home/u/logo.webp');
    expect(useSettingsStore.getState().storeLogoPath).toBe('/home/u/logo.webp');
    expect(shown).toEqual([['success', 'تصویر ذخیره شد']]);

    answer = null;
    table.writes.length = 0;
    expect(await pickSellerImage('storeStampPath', notify)).toBe(false);
    expect(table.writes).toEqual([]);
    expect(shown).toHaveLength(1);
  });

  it.each([
    ['پنجره باز نشد', 'پنجره باز نشد'],
    ['', 'انتخاب تصویر انجام نشد'],
  ])('a failing dialog "%s" shows "%s"', async (text, expected) => {
    hostWith({}, [], (cmd) => {
      if (cmd === 'pick_image_file') throw new Error(text);
      return undefined;
    });
    const { shown, notify } = recorder();
    await pickSellerImage('storeLogoPath', notify);
    expect(shown).toEqual([['error', expected]]);
  });

  it('previews an image as a data URL typed by its extension, and nothing when it cannot be read', async () => {
    hostWith({}, [], (cmd, args) => {
      if (cmd !== 'read_file_bytes') return undefined;
      if (String(args.path).includes('missing')) throw new Error('No such file');
      return [137, 80, 78, 71];
    });
    expect(await imageToDataUrl(' /a/Logo.JPG ')).toBe('data:image/jpeg;base64,iVBORw==');
    expect(await imageToDataUrl('/a/logo.bmp')).toBe('data:image/png;base64,iVBORw==');
    expect(await imageToDataUrl('/a/missing.png')).toBeNull();
    expect(await imageToDataUrl('   ')).toBeNull();
  });
});
