import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  getSessionToken,
  invokeCommand,
  rememberNetworkMode,
  setServerUrl,
  setSessionToken,
} from '../../src/transport/commandClient';
import { ensureAdminAndCheckDefault, useSessionStore } from '../../src/stores/sessionStore';
import { installFakeHost, jsonResponse, removeFakeHost } from './fakeHost';

const ADMIN = { id: 1, username: 'admin', full_name: 'مدیر سیستم', is_active: true, roles: ['admin'], role_ids: [1] };
const SERVER = 'http://127.0.0.1:8080';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  rememberNetworkMode('local');
  useSessionStore.setState({
    session: null,
    permissions: [],
    loading: false,
    error: null,
    adminPasswordDefault: false,
  });
});

afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
});

describe('local sign-in', () => {
  it('signs in through the login command and keeps the failure text', async () => {
    const calls: [string, unknown][] = [];
    installFakeHost((cmd, args) => {
      calls.push([cmd, args]);
      const { username, password } = (args.payload ?? {}) as { username?: string; password?: string };
      if (cmd === 'login' && username === 'admin' && password === 'right')
        return { user: ADMIN, permissions: ['invoices.view'] };
      if (cmd === 'login') throw new Error('نام کاربری یا رمز عبور نادرست است');
      return null;
    });
    const store = useSessionStore.getState();
    await expect(store.login('admin', 'wrong')).rejects.toThrow('نام کاربری یا رمز عبور نادرست است');
    expect(useSessionStore.getState()).toMatchObject({
      session: null,
      loading: false,
      error: 'نام کاربری یا رمز عبور نادرست است',
    });

    await store.login('admin', 'right');
    expect(useSessionStore.getState()).toMatchObject({ session: ADMIN, permissions: ['invoices.view'], error: null });
    expect(calls.at(-1)).toEqual(['login', { payload: { username: 'admin', password: 'right' } }]);
    // can() reads the keys only: an administrator without the key is refused here
    expect(useSessionStore.getState().can('invoices.view')).toBe(true);
    expect(useSessionStore.getState().can('users.manage')).toBe(false);

    await useSessionStore.getState().logout();
    expect(useSessionStore.getState().session).toBeNull();
    expect(calls.at(-1)?.[0]).toBe('logout');
  });

  it('loadSession swallows "authentication required" and shows any other failure', async () => {
    let failure = 'Authentication required';
    installFakeHost(() => {
      throw new Error(failure);
    });
    setSessionToken('t');
    await useSessionStore.getState().loadSession();
    expect(useSessionStore.getState()).toMatchObject({ session: null, error: null });
    expect(getSessionToken()).toBeNull();

    failure = 'پایگاه داده در دسترس نیست';
    await useSessionStore.getState().loadSession();
    expect(useSessionStore.getState().error).toBe(failure);
  });

  it('creates the administrator with the password read from the settings, then checks it', async () => {
    const calls: [string, unknown][] = [];
    installFakeHost((cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'get_setting') return 'initial-from-settings';
      if (cmd === 'is_admin_password_default') return true;
      return null;
    });
    await expect(ensureAdminAndCheckDefault()).resolves.toBe(true);
    expect(useSessionStore.getState().adminPasswordDefault).toBe(true);
    expect(calls).toEqual([
      ['get_setting', { key: 'default_admin_password' }],
      ['bootstrap_admin', { password: 'initial-from-settings' }],
      ['is_admin_password_default', {}],
    ]);
  });

  it('a sign-in made while the administrator is still being made waits for it', async () => {
    const calls: string[] = [];
    let made = false;
    let finishMaking = () => {};
    installFakeHost(async (cmd) => {
      calls.push(cmd);
      if (cmd === 'get_setting') return 'initial';
      if (cmd === 'bootstrap_admin') {
        await new Promise<void>((resolve) => (finishMaking = resolve));
        made = true;
      }
      if (cmd === 'login') {
        if (!made) throw new Error('نام کاربری یا رمز عبور نادرست است');
        return { user: ADMIN, permissions: [] };
      }
      return null;
    });
    const checked = ensureAdminAndCheckDefault();
    const signedIn = useSessionStore.getState().login('admin', 'initial');
    await vi.waitFor(() => expect(calls).toContain('bootstrap_admin'));
    expect(calls).not.toContain('login');
    finishMaking();
    await signedIn;
    await checked;
    expect(useSessionStore.getState().session).toEqual(ADMIN);
    expect(calls.indexOf('login')).toBeGreaterThan(calls.indexOf('bootstrap_admin'));

    // a failed making does not hold the sign-in back for ever
    installFakeHost((cmd) => {
      if (cmd === 'get_setting') throw new Error('خطا در خواندن تنظیمات');
      if (cmd === 'login') return { user: ADMIN, permissions: [] };
      return null;
    });
    await expect(ensureAdminAndCheckDefault()).rejects.toThrow('خطا در خواندن تنظیمات');
    await useSessionStore.getState().login('admin', 'initial');
    expect(useSessionStore.getState().error).toBeNull();
  });

  it('resets the administrator password with a recovery code through the command', async () => {
    const calls: [string, unknown][] = [];
    installFakeHost((cmd, args) => {
      calls.push([cmd, args]);
      if ((args.payload as { recovery_code?: string })?.recovery_code === 'BAD')
        throw new Error('کد بازیابی نامعتبر است');
      return null;
    });
    await useSessionStore.getState().resetAdminWithRecoveryCode('AAAA-BBBB-CCCC', 'new1');
    expect(calls[0]).toEqual([
      'reset_admin_password_with_recovery_code',
      { payload: { recovery_code: 'AAAA-BBBB-CCCC', new_password: 'new1' } },
    ]);
    await expect(useSessionStore.getState().resetAdminWithRecoveryCode('BAD', 'new1')).rejects.toThrow(
      'کد بازیابی نامعتبر است',
    );
  });
});

describe('client-mode sign-in', () => {
  beforeEach(() => rememberNetworkMode('client'));

  it('without a server address fails before any request', async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    await expect(useSessionStore.getState().login('admin', 'x')).rejects.toThrow('Server URL not configured');
    await expect(useSessionStore.getState().resetAdminWithRecoveryCode('c', 'pppp')).rejects.toThrow(
      'آدرس سرور تنظیم نشده است',
    );
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('posts to the sign-in route, keeps the token, and a 401 later empties the session', async () => {
    setServerUrl(SERVER);
    const fetchSpy = vi.fn(async (url: string) => {
      if (url.endsWith('/api/auth/login')) {
        return jsonResponse(200, {
          success: true,
          data: { token: 'tok-9', session: { user: ADMIN, permissions: ['reports.view'] } },
        });
      }
      return jsonResponse(401, { success: false, error: 'Authentication required' });
    });
    vi.stubGlobal('fetch', fetchSpy);
    await useSessionStore.getState().login('admin', 'pw');
    expect(getSessionToken()).toBe('tok-9');
    expect(useSessionStore.getState()).toMatchObject({ session: ADMIN, permissions: ['reports.view'] });
    const [, init] = fetchSpy.mock.calls[0] as unknown as [string, RequestInit];
    expect(JSON.parse(String(init.body))).toEqual({ username: 'admin', password: 'pw' });

    await expect(invokeCommand('get_products')).rejects.toThrow('Authentication required');
    expect(useSessionStore.getState().session).toBeNull();
    expect(getSessionToken()).toBeNull();
  });

  it('shows the server’s refusal, and loadSession makes no call without a token', async () => {
    setServerUrl(SERVER);
    const fetchSpy = vi.fn(async () => jsonResponse(200, { success: false, error: 'کاربر غیرفعال است' }));
    vi.stubGlobal('fetch', fetchSpy);
    await expect(useSessionStore.getState().login('u', 'p')).rejects.toThrow('کاربر غیرفعال است');
    expect(useSessionStore.getState().error).toBe('کاربر غیرفعال است');
    fetchSpy.mockClear();
    await useSessionStore.getState().loadSession();
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(useSessionStore.getState()).toMatchObject({ session: null, error: null });
  });

  it('signs out even when the server cannot be reached', async () => {
    setServerUrl(SERVER);
    setSessionToken('tok-1');
    useSessionStore.setState({ session: ADMIN, permissions: ['x'] });
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        throw new TypeError('Failed to fetch');
      }),
    );
    await useSessionStore.getState().logout();
    expect(useSessionStore.getState()).toMatchObject({ session: null, permissions: [] });
    expect(getSessionToken()).toBeNull();
  });

  it('the recovery reset shows the server’s text or a fixed one', async () => {
    setServerUrl(SERVER);
    const replies = [
      jsonResponse(200, { success: false, error: 'کد بازیابی نامعتبر یا قبلاً استفاده شده است' }),
      jsonResponse(200, { success: false }),
      jsonResponse(200, { success: true, data: null }),
    ];
    const fetchSpy = vi.fn(async () => replies.shift()!);
    vi.stubGlobal('fetch', fetchSpy);
    const reset = () => useSessionStore.getState().resetAdminWithRecoveryCode('AAAA', 'pppp');
    await expect(reset()).rejects.toThrow('کد بازیابی نامعتبر یا قبلاً استفاده شده است');
    await expect(reset()).rejects.toThrow('خطا در بازنشانی رمز');
    await expect(reset()).resolves.toBeUndefined();
    expect((fetchSpy.mock.calls[0] as unknown as [string])[0]).toBe(`${SERVER}/api/auth/reset-with-recovery-code`);
  });
});
