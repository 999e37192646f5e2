// The side menu and the route table with their permission guards.

export type Guard = { anyOf: string[] } | 'admin' | null;

export type MenuIcon =
  | 'dashboard' | 'file' | 'shop' | 'team' | 'dollar' | 'wallet' | 'creditCard' | 'bank'
  | 'calendar' | 'accountBook' | 'fund' | 'message' | 'notification' | 'setting' | 'user';

export type MenuRow = { path: string; label: string; icon: MenuIcon; guard: Guard };

export const SIDE_MENU: MenuRow[] = [
  { path: '/dashboard', label: 'داشبورد', icon: 'dashboard', guard: null },
  { path: '/documents', label: 'فاکتورها', icon: 'file', guard: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit'] } },
  { path: '/products', label: 'کالا و خدمات', icon: 'shop', guard: { anyOf: ['products.view', 'products.manage'] } },
  { path: '/contacts', label: 'اشخاص', icon: 'team', guard: { anyOf: ['customers.manage', 'invoices.view'] } },
  { path: '/cashflow', label: 'هزینه و درآمد', icon: 'dollar', guard: { anyOf: ['cashflow.manage'] } },
  { path: '/accounts', label: 'حسابهای بانکی', icon: 'wallet', guard: { anyOf: ['accounts.manage'] } },
  { path: '/installments', label: 'اقساط معوق', icon: 'creditCard', guard: { anyOf: ['installments.manage'] } },
  { path: '/cheques', label: 'چکها', icon: 'bank', guard: { anyOf: ['cheques.manage'] } },
  { path: '/calendar', label: 'تقویم مالی', icon: 'calendar', guard: null },
  { path: '/receivables', label: 'طلب و بدهی', icon: 'accountBook', guard: { anyOf: ['invoices.view', 'cashflow.manage'] } },
  { path: '/reports/profit-loss', label: 'سود و زیان', icon: 'fund', guard: { anyOf: ['reports.view'] } },
  { path: '/crm', label: 'CRM', icon: 'message', guard: { anyOf: ['customers.manage'] } },
  { path: '/sms-campaigns', label: 'کمپین پیامک', icon: 'notification', guard: { anyOf: ['customers.manage'] } },
  { path: '/settings', label: 'تنظیمات', icon: 'setting', guard: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] } },
  { path: '/users-roles', label: 'کاربران و نقشها', icon: 'user', guard: 'admin' },
];

export type ScreenName =
  | 'DashboardPage' | 'DocumentList' | 'DocumentDetail' | 'DocumentForm' | 'ProductList' | 'ProductForm'
  | 'ContactList' | 'ContactForm' | 'ContactLedgerPage' | 'CashFlowPage' | 'AccountsPage' | 'InstallmentsPage'
  | 'ChequesHub' | 'ChequePrintPage' | 'FinancialCalendarPage' | 'ReceivablesPage' | 'ProfitLossPage'
  | 'CrmPage' | 'SmsCampaignPage' | 'Settings' | 'UsersRolesPage';

export type RouteRow = { path: string; screen: ScreenName; guard: Guard };

const any = (...keys: string[]): Guard => ({ anyOf: keys });

export const ROUTES: RouteRow[] = [
  { path: 'dashboard', screen: 'DashboardPage', guard: null },
  { path: 'documents', screen: 'DocumentList', guard: any('invoices.view', 'invoices.create', 'invoices.edit') },
  { path: 'documents/detail/:id', screen: 'DocumentDetail', guard: any('invoices.view') },
  { path: 'documents/new', screen: 'DocumentForm', guard: any('invoices.create') },
  { path: 'documents/edit/:id', screen: 'DocumentForm', guard: any('invoices.edit') },
  { path: 'products', screen: 'ProductList', guard: any('products.view', 'products.manage') },
  { path: 'products/new', screen: 'ProductForm', guard: any('products.manage') },
  { path: 'products/edit/:id', screen: 'ProductForm', guard: any('products.manage') },
  { path: 'contacts', screen: 'ContactList', guard: any('customers.manage', 'invoices.view') },
  { path: 'contacts/new', screen: 'ContactForm', guard: any('customers.manage') },
  { path: 'contacts/edit/:id', screen: 'ContactForm', guard: any('customers.manage') },
  { path: 'contacts/:id/ledger', screen: 'ContactLedgerPage', guard: any('customers.manage', 'invoices.view') },
  { path: 'cashflow', screen: 'CashFlowPage', guard: any('cashflow.manage') },
  { path: 'accounts', screen: 'AccountsPage', guard: any('accounts.manage') },
  { path: 'installments', screen: 'InstallmentsPage', guard: any('installments.manage') },
  { path: 'cheques', screen: 'ChequesHub', guard: any('cheques.manage') },
  { path: 'cheques/print/:id', screen: 'ChequePrintPage', guard: any('cheques.manage') },
  { path: 'calendar', screen: 'FinancialCalendarPage', guard: null },
  { path: 'receivables', screen: 'ReceivablesPage', guard: any('invoices.view', 'cashflow.manage') },
  { path: 'reports/profit-loss', screen: 'ProfitLossPage', guard: any('reports.view') },
  { path: 'crm', screen: 'CrmPage', guard: any('customers.manage') },
  { path: 'sms-campaigns', screen: 'SmsCampaignPage', guard: any('customers.manage') },
  { path: 'settings', screen: 'Settings', guard: any('settings.manage', 'settings.view', 'settings.update') },
  { path: 'users-roles', screen: 'UsersRolesPage', guard: 'admin' },
];

export type Access = { isAdmin: boolean; can: (key: string) => boolean };

export function passesGuard(guard: Guard, access: Access): boolean {
  if (guard === null) return true;
  if (guard === 'admin') return access.isAdmin;
  return access.isAdmin || guard.anyOf.some((key) => access.can(key));
}

/** The menu rows this user may see, of the screens that exist. */
export function visibleMenu(access: Access, hasScreen: (path: string) => boolean, menu = SIDE_MENU): MenuRow[] {
  return menu.filter((row) => hasScreen(row.path) && passesGuard(row.guard, access));
}

const SELECTION_PREFIXES = [
  '/dashboard', '/documents', '/products', '/contacts', '/cashflow', '/accounts', '/installments', '/cheques',
  '/calendar', '/receivables', '/reports/profit-loss', '/crm', '/sms-campaigns', '/users-roles',
];

export function selectedMenuKey(pathname: string): string {
  return SELECTION_PREFIXES.find((prefix) => pathname.startsWith(prefix)) ?? pathname;
}
