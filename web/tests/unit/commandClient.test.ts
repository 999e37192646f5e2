import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  getServerUrl,
  getSessionToken,
  invokeCommand,
  loadNetworkMode,
  normalizeServerUrl,
  NO_HOST_TEXT,
  probeServer,
  rememberNetworkMode,
  setServerUrl,
  setSessionToken,
  setUnauthorizedHandler,
  toRemotePayload,
} from '../../src/transport/commandClient';
import { installFakeHost, jsonResponse, removeFakeHost } from './fakeHost';

const SERVER = 'http://192.168.1.20:8080';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  rememberNetworkMode('local');
  setUnauthorizedHandler(null);
});

afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('normalizeServerUrl', () => {
  it.each([
    ['192.168.1.20:8080/', 'http://192.168.1.20:8080'],
    ['  192.168.1.20:8080///  ', 'http://192.168.1.20:8080'],
    ['HTTPS://Server.local:8443/', 'HTTPS://Server.local:8443'],
    ['http://host', 'http://host'],
    ['   ', ''],
    ['', ''],
  ])('%j → %j', (text, expected) => {
    expect(normalizeServerUrl(text)).toBe(expected);
  });

  it('stores the address normalised', () => {
    setServerUrl('10.0.0.5:9000/');
    expect(localStorage.getItem('server_url')).toBe('http://10.0.0.5:9000');
    expect(getServerUrl()).toBe('http://10.0.0.5:9000');
  });
});

describe('routing of commands', () => {
  it('sends every command to the host in local and server mode, errors unchanged', async () => {
    const messages = installFakeHost((cmd, args) => {
      if (cmd === 'get_products') return [{ id: 1 }];
      if (cmd === 'logout') throw new Error('Command logout not found');
      return args;
    });
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    for (const mode of ['local', 'server'] as const) {
      rememberNetworkMode(mode);
      await expect(invokeCommand('get_products')).resolves.toEqual([{ id: 1 }]);
      await expect(invokeCommand('get_role_permission_ids', { roleId: 3 })).resolves.toEqual({ roleId: 3 });
      await expect(invokeCommand('logout')).rejects.toThrow('Command logout not found');
    }
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(messages[0]).toMatchObject({ op: 'invoke', cmd: 'get_products', args: {} });
  });

  it('fails with the no-host text when the page runs outside the program', async () => {
    removeFakeHost();
    await expect(invokeCommand('get_products')).rejects.toThrow(NO_HOST_TEXT);
    expect(NO_HOST_TEXT.startsWith('اتصال به هسته برنامه برقرار نیست.')).toBe(true);
  });

  it('in client mode posts to the server, but keeps the local-only commands on this machine', async () => {
    const hostCalls: string[] = [];
    installFakeHost((cmd) => {
      hostCalls.push(cmd);
      return [1, 2, 3];
    });
    const fetchSpy = vi.fn(async () => jsonResponse(200, { success: true, data: [{ id: 7 }] }));
    vi.stubGlobal('fetch', fetchSpy);
    setServerUrl(SERVER);
    setSessionToken('tok-1');
    rememberNetworkMode('client');

    await expect(invokeCommand('pick_image_file')).resolves.toEqual([1, 2, 3]);
    await expect(invokeCommand('backup_database', { targetPath: '/tmp/a.db' })).resolves.toEqual([1, 2, 3]);
    await expect(invokeCommand('get_products')).resolves.toEqual([{ id: 7 }]);
    await expect(invokeCommand('get_notifications', { limit: 5 })).resolves.toEqual([{ id: 7 }]);

    expect(hostCalls).toEqual(['pick_image_file', 'backup_database']);
    expect(fetchSpy).toHaveBeenCalledTimes(2);
    const [url, init] = fetchSpy.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe(`${SERVER}/api/invoke`);
    expect(init.method).toBe('POST');
    expect(init.headers).toMatchObject({ 'Content-Type': 'application/json', 'X-Session-Token': 'tok-1' });
    expect(JSON.parse(String(init.body))).toEqual({ command: 'get_products', payload: {} });
  });

  it('renames the top-level argument keys to snake_case and leaves records alone', () => {
    expect(toRemotePayload({ roleId: 3 })).toEqual({ role_id: 3 });
    expect(toRemotePayload({ payload: { role_id: 1, permission_ids: [2] } })).toEqual({
      payload: { role_id: 1, permission_ids: [2] },
    });
    expect(toRemotePayload({ contactId: 1, startDate: '2024-01-01', key: 'theme', URLPath: 'x' })).toEqual({
      contact_id: 1,
      start_date: '2024-01-01',
      key: 'theme',
      u_r_l_path: 'x',
    });
  });

  it.each([
    ['client', 'server'],
    ['server', 'host'],
    ['bogus', 'host'],
    [null, 'host'],
  ])('a stored mode of %j sends calls to the %s', async (stored, target) => {
    if (stored) localStorage.setItem('network_mode', stored);
    loadNetworkMode();
    installFakeHost(() => 'from host');
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => jsonResponse(200, { success: true, data: 'from server' })),
    );
    setServerUrl(SERVER);
    await expect(invokeCommand('get_products')).resolves.toBe(`from ${target}`);
  });
});

describe('failures of remote calls', () => {
  beforeEach(() => {
    rememberNetworkMode('client');
    setServerUrl(SERVER);
  });

  it('needs a server address', async () => {
    localStorage.removeItem('server_url');
    await expect(invokeCommand('get_products')).rejects.toThrow('Server URL not configured');
  });

  it.each([
    ['a 502 without reading the body', () => jsonResponse(502, 'not json at all'), 'Server error (502)'],
    ['an envelope without an error', () => jsonResponse(200, { success: false }), 'Unknown server error'],
    [
      'the server’s own text',
      () => jsonResponse(200, { success: false, error: 'Command is local-only' }),
      'Command is local-only',
    ],
    [
      'a permission refusal',
      () => jsonResponse(403, { success: false, error: 'دسترسی لازم برای این عملیات را ندارید' }),
      'دسترسی لازم برای این عملیات را ندارید',
    ],
  ])('%s', async (_name, reply, text) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => reply()),
    );
    await expect(invokeCommand('get_products')).rejects.toThrow(text);
  });

  it('a reply that is not JSON fails with the reader’s own text', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('Origin not allowed', { status: 403 })),
    );
    const error = await invokeCommand('get_products').catch((e: Error) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).not.toBe('');
    expect((error as Error).message).not.toContain('Unknown server error');
  });

  it('a network failure names the stored address; an abort gives the time-out text', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        throw new TypeError('Failed to fetch');
      }),
    );
    await expect(invokeCommand('get_products')).rejects.toThrow(
      `اتصال به سرور برقرار نشد (${SERVER}). مطمئن شوید برنامه روی سیستم سرور باز است و فایروال آن سیستم پورت سرور را مسدود نکرده است.`,
    );
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        throw new DOMException('aborted', 'AbortError');
      }),
    );
    await expect(invokeCommand('get_products')).rejects.toThrow(
      'زمان اتصال به سرور تمام شد. روشن بودن سرور، آدرس و پورت را بررسی کنید.',
    );
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        throw new Error('something odd');
      }),
    );
    await expect(invokeCommand('get_products')).rejects.toThrow('something odd');
  });

  it('a 401 to a call with a token forgets it and empties the session; without a token it only fails', async () => {
    const unauthorized = vi.fn();
    setUnauthorizedHandler(unauthorized);
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => jsonResponse(401, { success: false, error: 'Authentication required' })),
    );

    await expect(invokeCommand('get_products')).rejects.toThrow('Authentication required');
    expect(unauthorized).not.toHaveBeenCalled();

    localStorage.setItem('session_token', 'old-local-copy');
    setSessionToken('tok-2');
    expect(localStorage.getItem('session_token')).toBeNull();
    await expect(invokeCommand('get_products')).rejects.toThrow('Authentication required');
    expect(unauthorized).toHaveBeenCalledTimes(1);
    expect(getSessionToken()).toBeNull();
    expect(sessionStorage.getItem('session_token')).toBeNull();
  });

  it('switching to client mode routes the very next call to the stored address', async () => {
    rememberNetworkMode('local');
    installFakeHost(() => 1);
    const fetchSpy = vi.fn(async () => jsonResponse(200, { success: true, data: 2 }));
    vi.stubGlobal('fetch', fetchSpy);
    await expect(invokeCommand('update_connection_heartbeat', { clientId: 'c' })).resolves.toBe(1);
    rememberNetworkMode('client');
    expect(localStorage.getItem('network_mode')).toBe('client');
    await expect(invokeCommand('update_connection_heartbeat', { clientId: 'c', deviceName: 'd' })).resolves.toBe(2);
    expect(JSON.parse(String((fetchSpy.mock.calls[0] as unknown as [string, RequestInit])[1].body)).payload).toEqual({
      client_id: 'c',
      device_name: 'd',
    });
  });
});

describe('probeServer', () => {
  it('is reachable on a success status only', async () => {
    const fetchSpy = vi.fn(async () => new Response('{}', { status: 200 }));
    vi.stubGlobal('fetch', fetchSpy);
    await expect(probeServer('10.0.0.9:8080/')).resolves.toBe(true);
    expect((fetchSpy.mock.calls[0] as unknown as [string])[0]).toBe('http://10.0.0.9:8080/api/health');
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('', { status: 404 })),
    );
    await expect(probeServer(SERVER)).resolves.toBe(false);
  });

  it('gives up after five seconds', async () => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    vi.stubGlobal(
      'fetch',
      vi.fn((_url: string, init: RequestInit) => {
        signal = init.signal ?? undefined;
        return new Promise((_resolve, reject) => {
          signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        });
      }),
    );
    const result = probeServer(SERVER);
    await vi.advanceTimersByTimeAsync(4_999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).resolves.toBe(false);
  });
});
