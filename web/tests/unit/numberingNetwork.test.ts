import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  defaultKindConfig,
  enableChange,
  expandYearPlaceholders,
  jalaliYear,
  loadNumbering,
  nextChange,
  padChange,
  previewNumber,
  readKindConfig,
  startChange,
  applyKindWrite,
  type KindConfig,
} from '../../src/pages/settings/numberingLogic';
import {
  checkServerHealth,
  firewallCommand,
  useNetworkSection,
  validPort,
} from '../../src/pages/settings/networkLogic';
import { runTracked } from '../../src/pages/settings/settingsLogic';
import { currentNetworkMode, loadNetworkMode, rememberNetworkMode } from '../../src/transport/commandClient';
import { installFakeHost, removeFakeHost, settingsTable } from './fakeHost';

function recorder() {
  const shown: [string, string][] = [];
  return {
    shown,
    notify: { success: (t: string) => shown.push(['success', t]), error: (t: string) => shown.push(['error', t]) },
  };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('reading one numbering kind from its stored texts', () => {
  const cases: { name: string; stored: Record<string, string>; expected: Partial<KindConfig> }[] = [
    {
      name: 'nothing stored',
      stored: {},
      expected: { enabled: false, prefix: 'S-', suffix: '', pad: 4, start: 1, next: 1, reset: 'none' },
    },
    { name: 'an empty prefix stays empty', stored: { prefix: '' }, expected: { prefix: '' } },
    { name: 'only exactly true switches on', stored: { enabled: 'True' }, expected: { enabled: false } },
    { name: 'switched on', stored: { enabled: 'true' }, expected: { enabled: true } },
    { name: 'a zero start counts as 1, next follows it', stored: { start: '0' }, expected: { start: 1, next: 1 } },
    { name: 'next falls back to the start', stored: { start: ' 50 ' }, expected: { start: 50, next: 50 } },
    { name: 'a next that is no integer falls back too', stored: { start: '9', next: '۷' }, expected: { next: 9 } },
    {
      name: 'white space around a number is ignored',
      stored: { start: '\u00a05\t', next: '\u3000 8' },
      expected: { start: 5, next: 8 },
    },
    { name: 'a byte order mark is no white space', stored: { start: '4', next: '\ufeff8' }, expected: { next: 4 } },
    { name: 'a pad the generator cannot read is no padding', stored: { pad: '-2' }, expected: { pad: 0 } },
    { name: 'a stored pad', stored: { pad: '+6' }, expected: { pad: 6 } },
    { name: 'only exactly yearly resets', stored: { reset: 'yearly ' }, expected: { reset: 'none' } },
  ];
  it.each(cases)('$name', ({ stored, expected }) => {
    expect(readKindConfig('sale_invoice', stored)).toMatchObject(expected);
  });

  it('reads every kind with its own default prefix, and the defaults when a read fails', async () => {
    const table = settingsTable({
      invoice_numbering_enabled: 'true',
      'numbering.purchase_invoice.enabled': 'true',
      'numbering.purchase_invoice.next': '12',
    });
    const loaded = await loadNumbering(async (key) => table.values.get(key) ?? null);
    expect(loaded.master).toBe(true);
    expect(loaded.kinds.sale_proforma.prefix).toBe('PF-');
    expect(loaded.kinds.purchase_invoice).toMatchObject({ enabled: true, prefix: 'P-', next: 12 });
    const failed = await loadNumbering(async (key) => {
      if (key.includes('sale_proforma')) throw new Error('no database');
      return table.values.get(key) ?? null;
    });
    expect(failed.master).toBe(false);
    expect(failed.kinds.purchase_invoice.enabled).toBe(false);
  });
});

describe('the preview of the next number', () => {
  const base = defaultKindConfig('sale_invoice');
  const cases: { name: string; config: Partial<KindConfig>; year: string; expected: string }[] = [
    {
      name: 'year in the prefix, four digits',
      config: { prefix: 'S-{year}-', pad: 4, next: 7 },
      year: '1404',
      expected: 'S-1404-0007',
    },
    {
      name: 'short year in prefix and suffix',
      config: { prefix: '{yy}/', suffix: '-{yy}{year}', pad: 3, next: 5 },
      year: '1405',
      expected: '05/005-051405',
    },
    { name: 'no padding', config: { prefix: '', pad: 0, next: 42 }, year: '1404', expected: '42' },
    {
      name: 'a longer number stays whole',
      config: { prefix: 'X', pad: 2, next: 12345 },
      year: '1404',
      expected: 'X12345',
    },
    {
      name: 'the minus sign counts toward the width',
      config: { prefix: '', pad: 4, next: -7 },
      year: '1404',
      expected: '-007',
    },
    {
      name: 'a one-character year is its own short year',
      config: { prefix: '{yy}-', pad: 0, next: 1 },
      year: '9',
      expected: '9-1',
    },
    {
      name: 'a yearly reset meets a new year',
      config: { prefix: '', pad: 0, start: 3, next: 90, reset: 'yearly', period: '1403' },
      year: '1404',
      expected: '3',
    },
    {
      name: 'a yearly reset in the same year',
      config: { prefix: '', pad: 0, start: 3, next: 90, reset: 'yearly', period: '1404' },
      year: '1404',
      expected: '90',
    },
    {
      name: 'an empty period never resets',
      config: { prefix: '', pad: 0, start: 3, next: 90, reset: 'yearly', period: '' },
      year: '1404',
      expected: '90',
    },
    {
      name: 'without the reset a new year keeps counting',
      config: { prefix: '', pad: 0, start: 3, next: 90, period: '1403' },
      year: '1404',
      expected: '90',
    },
  ];
  it.each(cases)('$name', ({ config, year, expected }) => {
    expect(previewNumber({ ...base, ...config }, year)).toBe(expected);
  });

  it('fills {yy} after {year}, in the text {year} was filled into, as the generator does', () => {
    expect(expandYearPlaceholders('{year}|{yy}', '{yy}')).toBe('y}|y}');
  });

  it('takes the Jalali year in Latin digits, and 1404 when the platform has no Persian calendar', () => {
    expect(jalaliYear(new Date('2025-06-01T12:00:00Z'))).toBe('1404');
    expect(jalaliYear(new Date('2026-06-01T12:00:00Z'))).toBe('1405');
    vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(() => {
      throw new RangeError('Incorrect locale information provided');
    });
    expect(jalaliYear(new Date('2030-06-01T12:00:00Z'))).toBe('1404');
  });
});

describe('changing the numbering fields', () => {
  it.each([
    { typed: 100, start: 100 },
    { typed: '', start: 1 },
    { typed: 0, start: 1 },
    { typed: null, start: 1 },
  ])('a start of $typed restarts the sequence at $start and empties the period', ({ typed, start }) => {
    expect(startChange(typed)).toEqual({
      patch: { start, next: start, period: '' },
      writes: [
        ['start', String(start)],
        ['next', String(start)],
        ['period', ''],
      ],
    });
  });

  it.each([
    { typed: '', pad: 0, next: 0 },
    { typed: 13, pad: 12, next: 13 },
    { typed: '6', pad: 6, next: 6 },
    { typed: -3, pad: 0, next: 0 },
  ])('pad and next of $typed are stored as $pad and $next', ({ typed, pad, next }) => {
    expect(padChange(typed).writes).toEqual([['pad', String(pad)]]);
    expect(nextChange(typed).writes).toEqual([['next', String(next)]]);
  });

  it('turning a kind on stores what the editor shows, so the generator does not fall back to its own defaults', async () => {
    const table = settingsTable();
    installFakeHost((cmd, args) => table.handle(cmd, args));
    const { notify, shown } = recorder();
    const config = readKindConfig('sale_proforma', {});
    expect(await runTracked(() => applyKindWrite('sale_proforma', enableChange(config, true)), notify)).toBe(true);
    expect(Object.fromEntries(table.writes)).toEqual({
      'numbering.sale_proforma.enabled': 'true',
      'numbering.sale_proforma.prefix': 'PF-',
      'numbering.sale_proforma.suffix': '',
      'numbering.sale_proforma.pad': '4',
      'numbering.sale_proforma.start': '1',
      'numbering.sale_proforma.next': '1',
      'numbering.sale_proforma.reset': 'none',
    });
    // turning it off touches nothing else
    table.writes.length = 0;
    await runTracked(() => applyKindWrite('sale_proforma', enableChange(config, false)), notify);
    expect(table.writes).toEqual([['numbering.sale_proforma.enabled', 'false']]);
    expect(shown).toEqual([]);
  });

  it('shows the refusal of a numbering write', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'set_setting') throw new Error('دسترسی به این بخش مجاز نیست');
      return null;
    });
    const { notify, shown } = recorder();
    expect(await runTracked(() => applyKindWrite('sale_invoice', startChange(100)), notify)).toBe(false);
    expect(shown).toEqual([['error', 'دسترسی به این بخش مجاز نیست']]);
  });
});

describe('the network section', () => {
  beforeEach(() => {
    rememberNetworkMode('local');
    useNetworkSection.setState({
      mode: 'local',
      port: 8080,
      lanUrls: [],
      result: null,
      serverAddress: '',
      testing: false,
    });
  });

  it.each([
    [1024, true],
    [65535, true],
    [8080, true],
    [1023, false],
    [65536, false],
    [8080.5, false],
    [null, false],
    ['8080', false],
  ])('port %s is valid: %s', (port, valid) => {
    expect(validPort(port)).toBe(valid);
  });

  it('the firewall command opens the chosen port', () => {
    expect(firewallCommand(9090)).toBe('sudo ufw allow 9090/tcp');
  });

  it('a chosen mode is stored natively, then remembered for the next commands; a refusal keeps the old one', async () => {
    const calls: [string, unknown][] = [];
    let refuse = false;
    installFakeHost((cmd, args) => {
      calls.push([cmd, args]);
      if (refuse) throw new Error('حالت شبکه نامعتبر است');
      return null;
    });
    const { notify, shown } = recorder();
    useNetworkSection.setState({ result: 'failed' });
    expect(await useNetworkSection.getState().chooseMode('client', notify)).toBe(true);
    expect(calls).toEqual([['set_network_mode', { mode: 'client' }]]);
    expect(currentNetworkMode()).toBe('client');
    loadNetworkMode();
    expect(currentNetworkMode()).toBe('client');
    expect(useNetworkSection.getState()).toMatchObject({ mode: 'client', result: null });
    expect(shown).toEqual([['success', 'حالت شبکه بروزرسانی شد. برای اعمال کامل، برنامه را مجدداً اجرا کنید.']]);

    refuse = true;
    shown.length = 0;
    expect(await useNetworkSection.getState().chooseMode('server', notify)).toBe(false);
    expect(currentNetworkMode()).toBe('client');
    expect(useNetworkSection.getState().mode).toBe('client');
    expect(shown).toEqual([['error', 'حالت شبکه نامعتبر است']]);
  });

  it('a port is stored, then the addresses are asked again; a port out of range is not sent', async () => {
    const calls: string[] = [];
    let refuse = false;
    installFakeHost((cmd) => {
      calls.push(cmd);
      if (cmd === 'set_server_port' && refuse) throw new Error('پایگاه داده در دسترس نیست');
      if (cmd === 'get_server_lan_urls') return ['http://10.0.0.5:9090'];
      return null;
    });
    const { notify, shown } = recorder();
    const { changePort } = useNetworkSection.getState();
    expect(await changePort(80, notify)).toBe(false);
    expect(calls).toEqual([]);
    expect(await changePort(9090, notify)).toBe(true);
    expect(calls).toEqual(['set_server_port', 'get_server_lan_urls']);
    expect(useNetworkSection.getState()).toMatchObject({ port: 9090, lanUrls: ['http://10.0.0.5:9090'] });
    expect(shown).toEqual([['success', 'پورت سرور ذخیره شد']]);

    refuse = true;
    shown.length = 0;
    expect(await changePort(9191, notify)).toBe(false);
    expect(useNetworkSection.getState().port).toBe(9090);
    expect(shown).toEqual([['error', 'پایگاه داده در دسترس نیست']]);
  });

  it('opening the page reads the mode, port and addresses, ignoring failures of the last two', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'get_network_mode') return 'server';
      if (cmd === 'get_server_port') return 9443;
      if (cmd === 'get_server_lan_urls') throw new Error('no network');
      return null;
    });
    await useNetworkSection.getState().load();
    expect(useNetworkSection.getState()).toMatchObject({ mode: 'server', port: 9443, lanUrls: [] });
  });

  it('the connection test tells the three outcomes apart', async () => {
    const { notify, shown } = recorder();
    const test = useNetworkSection.getState().testConnection;
    await test(notify);
    expect(shown).toEqual([['error', 'ابتدا آدرس سرور را وارد کنید']]);

    const cases: { answer: () => Promise<Response>; result: string; text: [string, string] }[] = [
      {
        answer: async () => new Response('{}', { status: 200 }),
        result: 'connected',
        text: ['success', 'اتصال به سرور برقرار است'],
      },
      {
        answer: async () => new Response('', { status: 404 }),
        result: 'failed',
        text: ['error', 'سرور پاسخ معتبر نداد'],
      },
      {
        answer: async () => Promise.reject(new TypeError('Failed to fetch')),
        result: 'failed',
        text: ['error', 'اتصال به سرور برقرار نشد'],
      },
    ];
    for (const c of cases) {
      const fetchSpy = vi.fn((_url: string, _init?: RequestInit) => c.answer());
      vi.stubGlobal('fetch', fetchSpy);
      shown.length = 0;
      useNetworkSection.getState().typeAddress(' 192.168.1.7:8080/ ');
      await test(notify);
      // an address without a scheme is asked as plain HTTP
      expect(fetchSpy.mock.calls[0][0]).toBe('http://192.168.1.7:8080/api/health');
      expect(useNetworkSection.getState()).toMatchObject({ result: c.result, testing: false });
      expect(shown).toEqual([c.text]);
    }
    // typing clears the result
    useNetworkSection.getState().typeAddress('10.0.0.1');
    expect(useNetworkSection.getState().result).toBeNull();
  });

  it('a server that does not answer in time counts as no answer', async () => {
    vi.useFakeTimers();
    try {
      vi.stubGlobal(
        'fetch',
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) =>
            init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
          ),
      );
      const outcome = checkServerHealth('10.0.0.9:8080');
      await vi.advanceTimersByTimeAsync(5_000);
      expect(await outcome).toBe('no-answer');
    } finally {
      vi.useRealTimers();
    }
  });
});
