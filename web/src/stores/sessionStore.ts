// The signed-in user and their permission keys, for the whole page.
import { create } from 'zustand';
import {
  currentNetworkMode,
  getServerUrl,
  getSessionToken,
  invokeCommand,
  postServerRoute,
  SERVER_URL_MISSING_TEXT,
  setSessionToken,
  setUnauthorizedHandler,
} from '../shell/transport/commandClient';
import { errorText } from '../shell/formatting/errorText';

export type SessionUser = {
  id: number;
  username: string;
  full_name?: string | null;
  is_active: boolean;
  roles: string[];
  role_ids: number[];
};

type SessionReply = { user?: SessionUser | null; permissions?: string[] | null };

export type Role = { id: number; name: string; title: string };
export type Permission = { id: number; key: string; title: string };
export type RecoveryCodesInfo = { unused_count: number; has_codes: boolean };
export type ActivityRow = {
  username: string;
  full_name?: string | null;
  invoice_count: number;
  invoice_total: number;
  recent_invoice_count: number;
  recent_invoice_total: number;
  product_count: number;
  contact_count: number;
  proforma_count: number;
  converted_count: number;
};
export type NewUserPayload = { username: string; full_name?: string; password: string; role_ids: number[] };
export type UpdateUserPayload = {
  id: number;
  username: string;
  full_name?: string;
  is_active: boolean;
  role_ids: number[];
  password?: string;
};
export type RolePermissionsPayload = { role_id: number; permission_ids: number[] };

type SessionState = {
  session: SessionUser | null;
  permissions: string[];
  loading: boolean;
  error: string | null;
  can: (key: string) => boolean;
  loadSession: () => Promise<void>;
  login: (username: string, password: string) => Promise<void>;
  logout: () => Promise<void>;
  bootstrapAdmin: (password: string) => Promise<void>;
  resetAdminWithRecoveryCode: (code: string, newPassword: string) => Promise<void>;

  // users and roles, for the administrator's page
  users: SessionUser[];
  roles: Role[];
  allPermissions: Permission[];
  activityReport: ActivityRow[];
  fetchUsers: () => Promise<void>;
  createUser: (payload: NewUserPayload) => Promise<unknown>;
  updateUser: (payload: UpdateUserPayload) => Promise<void>;
  deleteUser: (userId: number) => Promise<void>;
  fetchRolesPermissions: () => Promise<void>;
  getRolePermissionIds: (roleId: number) => Promise<number[]>;
  setRolePermissions: (payload: RolePermissionsPayload) => Promise<void>;
  generateAdminRecoveryCodes: () => Promise<string[]>;
  getAdminRecoveryCodesInfo: () => Promise<RecoveryCodesInfo>;
  fetchActivityReport: () => Promise<void>;
};

/** The setting that holds the initial administrator password, shared with the native default-password check. */
export const INITIAL_ADMIN_PASSWORD_SETTING = 'default_admin_password';
export const RESET_SERVER_URL_MISSING_TEXT = 'آدرس سرور تنظیم نشده است';
export const RESET_FAILED_TEXT = 'خطا در بازنشانی رمز';


export function isAdmin(user: SessionUser | null | undefined): boolean {
  return !!user?.roles?.includes('admin');
}

export function displayName(user: SessionUser | null | undefined): string {
  return user?.full_name || user?.username || '';
}

export const useSessionStore = create<SessionState>()((set, get) => ({
  session: null,
  permissions: [],
  loading: false,
  error: null,

  can: (key) => get().permissions.includes(key),

  async loadSession() {
    if (currentNetworkMode() === 'client' && !getSessionToken()) {
      set({ session: null, permissions: [], error: null });
      return;
    }
    try {
      const reply = (await invokeCommand<SessionReply>('get_session_info')) ?? {};
      set({ session: reply.user ?? null, permissions: reply.permissions ?? [], error: null });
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
    set({ loading: true, error: null });
    try {
      if (currentNetworkMode() === 'client') {
        if (!getServerUrl()) throw new Error(SERVER_URL_MISSING_TEXT);
        const reply = await postServerRoute('/api/auth/login', { username, password });
        if (reply?.success !== true) throw new Error(typeof reply?.error === 'string' ? reply.error : '');
        const data = (reply.data ?? {}) as { token?: string; session?: SessionReply };
        setSessionToken(data.token ?? null);
        set({ session: data.session?.user ?? null, permissions: data.session?.permissions ?? [] });
      } else {
        const reply = (await invokeCommand<SessionReply>('login', { payload: { username, password } })) ?? {};
        set({ session: reply.user ?? null, permissions: reply.permissions ?? [] });
      }
      set({ loading: false });
    } catch (error) {
      set({ loading: false, error: errorText(error) });
      throw error;
    }
  },

  async logout() {
    if (currentNetworkMode() === 'client') {
      if (getServerUrl()) {
        try {
          await postServerRoute('/api/auth/logout', {}, { withToken: true });
        } catch {
          // signing out goes on without the server
        }
      }
      setSessionToken(null);
    }
    try {
      await invokeCommand('logout');
    } catch {
      // the page signs out regardless
    }
    set({ session: null, permissions: [] });
  },

  async bootstrapAdmin(password) {
    await invokeCommand('bootstrap_admin', { password });
  },

  async resetAdminWithRecoveryCode(code, newPassword) {
    const body = { recovery_code: code, new_password: newPassword };
    if (currentNetworkMode() === 'client') {
      if (!getServerUrl()) throw new Error(RESET_SERVER_URL_MISSING_TEXT);
      const reply = await postServerRoute('/api/auth/reset-with-recovery-code', body, { mapConnectionErrors: false });
      if (reply?.success !== true) {
        throw new Error((typeof reply?.error === 'string' && reply.error) || RESET_FAILED_TEXT);
      }
      return;
    }
    await invokeCommand('reset_admin_password_with_recovery_code', { payload: body });
  },

  users: [],
  roles: [],
  allPermissions: [],
  activityReport: [],

  async fetchUsers() {
    const users = await invokeCommand<SessionUser[]>('get_users');
    set({ users: Array.isArray(users) ? users : [] });
  },

  async createUser(payload) {
    const reply = await invokeCommand('create_user', { payload });
    await get().fetchUsers();
    return reply;
  },

  async updateUser(payload) {
    await invokeCommand('update_user', { payload });
    await get().fetchUsers();
  },

  async deleteUser(userId) {
    await invokeCommand('delete_user', { userId });
    await get().fetchUsers();
  },

  async fetchRolesPermissions() {
    const [roles, permissions] = await Promise.all([
      invokeCommand<Role[]>('get_roles'),
      invokeCommand<Permission[]>('get_permissions'),
    ]);
    set({ roles: Array.isArray(roles) ? roles : [], allPermissions: Array.isArray(permissions) ? permissions : [] });
  },

  async getRolePermissionIds(roleId) {
    const ids = await invokeCommand<number[]>('get_role_permission_ids', { roleId });
    return Array.isArray(ids) ? ids : [];
  },

  async setRolePermissions(payload) {
    await invokeCommand('set_role_permissions', { payload });
  },

  async generateAdminRecoveryCodes() {
    const codes = await invokeCommand<string[]>('generate_admin_recovery_codes');
    return Array.isArray(codes) ? codes : [];
  },

  async getAdminRecoveryCodesInfo() {
    try {
      const info = await invokeCommand<RecoveryCodesInfo>('get_admin_recovery_codes_info');
      return { unused_count: Number(info?.unused_count) || 0, has_codes: info?.has_codes === true };
    } catch {
      return { unused_count: 0, has_codes: false };
    }
  },

  async fetchActivityReport() {
    const rows = await invokeCommand<ActivityRow[]>('get_activity_report');
    set({ activityReport: Array.isArray(rows) ? rows : [] });
  },
}));

setUnauthorizedHandler(() => useSessionStore.setState({ session: null, permissions: [] }));

/**
 * Creates the administrator on a fresh database with the initial password
 * (read from the native settings, never built into the page), then tells
 * whether that password is still unchanged.
 */
export async function ensureAdminAndCheckDefault(): Promise<boolean> {
  const password = await invokeCommand<string | null>('get_setting', { key: INITIAL_ADMIN_PASSWORD_SETTING });
  if (typeof password === 'string') await useSessionStore.getState().bootstrapAdmin(password);
  return (await invokeCommand<boolean>('is_admin_password_default')) === true;
}
