// The rules of the users and roles page: who counts as the administrator,
// how permissions are grouped, the role templates and the save payloads.
import { toJalali } from '../../formatting/dates';
import type { SheetDefinition } from '../../output/excelStyle';
import type { Permission, UpdateUserInput, User, UserActivity, UserInput } from '../../services/users';

export const ADMIN_ROLE_ID = 1;

export function isAdminUser(user: Pick<User, 'username' | 'roles'> | null | undefined): boolean {
  return !!user && (user.username === 'admin' || (user.roles ?? []).includes('admin'));
}

export const ROLE_COLORS: Record<string, string> = {
  admin: 'red',
  sales_operator: 'blue',
  cashier: 'green',
  warehouse_keeper: 'orange',
  accountant: 'purple',
  viewer: 'default',
};

export function roleColor(name: string): string {
  return ROLE_COLORS[name] ?? 'default';
}

export const PERMISSION_GROUPS: { prefix: string | null; title: string }[] = [
  { prefix: 'users.', title: 'کاربران و نقش‌ها' },
  { prefix: 'settings.', title: 'تنظیمات و پشتیبان‌گیری' },
  { prefix: 'products.', title: 'محصولات' },
  { prefix: 'invoices.', title: 'فاکتورها' },
  { prefix: 'customers.', title: 'مشتریان' },
  { prefix: 'cashflow.', title: 'هزینه و درآمد' },
  { prefix: 'installments.', title: 'اقساط' },
  { prefix: 'cheques.', title: 'چک‌ها' },
  { prefix: 'reports.', title: 'گزارش‌ها' },
  { prefix: 'discounts.', title: 'تخفیف‌ها' },
  { prefix: null, title: 'سایر' },
];

/** The permissions by group, in the group order; groups without permissions are left out. */
export function groupPermissions(permissions: Permission[]): { title: string; permissions: Permission[] }[] {
  const groupOf = (key: string) =>
    PERMISSION_GROUPS.find((g) => g.prefix !== null && key.startsWith(g.prefix)) ??
    PERMISSION_GROUPS[PERMISSION_GROUPS.length - 1];
  return PERMISSION_GROUPS.map((group) => ({
    title: group.title,
    permissions: permissions.filter((p) => groupOf(p.key) === group),
  })).filter((g) => g.permissions.length > 0);
}

export const ROLE_PERMISSION_TEMPLATES: Record<string, string[]> = {
  sales_operator: [
    'products.view',
    'invoices.view',
    'invoices.create',
    'invoices.edit',
    'customers.manage',
    'discounts.manage',
  ],
  cashier: ['invoices.view', 'invoices.create'],
  warehouse_keeper: ['products.view', 'products.manage'],
  accountant: [
    'invoices.view',
    'customers.manage',
    'cashflow.manage',
    'installments.manage',
    'cheques.manage',
    'reports.view',
  ],
  viewer: ['products.view', 'invoices.view', 'settings.view', 'reports.view'],
};

export function templateIds(roleName: string, permissions: Permission[]): number[] {
  const keys = ROLE_PERMISSION_TEMPLATES[roleName] ?? [];
  return permissions.filter((p) => keys.includes(p.key)).map((p) => p.id);
}

/** Replaces one group's ticked ids and keeps the others. */
export function replaceGroupIds(selected: number[], groupIds: number[], tickedInGroup: number[]): number[] {
  const rest = selected.filter((id) => !groupIds.includes(id));
  return [...rest, ...tickedInGroup.filter((id) => groupIds.includes(id))];
}

export function matchesSearch(row: { username: string; full_name?: string | null }, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (!q) return true;
  return row.username.toLowerCase().includes(q) || (row.full_name ?? '').toLowerCase().includes(q);
}

export type UserForm = {
  username: string;
  full_name?: string;
  password?: string;
  password_confirm?: string;
  role_ids?: number[];
  is_active?: boolean;
};

export function updatePayload(user: User, form: UserForm): UpdateUserInput {
  const admin = isAdminUser(user);
  const password = (form.password ?? '').trim();
  const fullName = form.full_name ?? '';
  return {
    id: user.id,
    username: form.username,
    ...(fullName ? { full_name: fullName } : {}),
    is_active: admin ? true : (form.is_active ?? true),
    role_ids: admin ? [ADMIN_ROLE_ID] : (form.role_ids ?? []),
    ...(password ? { password } : {}),
  };
}

export function createPayload(form: UserForm): UserInput {
  const fullName = form.full_name ?? '';
  return {
    username: form.username,
    ...(fullName ? { full_name: fullName } : {}),
    password: (form.password ?? '').trim(),
    role_ids: form.role_ids ?? [],
  };
}

export function recoveryCopyText(codes: string[]): string {
  return [
    'کدهای بازیابی رمز کاربر admin — OrvandiMax',
    'هر کد فقط یک‌بار قابل استفاده است.',
    'این کدها را در جای امن نگه دارید.',
    '',
    ...codes.map((code, i) => `${i + 1}. ${code}`),
  ].join('\n');
}

export type ActivityTotals = {
  invoices: number;
  sales: number;
  proformas: number;
  converted: number;
  products: number;
  contacts: number;
};

export function activityTotals(rows: UserActivity[]): ActivityTotals {
  const sum = (pick: (r: UserActivity) => unknown) => rows.reduce((total, r) => total + (Number(pick(r)) || 0), 0);
  return {
    invoices: sum((r) => r.invoice_count),
    sales: sum((r) => r.invoice_total),
    proformas: sum((r) => r.proforma_count),
    converted: sum((r) => r.converted_count),
    products: sum((r) => r.product_count),
    contacts: sum((r) => r.contact_count),
  };
}

/** The text file of freshly issued recovery codes. */
export function recoveryFileText(codes: string[], now: Date = new Date()): string {
  return [
    'کدهای بازیابی رمز کاربر admin — OrvandiMax',
    `تاریخ صدور: ${toJalali(now, 'jYYYY/jMM/jDD HH:mm')}`,
    '',
    'هر کد فقط یک‌بار قابل استفاده است.',
    'اگر رمز admin را فراموش کردید و این کدها را هم گم کردید،',
    'راه دیگری برای بازیابی وجود ندارد.',
    '',
    ...codes.map((code, i) => `${i + 1}. ${code}`),
  ].join('\n');
}

/** The sheet of the activity report's workbook, of the rows shown. */
export function activitySheet(rows: UserActivity[]): SheetDefinition {
  const sum = (pick: (r: UserActivity) => unknown) => rows.reduce((t, r) => t + (Number(pick(r)) || 0), 0);
  return {
    name: 'گزارش-فعالیت',
    title: 'گزارش فعالیت کاربران',
    titleTone: 'info',
    emptyText: 'فعالیتی برای نمایش وجود ندارد',
    columns: [
      { header: 'نام کاربری', key: 'username' },
      { header: 'نام کامل', key: 'full_name' },
      { header: 'فاکتورها (کل)', key: 'invoice_count', type: 'int' },
      { header: 'مبلغ فروش (کل)', key: 'invoice_total', type: 'money' },
      { header: 'فاکتورها (۳۰ روز)', key: 'recent_invoice_count', type: 'int' },
      { header: 'فروش (۳۰ روز)', key: 'recent_invoice_total', type: 'money' },
      { header: 'محصولات', key: 'product_count', type: 'int' },
      { header: 'اشخاص', key: 'contact_count', type: 'int' },
      { header: 'پیش‌فاکتور', key: 'proforma_count', type: 'int' },
      { header: 'تبدیل به فروش', key: 'converted_count', type: 'int' },
    ],
    rows: rows.map((r) => ({
      username: r.username ?? '',
      full_name: r.full_name ?? '',
      invoice_count: r.invoice_count ?? 0,
      invoice_total: r.invoice_total ?? 0,
      recent_invoice_count: r.recent_invoice_count ?? 0,
      recent_invoice_total: r.recent_invoice_total ?? 0,
      product_count: r.product_count ?? 0,
      contact_count: r.contact_count ?? 0,
      proforma_count: r.proforma_count ?? 0,
      converted_count: r.converted_count ?? 0,
    })),
    totals: rows.length
      ? {
          full_name: 'جمع',
          invoice_count: sum((r) => r.invoice_count),
          invoice_total: sum((r) => r.invoice_total),
          recent_invoice_count: sum((r) => r.recent_invoice_count),
          recent_invoice_total: sum((r) => r.recent_invoice_total),
          product_count: sum((r) => r.product_count),
          contact_count: sum((r) => r.contact_count),
          proforma_count: sum((r) => r.proforma_count),
          converted_count: sum((r) => r.converted_count),
        }
      : null,
  };
}
