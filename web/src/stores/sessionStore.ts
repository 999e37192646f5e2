// The signed-in user and their permission keys, for the whole page.
import { create } from 'zustand';
import * as auth from '../services/auth';
import { getSetting } from '../services/settings';
import type { User } from '../services/users';
import type { Access } from '../routes';
import { errorText } from '../formatting/errorText';
import { forgetEarlyReads } from '../transport/earlyRead';
import {
  currentNetworkMode,
  getServerUrl,
  getSessionToken,
  SERVER_URL_MISSING_TEXT,
  setSessionToken,
  setUnauthorizedHandler,
} from '../transport/commandClient';

type SessionState = {
  session: User | null;
  permissions: string[];
  loading: boolean;
  error: string | null;
  /**
   * Whether the administrator's password was still the initial one when last
   * asked: the sign-in screen after a sign-out is drawn with it while its own
   * check (a password verification) runs.
   */
  adminPasswordDefault: boolean;
  can: (key: string) => boolean;
  loadSession: () => Promise<void>;
  login: (username: string, password: string) => Promise<void>;
  logout: () => Promise<void>;
  bootstrapAdmin: (password: string) => Promise<void>;
  resetAdminWithRecoveryCode: (code: string, newPassword: string) => Promise<void>;
};

/** The setting that holds the initial administrator password, shared with the native default-password check. */
export const INITIAL_ADMIN_PASSWORD_SETTING = 'default_admin_password';
export const RESET_SERVER_URL_MISSING_TEXT = 'آدرس سرور تنظیم نشده است';
export const RESET_FAILED_TEXT = 'خطا در بازنشانی رمز';

// The making of the administrator on a fresh database, which a sign-in waits
// for: hashing the initial password takes a moment on a slow machine, and a
// quick first sign-in would otherwise reach a database with no users yet and be
// told its password is wrong.
let adminReady: Promise<unknown> = Promise.resolve();

// When the session the page holds began (a `performance.now()` time): a kept
// session is the page's from its start; a sign-in begins a new one, and the
// lists read before it are another session's.
let began = 0;

/** When the page's session began; reads begun since then are this session's. */
export function sessionBegan(): number {
  return began;
}

export function isAdmin(user: User | null | undefined): boolean {
  return !!user?.roles?.includes('admin');
}

/** What `user` with `permissions` may open, as the route table's guards ask it. */
export function accessOf(user: User | null | undefined, permissions: readonly string[]): Access {
  return { isAdmin: isAdmin(user), can: (key) => permissions.includes(key) };
}

export function displayName(user: User | null | undefined): string {
  return user?.full_name || user?.username || '';
}

export const useSessionStore = create<SessionState>()((set, get) => ({
  session: null,
  permissions: [],
  loading: false,
  error: null,
  adminPasswordDefault: false,

  can: (key) => get().permissions.includes(key),

  async loadSession() {
    if (currentNetworkMode() === 'client' && !getSessionToken()) {
      set({ session: null, permissions: [], error: null });
      return;
    }
    try {
      const reply = await auth.getSessionInfo();
      set({ session: reply?.user ?? null, permissions: reply?.permissions ?? [], error: null });
    } catch (error) {
      const text = errorText(error);
      if (text.toLowerCase().includes('authentication required')) {
        setSessionToken(null);
        set({ session: null, permissions: [], error: null });
      } else {
        set({ session: null, permissions: [], error: text });
      }
    }
  },

  async login(username, password) {
    forgetEarlyReads();
    began = performance.now();
    set({ loading: true, error: null });
    try {
      await adminReady.catch(() => {});
      if (currentNetworkMode() === 'client') {
        if (!getServerUrl()) throw new Error(SERVER_URL_MISSING_TEXT);
        const data = await auth.loginOnServer({ username, password });
        setSessionToken(data.token ?? null);
        set({ session: data.session?.user ?? null, permissions: data.session?.permissions ?? [] });
      } else {
        const reply = await auth.login({ username, password });
        set({ session: reply?.user ?? null, permissions: reply?.permissions ?? [] });
      }
      set({ loading: false });
    } catch (error) {
      set({ loading: false, error: errorText(error) });
      throw error;
    }
  },

  async logout() {
    forgetEarlyReads();
    if (currentNetworkMode() === 'client') {
      if (getServerUrl()) {
        try {
          await auth.logoutOnServer();
        } catch {
          // signing out goes on without the server
        }
      }
      setSessionToken(null);
    }
    try {
      await auth.logout();
    } catch {
      // the page signs out regardless
    }
    set({ session: null, permissions: [] });
  },

  async bootstrapAdmin(password) {
    await auth.bootstrapAdmin(password);
  },

  async resetAdminWithRecoveryCode(code, newPassword) {
    const input = { recovery_code: code, new_password: newPassword };
    if (currentNetworkMode() === 'client') {
      if (!getServerUrl()) throw new Error(RESET_SERVER_URL_MISSING_TEXT);
      await auth.resetOnServer(input, RESET_FAILED_TEXT);
      return;
    }
    await auth.resetAdminPasswordWithRecoveryCode(input);
  },
}));

setUnauthorizedHandler(() => useSessionStore.setState({ session: null, permissions: [] }));

/**
 * Creates the administrator on a fresh database with the initial password
 * (read from the native settings, never built into the page), then tells
 * whether that password is still unchanged.
 */
export async function ensureAdminAndCheckDefault(): Promise<boolean> {
  const made = (async () => {
    const password = await getSetting(INITIAL_ADMIN_PASSWORD_SETTING);
    if (typeof password === 'string') await useSessionStore.getState().bootstrapAdmin(password);
  })();
  adminReady = made;
  await made;
  const isDefault = (await auth.isAdminPasswordDefault()) === true;
  useSessionStore.setState({ adminPasswordDefault: isDefault });
  return isDefault;
}
