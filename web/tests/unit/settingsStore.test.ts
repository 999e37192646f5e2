import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost, settingsTable } from './fakeHost';

// The store reads its stored copy and the client id when its module loads, so
// every case prepares local storage first and then imports a fresh module.
async function freshStore() {
  vi.resetModules();
  // the fresh modules need their own bridge to the fake host installed by the case
  const bridge = await import('../../src/transport/hostBridge');
  delete window.__orvandimaxHost;
  bridge.initHostBridge();
  return {
    ...(await import('../../src/stores/settingsStore')),
    ...(await import('../../src/stores/settingsLoad')),
    ...(await import('../../src/stores/backupStore')),
    ...(await import('../../src/stores/connectionStore')),
    ...(await import('../../src/stores/sellerProfileStore')),
    ...(await import('../../src/transport/commandClient')),
  };
}

let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  document.documentElement.className = '';
  // the store writes failures of its background work to the console
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(async () => {
  const { stopSettingsTimers } = await import('../../src/stores/settingsLoad');
  stopSettingsTimers();
  removeFakeHost();
  vi.useRealTimers();
});

describe('stored copy', () => {
  it('restores the stored fields over the defaults and writes {state, version 0} after a change', async () => {
    localStorage.setItem(
      'orvandimax-settings',
      JSON.stringify({
        state: { theme: 'dark', uiZoom: 120, expiryWarningDays: 45, currencyLabel: 'ریال' },
        version: 0,
      }),
    );
    const { useSettingsStore } = await freshStore();
    const s = useSettingsStore.getState();
    expect(s.theme).toBe('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(s.uiZoom).toBe(120);
    expect(s.expiryWarningDays).toBe(45);
    expect(s.currencyLabel).toBe('تومان'); // not part of the stored copy

    void s.setSetting('allowOutOverStock', true);
    const stored = JSON.parse(localStorage.getItem('orvandimax-settings')!);
    expect(stored.version).toBe(0);
    expect(stored.state.allowOutOverStock).toBe(true);
    expect(stored.state).not.toHaveProperty('sellerName');
    expect(stored.state).not.toHaveProperty('databasePath');
  });

  it('reads the older key when the new one is missing', async () => {
    localStorage.setItem(
      'orvandi-settings',
      JSON.stringify({
        state: { dashboardLayout: 'calendar', productCodeMode: 'manual', closeBackupPromptEnabled: false },
        version: 0,
      }),
    );
    const { useSettingsStore } = await freshStore();
    const s = useSettingsStore.getState();
    expect(s.dashboardLayout).toBe('calendar');
    expect(s.productCodeMode).toBe('manual');
    expect(s.closeBackupPromptEnabled).toBe(false);
  });

  it.each([
    ['text that is no JSON', '{not json'],
    ['a copy without state', JSON.stringify({ version: 0 })],
    [
      'fields of the wrong kind',
      JSON.stringify({ state: { theme: 'purple', uiZoom: 'big', lastBackup: 5, dashboardLayout: 'old' }, version: 0 }),
    ],
  ])('keeps the defaults for %s', async (_name, text) => {
    localStorage.setItem('orvandimax-settings', text);
    const { useSettingsStore } = await freshStore();
    const s = useSettingsStore.getState();
    expect(s.theme).toBe('light');
    expect(s.uiZoom).toBe(100);
    expect(s.lastBackup).toBeNull();
    expect(s.dashboardLayout).toBe('pro');
  });

  it('merges stored column choices over the defaults, ignoring unknown keys', async () => {
    localStorage.setItem(
      'orvandimax-settings',
      JSON.stringify({
        state: { productListColumnVisibility: { profit: false, bogus: false, sale_price: 'no' } },
        version: 0,
      }),
    );
    const { useSettingsStore, DEFAULT_PRODUCT_COLUMNS } = await freshStore();
    expect(useSettingsStore.getState().productListColumnVisibility).toEqual({
      ...DEFAULT_PRODUCT_COLUMNS,
      profit: false,
    });
  });

  it('moves an older client id to the new key, or makes one', async () => {
    localStorage.setItem('orvandi-client-id', 'client-1-abcdefgh');
    let { useConnectionStore } = await freshStore();
    expect(useConnectionStore.getState().clientId).toBe('client-1-abcdefgh');
    expect(localStorage.getItem('orvandimax-client-id')).toBe('client-1-abcdefgh');

    localStorage.clear();
    ({ useConnectionStore } = await freshStore());
    const id = useConnectionStore.getState().clientId;
    expect(id).toMatch(/^client-\d+-[0-9a-z]{8}$/);
    expect(localStorage.getItem('orvandimax-client-id')).toBe(id);
  });
});

describe('loadSettings', () => {
  function hostWith(initial: Record<string, string>, extra: Record<string, unknown> = {}) {
    const table = settingsTable(initial);
    const calls: string[] = [];
    installFakeHost((cmd, args) => {
      calls.push(cmd);
      const answered = table.handle(cmd, args);
      if (answered !== undefined) return answered;
      if (cmd in extra) return extra[cmd];
      throw new Error(`Command ${cmd} not found`);
    });
    return { ...table, calls };
  }

  it('reads the settings in their fixed order, the one-time moves after the early ones', async () => {
    const keys: string[] = [];
    const table = settingsTable({ dashboard_layout_pro_migration: '1', invoice_footer_bank_merged: 'true' });
    installFakeHost((cmd, args) => {
      if (cmd === 'get_setting') keys.push(String(args.key));
      return table.handle(cmd, args) ?? null;
    });
    const { loadSettings } = await freshStore();
    await loadSettings();
    expect(keys).toEqual([
      'font_family',
      'theme',
      'dashboard_layout',
      'last_backup',
      'draft_qty_input_mode',
      'product_code_mode',
      'allow_out_over_stock',
      'show_product_note_in_list',
      'show_zero_negative_in_reports',
      'expiry_warning_days',
      'product_list_column_visibility',
      'invoice_list_column_visibility',
      'auto_backup_enabled',
      'auto_backup_interval',
      'auto_backup_path',
      'auto_backup_last_run',
      'close_backup_prompt_enabled',
      'hard_delete_manual_payments',
      'dashboard_layout_pro_migration',
      'stock_qty_precision',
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
      'invoice_footer_enabled',
      'proforma_footer_enabled',
      'store_logo_path',
      'store_stamp_path',
      'store_signature_path',
      'tax_enabled_default',
      'tax_mode_default',
      'tax_value_default',
      'discount_enabled_default',
      'discount_mode_default',
      'discount_value_default',
      'invoice_adjustments_enabled',
      'invoice_line_item_notes_enabled',
      'allow_duplicate_products_in_document',
      'print_invoice_line_item_notes',
      'invoice_account_summary_mode',
      'currency_label',
      'currency_precision',
      'currency_preset',
      'print_theme_color',
      'print_unofficial_page_size',
      'print_unofficial_orientation',
      'print_official_page_size',
      'print_official_orientation',
      'print_receipt_width_mm',
      'print_receipt_printable_width_mm',
      'barcode_label_width_mm',
      'barcode_label_height_mm',
      'sms_thank_you_template',
      'seller_profiles',
      'default_seller_profile_id',
      'invoice_footer_bank_merged',
    ]);
  });

  it('a native light theme takes the dark class away that the stored copy put on', async () => {
    localStorage.setItem('orvandimax-settings', JSON.stringify({ state: { theme: 'dark' }, version: 0 }));
    hostWith({ theme: 'light' });
    const { loadSettings, useSettingsStore } = await freshStore();
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    await loadSettings();
    expect(useSettingsStore.getState().theme).toBe('light');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
  });

  it('moves the dashboard to "pro" once, and later choices stay', async () => {
    const host = hostWith({ dashboard_layout: 'classic' });
    const { loadSettings, useSettingsStore } = await freshStore();
    await loadSettings();
    expect(useSettingsStore.getState().dashboardLayout).toBe('pro');
    expect(host.values.get('dashboard_layout')).toBe('pro');
    expect(host.values.get('dashboard_layout_pro_migration')).toBe('1');

    host.values.set('dashboard_layout', 'classic');
    await loadSettings();
    expect(useSettingsStore.getState().dashboardLayout).toBe('classic');
  });

  it.each([
    ['0', 30],
    ['4000', 30],
    ['14.6', 15],
    ['abc', 30],
  ])('an expiry warning of %j gives %i days', async (stored, expected) => {
    hostWith({ expiry_warning_days: stored });
    const { loadSettings, useSettingsStore } = await freshStore();
    await loadSettings();
    expect(useSettingsStore.getState().expiryWarningDays).toBe(expected);
  });

  it('converts the stored texts of flags, modes and numbers', async () => {
    hostWith({
      product_list_column_visibility: '{"profit": false, "unknown": false}',
      invoice_list_column_visibility: '{broken',
      stock_qty_precision: '3',
      currency_precision: '2',
      currency_label: 'ریال',
      print_receipt_width_mm: '58',
      barcode_label_width_mm: '0',
      barcode_label_height_mm: '30',
      invoice_footer_enabled: 'no',
      proforma_footer_enabled: 'false',
      tax_mode_default: 'fixed',
      tax_value_default: 'x',
      invoice_account_summary_mode: 'weird',
      auto_backup_path: '',
      auto_backup_interval: 'weekly',
    });
    const { loadSettings, useSettingsStore } = await freshStore();
    await loadSettings();
    const s = useSettingsStore.getState();
    expect(s.productListColumnVisibility.profit).toBe(false);
    expect(s.productListColumnVisibility.sale_price).toBe(true);
    expect(s.invoiceListColumnVisibility).toEqual({ discount: false, tax: false, profit: false });
    expect(s.stockQtyPrecision).toBe(3);
    expect(s.currencyPrecision).toBe(2);
    expect(s.currencyLabel).toBe('ریال');
    expect(s.printReceiptWidthMm).toBe(58);
    expect(s.barcodeLabelWidthMm).toBe(40);
    expect(s.barcodeLabelHeightMm).toBe(30);
    expect(s.invoiceFooterEnabled).toBe(true);
    expect(s.proformaFooterEnabled).toBe(false);
    expect(s.taxModeDefault).toBe('fixed');
    expect(s.taxValueDefault).toBe(0);
    expect(s.invoiceAccountSummaryMode).toBe('none');
    expect(s.autoBackupInterval).toBe('weekly');
  });

  it('makes the first seller profile from the fields and merges the bank fields into the footer once', async () => {
    const host = hostWith({
      seller_name: 'Shop A',
      seller_address: 'Main street',
      invoice_footer: '  X  ',
      bank_name: ' B ',
      bank_card: 'C',
    });
    const { loadSettings, useSettingsStore, useSellerProfileStore } = await freshStore();
    await loadSettings();
    const s = useSettingsStore.getState();
    expect(useSellerProfileStore.getState().sellerProfiles).toHaveLength(1);
    const [profile] = useSellerProfileStore.getState().sellerProfiles;
    expect(profile.title).toBe('Shop A');
    expect(profile.invoice_footer).toBe('X\nنام بانک: B\nشماره کارت / حساب: C');
    expect(profile.bank_name).toBe('');
    expect(s.sellerAddressDetail).toBe('Main street');
    expect(s.invoiceFooter).toBe('X\nنام بانک: B\nشماره کارت / حساب: C');
    expect(host.values.get('invoice_footer_bank_merged')).toBe('true');
    expect(host.values.get('bank_name')).toBe('');
    expect(host.values.get('default_seller_profile_id')).toBe(profile.id);
    expect(JSON.parse(host.values.get('seller_profiles')!)[0].invoice_footer).toBe(profile.invoice_footer);

    // a second load finds the merge done and leaves the footer as it is
    host.values.set('bank_name', 'later bank');
    await loadSettings();
    expect(useSellerProfileStore.getState().sellerProfiles[0].invoice_footer).toBe(profile.invoice_footer);
    expect(host.values.get('bank_name')).toBe('later bank');
  });

  it('does not overwrite a choice the user made while the settings were being read', async () => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const table = settingsTable({ theme: 'light', product_code_mode: 'manual' });
    installFakeHost(async (cmd, args) => {
      if (cmd === 'get_setting' && args.key === 'hard_delete_manual_payments') await gate;
      return table.handle(cmd, args) ?? null;
    });
    const { loadSettings, useSettingsStore } = await freshStore();
    const loading = loadSettings();
    void useSettingsStore.getState().setSetting('theme', 'dark');
    release();
    await loading;
    expect(useSettingsStore.getState().theme).toBe('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(useSettingsStore.getState().productCodeMode).toBe('manual');
  });

  it('stops at the first failing read and starts neither heartbeat nor backups', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      throw new Error('Authentication required');
    });
    const { loadSettings } = await freshStore();
    await loadSettings();
    expect(calls).toEqual(['get_setting']);
    expect(consoleError).toHaveBeenCalledWith(new Error('Authentication required'));
  });

  it('ends with the connection status, the heartbeat and the backup check', async () => {
    vi.useFakeTimers();
    const host = hostWith(
      { auto_backup_enabled: 'false' },
      {
        get_connection_status: { database_path: '/data/shop.db', file_exists: true, active_users: 3 },
        update_connection_heartbeat: 2,
      },
    );
    const { loadSettings, useConnectionStore } = await freshStore();
    await loadSettings();
    await vi.advanceTimersByTimeAsync(0);
    const s = useConnectionStore.getState();
    expect(s.databasePath).toBe('/data/shop.db');
    expect(s.databaseFileExists).toBe(true);
    expect(s.activeUsers).toBe(2);
    const beats = () => host.calls.filter((c) => c === 'update_connection_heartbeat').length;
    expect(beats()).toBe(1);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(beats()).toBe(2);
    useConnectionStore.getState().startConnectionHeartbeat(); // already running: no extra beat
    await vi.advanceTimersByTimeAsync(0);
    expect(beats()).toBe(2);
  });

  it('calls no dialog or other command that the table does not have, now or later', async () => {
    vi.useFakeTimers();
    const host = hostWith(
      { auto_backup_enabled: 'true' },
      {
        get_connection_status: { database_path: '/data/shop.db', file_exists: true, active_users: 1 },
        update_connection_heartbeat: 1,
        remove_connection_session: null,
        backup_database: '/data/copy.db',
      },
    );
    const { loadSettings, useConnectionStore, OUTSIDE_CONTRACT } = await freshStore();
    await loadSettings();
    await vi.advanceTimersByTimeAsync(60 * 60 * 1000);
    useConnectionStore.getState().stopConnectionHeartbeat();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.calls.filter((c) => c in OUTSIDE_CONTRACT)).toEqual([]);
    // the automatic copy goes beside the database without asking for a place
    expect(host.calls).toContain('backup_database');
    expect(consoleError).not.toHaveBeenCalled();
  });
});

describe('the one setter', () => {
  // field, value given, value kept, text written (null: nothing written)
  const cases = [
    ['expiry in range', 'expiryWarningDays', 14.6, 15, '15'],
    ['expiry out of range', 'expiryWarningDays', 5000, 30, null],
    ['precision of a choice', 'stockQtyPrecision', 3, 3, '3'],
    ['precision not offered', 'stockQtyPrecision', 5, 2, null],
    ['unknown dashboard layout', 'dashboardLayout', 'bogus', 'pro', 'pro'],
    ['a flag', 'allowOutOverStock', true, true, 'true'],
    [
      'column choices',
      'invoiceListColumnVisibility',
      { tax: true, bogus: true },
      { discount: false, tax: true, profit: false },
      '{"discount":false,"tax":true,"profit":false}',
    ],
    ['a receipt paper that is not 58', 'printReceiptWidthMm', 70, 80, '80'],
    ['the zoom of this page alone', 'uiZoom', 200, 150, null],
  ] as const;

  it.each(cases)('%s', async (_name, field, given, kept, written) => {
    const table = settingsTable();
    installFakeHost((cmd, args) => table.handle(cmd, args) ?? null);
    const { useSettingsStore, settingRow } = await freshStore();
    const store = useSettingsStore.getState();
    expect(await store.setSetting(field, given as never)).toBeNull();
    expect(useSettingsStore.getState()[field]).toEqual(kept);
    expect(table.writes).toEqual(written === null ? [] : [[settingRow(field).key, written]]);
  });

  it('answers the refusal text and a theme change reaches the document', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'set_setting') throw new Error('دسترسی به این بخش مجاز نیست');
      return null;
    });
    const { useSettingsStore } = await freshStore();
    await expect(useSettingsStore.getState().setSetting('theme', 'dark')).resolves.toBe('دسترسی به این بخش مجاز نیست');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
  });

  it('the stored copy goes through the same rules', async () => {
    localStorage.setItem(
      'orvandimax-settings',
      JSON.stringify({
        state: { expiryWarningDays: 9000, stockQtyPrecision: 4, draftQtyInputMode: 'sideways' },
        version: 0,
      }),
    );
    const { useSettingsStore } = await freshStore();
    const s = useSettingsStore.getState();
    expect([s.expiryWarningDays, s.stockQtyPrecision, s.draftQtyInputMode]).toEqual([30, 4, 'quick']);
  });
});

describe('backups', () => {
  afterEach(async () => {
    const { rememberNetworkMode } = await import('../../src/transport/commandClient');
    rememberNetworkMode('local');
  });

  it.each([
    ['daily', 23, false],
    ['daily', 24, true],
    ['weekly', 24 * 7 - 1, false],
    ['weekly', 24 * 7, true],
  ])('a %s backup that ran %i hours ago is due: %s', async (interval, hours, due) => {
    const { isAutoBackupDue } = await freshStore();
    const now = Date.parse('2024-03-20T12:00:00Z');
    expect(isAutoBackupDue(interval, new Date(now - hours * 3_600_000).toISOString(), now)).toBe(due);
    expect(isAutoBackupDue(interval, '', now)).toBe(true);
    expect(isAutoBackupDue(interval, 'not a time', now)).toBe(true);
    expect(isAutoBackupDue('off', '', now)).toBe(false);
  });

  it.each([
    ['C:\\data\\shop.db', 'C:\\data'],
    ['/home/u/shop.db', '/home/u'],
    ['/home/u/data/', '/home/u'],
    ['/shop.db', ''],
    ['shop.db', ''],
  ])('the folder of %j is %j', async (path, folder) => {
    const { folderOf } = await freshStore();
    expect(folderOf(path)).toBe(folder);
  });

  it('backs up next to the database when no folder is set, and skips without a folder', async () => {
    const targets: string[] = [];
    installFakeHost((cmd, args) => {
      if (cmd === 'backup_database') targets.push(String(args.targetPath));
      if (cmd === 'get_database_path') return 'shop.db';
      return null;
    });
    const { useSettingsStore, useBackupStore, useConnectionStore } = await freshStore();
    useSettingsStore.setState({ autoBackupEnabled: true, autoBackupInterval: 'daily' });
    useConnectionStore.setState({ databasePath: 'C:\\data\\shop.db' });
    const result = await useBackupStore.getState().runAutoBackupIfDue(false);
    expect(result).toMatchObject({ success: true });
    expect(targets[0]).toMatch(/^C:\\data\\orvandimax_auto_backup_\d{8}_\d{6}\.db$/);
    expect(useSettingsStore.getState().autoBackupLastRun).not.toBe('');

    useConnectionStore.setState({ databasePath: '' });
    useSettingsStore.setState({ autoBackupLastRun: '' });
    await expect(useBackupStore.getState().runAutoBackupIfDue()).resolves.toEqual({
      skipped: true,
      reason: 'path_missing',
    });
    useSettingsStore.setState({ autoBackupEnabled: false });
    await expect(useBackupStore.getState().runAutoBackupIfDue()).resolves.toEqual({
      skipped: true,
      reason: 'disabled',
    });
  });

  it('a failed automatic backup is a result when silent and a text otherwise', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'backup_database') throw new Error('disk full');
      return null;
    });
    const { useSettingsStore, useBackupStore } = await freshStore();
    useSettingsStore.setState({ autoBackupEnabled: true, autoBackupPath: '/backups' });
    await expect(useBackupStore.getState().runAutoBackupIfDue(true)).resolves.toEqual({
      skipped: true,
      reason: 'failed',
      error: 'disk full',
    });
    await expect(useBackupStore.getState().runAutoBackupIfDue(false)).rejects.toThrow(
      'خطا در پشتیبان‌گیری خودکار: disk full',
    );
  });

  it('a client installation takes no automatic backup of its own unused database', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => {
      calls.push(cmd);
      return null;
    });
    const { useSettingsStore, useBackupStore } = await freshStore();
    const { rememberNetworkMode } = await import('../../src/transport/commandClient');
    rememberNetworkMode('client');
    useSettingsStore.setState({ autoBackupEnabled: true, autoBackupPath: '/backups' });
    await expect(useBackupStore.getState().runAutoBackupIfDue(false)).resolves.toEqual({
      skipped: true,
      reason: 'client_mode',
    });
    expect(calls).toEqual([]);
  });

  it('the exit backup asks for a place without a folder, and a cancelled dialog skips', async () => {
    let answer: string | null = null;
    const targets: string[] = [];
    installFakeHost((cmd, args) => {
      if (cmd === 'show_save_dialog') return answer;
      if (cmd === 'backup_database') targets.push(String(args.targetPath));
      return null;
    });
    const { useSettingsStore, useBackupStore } = await freshStore();
    await expect(useBackupStore.getState().runExitBackup()).resolves.toEqual({ skipped: true, reason: 'cancelled' });
    answer = '/chosen/OrvandiMax.db';
    await expect(useBackupStore.getState().runExitBackup()).resolves.toEqual({
      success: true,
      path: '/chosen/OrvandiMax.db',
    });
    useSettingsStore.setState({ autoBackupPath: '/auto/' });
    const result = await useBackupStore.getState().runExitBackup();
    expect(targets.at(-1)).toMatch(/^\/auto\/OrvandiMax_\d{8}_\d{6}\.db$/);
    expect(result).toMatchObject({ success: true });
  });
});

describe('seller profiles and print settings', () => {
  it('refuses to delete the only profile; deleting the default makes the other one default', async () => {
    installFakeHost(() => null);
    const { useSettingsStore, useSellerProfileStore } = await freshStore();
    const store = useSellerProfileStore.getState();
    const first = store.addSellerProfile('اول');
    expect(store.deleteSellerProfile(first.id)).toBe(false);
    const second = store.addSellerProfile('');
    expect(second.title).toBe('فروشگاه 2');
    store.saveActiveSellerProfile({ seller_name: 'دوم' });
    expect(useSettingsStore.getState().sellerName).toBe('دوم');
    expect(store.deleteSellerProfile(second.id)).toBe(true);
    expect(useSellerProfileStore.getState().defaultSellerProfileId).toBe(first.id);
    expect(useSettingsStore.getState().sellerName).toBe('');
  });

  it('gives the layout keys and the invoice defaults from the fields', async () => {
    installFakeHost(() => null);
    const { useSettingsStore } = await freshStore();
    useSettingsStore.setState({
      printUnofficialPageSize: 'A5',
      printUnofficialOrientation: 'land',
      invoiceAdjustmentsEnabled: true,
      taxEnabledDefault: true,
      taxModeDefault: 'fixed',
      taxValueDefault: 12.6,
      discountEnabledDefault: true,
      discountValueDefault: 5,
      currencyLabel: '',
    });
    const print = useSettingsStore.getState().getPrintSettings();
    expect(print.unofficialLayout).toBe('a5_landscape');
    expect(print.officialLayout).toBe('a4_landscape');
    expect(useSettingsStore.getState().getInvoiceDefaults()).toMatchObject({
      tax_enabled: true,
      tax_mode: 'fixed',
      tax_rate: 0,
      tax_value: 13,
      discount_enabled: true,
      discount_mode: 'percent',
      discount_rate: 5,
      discount_value: 0,
      currency_label: 'تومان',
      currency_precision: 0,
    });
  });

  it('setUiZoom holds the percentage within 70 and 150 and stores the factor as the override', async () => {
    const zooms: number[] = [];
    installFakeHost(() => null, { zoom: (m) => void zooms.push(Number(m.factor)) });
    const { useSettingsStore } = await freshStore();
    expect(useSettingsStore.getState().setUiZoom(200)).toBe(150);
    expect(localStorage.getItem('uiZoomOverride')).toBe('1.5');
    expect(useSettingsStore.getState().setUiZoom(64.4)).toBe(70);
    expect(localStorage.getItem('uiZoomOverride')).toBe('0.7');
    await new Promise((r) => setTimeout(r, 0));
    expect(zooms).toEqual([1.5, 0.7]);
  });
});
