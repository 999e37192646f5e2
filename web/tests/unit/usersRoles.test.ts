import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  activityTotals,
  createPayload,
  groupPermissions,
  isAdminUser,
  matchesSearch,
  recoveryCopyText,
  recoveryFileText,
  replaceGroupIds,
  templateIds,
  updatePayload,
} from '../../src/pages/users/usersLogic';
import { rememberNetworkMode } from '../../src/transport/commandClient';
import type { Permission, User, UserActivity } from '../../src/services/users';
import { useUsersStore } from '../../src/stores/usersStore';
import { installFakeHost, removeFakeHost } from './fakeHost';

const ADMIN: User = { id: 1, username: 'admin', full_name: 'مدیر', is_active: true, roles: ['admin'], role_ids: [1] };
const SARA: User = { id: 2, username: 'sara', full_name: 'سارا', is_active: false, roles: ['cashier'], role_ids: [3] };

const PERMISSIONS: Permission[] = [
  { id: 1, key: 'users.manage', title: 'مدیریت کاربران' },
  { id: 2, key: 'invoices.view', title: 'مشاهده فاکتور' },
  { id: 3, key: 'invoices.create', title: 'ثبت فاکتور' },
  { id: 4, key: 'accounts.manage', title: 'حساب‌ها' },
  { id: 5, key: 'products.view', title: 'مشاهده کالا' },
  { id: 6, key: 'settings.view', title: 'مشاهده تنظیمات' },
];

describe('rules of the page', () => {
  it.each([
    [{ username: 'admin', roles: [] }, true],
    [{ username: 'boss', roles: ['cashier', 'admin'] }, true],
    [{ username: 'sara', roles: ['cashier'] }, false],
  ])('%o is the administrator: %s', (user, expected) => {
    expect(isAdminUser(user)).toBe(expected);
  });

  it('groups permissions in the group order and puts unknown areas under "سایر"', () => {
    const groups = groupPermissions(PERMISSIONS);
    expect(groups.map((g) => [g.title, g.permissions.map((p) => p.key)])).toEqual([
      ['کاربران و نقش‌ها', ['users.manage']],
      ['تنظیمات و پشتیبان‌گیری', ['settings.view']],
      ['محصولات', ['products.view']],
      ['فاکتورها', ['invoices.view', 'invoices.create']],
      ['سایر', ['accounts.manage']],
    ]);
  });

  it('the cashier template ticks exactly invoices.view and invoices.create; a role without one ticks nothing', () => {
    expect(templateIds('cashier', PERMISSIONS)).toEqual([2, 3]);
    expect(templateIds('custom_role', PERMISSIONS)).toEqual([]);
  });

  it('changing one group keeps the ticks of the other groups', () => {
    expect(replaceGroupIds([1, 2, 3, 6], [2, 3], [3])).toEqual([1, 6, 3]);
    expect(replaceGroupIds([1], [2, 3], [2, 3])).toEqual([1, 2, 3]);
  });

  it('builds the save payloads: no password unless typed, the administrator always active with role 1', () => {
    expect(
      updatePayload(SARA, { username: 'sara', full_name: '', password: '  ', role_ids: [4], is_active: false }),
    ).toEqual({
      id: 2,
      username: 'sara',
      is_active: false,
      role_ids: [4],
    });
    expect(
      updatePayload(ADMIN, {
        username: 'admin',
        full_name: 'مدیر',
        password: ' new-pass ',
        role_ids: [3],
        is_active: false,
      }),
    ).toEqual({
      id: 1,
      username: 'admin',
      full_name: 'مدیر',
      is_active: true,
      role_ids: [1],
      password: 'new-pass',
    });
    expect(createPayload({ username: 'ali', password: 'x1234', role_ids: [3, 4] })).toEqual({
      username: 'ali',
      password: 'x1234',
      role_ids: [3, 4],
    });
  });

  it.each([
    ['', true],
    ['  SAR ', true],
    ['سار', true],
    ['ali', false],
  ])('search %j matches sara: %s', (search, expected) => {
    expect(matchesSearch(SARA, search)).toBe(expected);
  });

  it('sums the activity over every row given', () => {
    const row = (username: string, n: number): UserActivity => ({
      username,
      invoice_count: n,
      invoice_total: n * 1000,
      recent_invoice_count: 0,
      recent_invoice_total: 0,
      product_count: n,
      contact_count: 1,
      proforma_count: 2,
      converted_count: 1,
    });
    expect(activityTotals([row('a', 2), row('b', 3)])).toEqual({
      invoices: 5,
      sales: 5000,
      proformas: 4,
      converted: 2,
      products: 5,
      contacts: 2,
    });
  });

  it('copies the codes under the fixed heading, numbered from 1', () => {
    expect(recoveryCopyText(['AAAA-BBBB', 'CCCC-DDDD']).split('\n')).toEqual([
      'کدهای بازیابی رمز کاربر admin — OrvandiMax',
      'هر کد فقط یک‌بار قابل استفاده است.',
      'این کدها را در جای امن نگه دارید.',
      '',
      '1. AAAA-BBBB',
      '2. CCCC-DDDD',
    ]);
  });

  it('dates the codes file as a Jalali date and time, as the page writes them', () => {
    const lines = recoveryFileText(['AAAA-BBBB'], new Date(2026, 11, 16, 12, 52, 45)).split('\n');
    expect(lines[1]).toBe('تاریخ صدور: ۱۴۰۵/۰۹/۲۵ ۱۲:۵۲');
    expect(lines.at(-1)).toBe('1. AAAA-BBBB');
  });
});

describe('the users store actions', () => {
  let calls: [string, Record<string, unknown>][];
  let users: User[];

  beforeEach(() => {
    rememberNetworkMode('local');
    calls = [];
    users = [ADMIN];
    useUsersStore.setState({ users: [], roles: [], allPermissions: [], activityReport: [] });
    installFakeHost((cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'get_users') return users;
      if (cmd === 'create_user') {
        const payload = args.payload as { username: string; role_ids: number[] };
        if (payload.role_ids.length !== 1) throw new Error('دقیقاً یک نقش باید انتخاب شود');
        users = [...users, { ...SARA, id: 9, username: payload.username }];
        return 9;
      }
      if (cmd === 'delete_user') throw new Error('کاربر یافت نشد');
      if (cmd === 'get_roles') return [{ id: 1, name: 'admin', title: 'مدیر' }];
      if (cmd === 'get_permissions') return PERMISSIONS;
      if (cmd === 'get_admin_recovery_codes_info') throw new Error('authentication required');
      return null;
    });
  });

  afterEach(() => removeFakeHost());

  it('creates a user with its payload and reloads the list; a refusal keeps its text and does not reload', async () => {
    const store = useUsersStore.getState();
    expect(await store.createUser({ username: 'ali', password: 'p4ss', role_ids: [3] })).toBe(9);
    expect(calls.map((c) => c[0])).toEqual(['create_user', 'get_users']);
    expect(calls[0][1]).toEqual({ payload: { username: 'ali', password: 'p4ss', role_ids: [3] } });
    expect(useUsersStore.getState().users.map((u) => u.username)).toEqual(['admin', 'ali']);

    calls.length = 0;
    await expect(store.createUser({ username: 'x', password: 'p4ss', role_ids: [3, 4] })).rejects.toThrow(
      'دقیقاً یک نقش باید انتخاب شود',
    );
    await expect(store.deleteUser(9)).rejects.toThrow('کاربر یافت نشد');
    expect(calls).toEqual([
      ['create_user', { payload: { username: 'x', password: 'p4ss', role_ids: [3, 4] } }],
      ['delete_user', { userId: 9 }],
    ]);
  });

  it('reads roles and permissions together, and codes information as {0, false} when it cannot be read', async () => {
    const store = useUsersStore.getState();
    await store.fetchRolesPermissions();
    expect(useUsersStore.getState().roles).toHaveLength(1);
    expect(useUsersStore.getState().allPermissions).toEqual(PERMISSIONS);
    expect(await store.getAdminRecoveryCodesInfo()).toEqual({ unused_count: 0, has_codes: false });
  });
});
