// The page's one route table. Each row is a route with its screen and its
// guard; a row with a label and an icon is also an entry of the side menu, in
// table order, and its path selects that entry for every route under it. The
// guards are the native permission table's screens (the contract carries
// them), so a screen opens for exactly the users the native side answers.
import { COMMAND_GUARDS, SCREEN_GUARDS, type CommandName, type Guard } from './transport/commands.gen';

export type { Guard };

export type MenuIcon =
  | 'dashboard'
  | 'file'
  | 'shop'
  | 'team'
  | 'dollar'
  | 'wallet'
  | 'creditCard'
  | 'bank'
  | 'calendar'
  | 'accountBook'
  | 'fund'
  | 'message'
  | 'notification'
  | 'setting'
  | 'user';

export type ScreenName =
  | 'DashboardPage'
  | 'DocumentList'
  | 'DocumentDetail'
  | 'DocumentForm'
  | 'ProductList'
  | 'ProductForm'
  | 'ContactList'
  | 'ContactForm'
  | 'ContactLedgerPage'
  | 'CashflowPage'
  | 'AccountsPage'
  | 'InstallmentsPage'
  | 'ChequesHub'
  | 'ChequePrintPage'
  | 'FinancialCalendarPage'
  | 'ReceivablesPage'
  | 'ProfitLossPage'
  | 'CrmPage'
  | 'SmsCampaignPage'
  | 'Settings'
  | 'UsersRolesPage';

/** `path` is absolute ("/documents/edit/:id"); react-router takes it as it is. */
export type RouteRow = { path: string; screen: ScreenName; guard: Guard; label?: string; icon?: MenuIcon };
export type MenuRow = RouteRow & { label: string; icon: MenuIcon };

const G = SCREEN_GUARDS;

export const ROUTES: readonly RouteRow[] = [
  { path: '/dashboard', screen: 'DashboardPage', guard: G.dashboard, label: 'داشبورد', icon: 'dashboard' },
  { path: '/documents', screen: 'DocumentList', guard: G.documents, label: 'فاکتورها', icon: 'file' },
  { path: '/documents/detail/:id', screen: 'DocumentDetail', guard: G.documentDetail },
  { path: '/documents/new', screen: 'DocumentForm', guard: G.documentNew },
  { path: '/documents/edit/:id', screen: 'DocumentForm', guard: G.documentEdit },
  { path: '/products', screen: 'ProductList', guard: G.products, label: 'کالا و خدمات', icon: 'shop' },
  { path: '/products/new', screen: 'ProductForm', guard: G.productForm },
  { path: '/products/edit/:id', screen: 'ProductForm', guard: G.productForm },
  { path: '/contacts', screen: 'ContactList', guard: G.contacts, label: 'اشخاص', icon: 'team' },
  { path: '/contacts/new', screen: 'ContactForm', guard: G.contactForm },
  { path: '/contacts/edit/:id', screen: 'ContactForm', guard: G.contactForm },
  { path: '/contacts/:id/ledger', screen: 'ContactLedgerPage', guard: G.contactLedger },
  { path: '/cashflow', screen: 'CashflowPage', guard: G.cashflow, label: 'هزینه و درآمد', icon: 'dollar' },
  { path: '/accounts', screen: 'AccountsPage', guard: G.accounts, label: 'حساب‌های بانکی', icon: 'wallet' },
  {
    path: '/installments',
    screen: 'InstallmentsPage',
    guard: G.installments,
    label: 'اقساط معوق',
    icon: 'creditCard',
  },
  { path: '/cheques', screen: 'ChequesHub', guard: G.cheques, label: 'چک‌ها', icon: 'bank' },
  { path: '/cheques/print/:id', screen: 'ChequePrintPage', guard: G.cheques },
  // A link to one tab of the cheques page opens the page with that tab chosen.
  { path: '/cheques/books', screen: 'ChequesHub', guard: G.cheques },
  { path: '/cheques/templates', screen: 'ChequesHub', guard: G.cheques },
  { path: '/cheques/reports', screen: 'ChequesHub', guard: G.cheques },
  { path: '/calendar', screen: 'FinancialCalendarPage', guard: G.calendar, label: 'تقویم مالی', icon: 'calendar' },
  {
    path: '/receivables',
    screen: 'ReceivablesPage',
    guard: G.receivables,
    label: 'طلب و بدهی',
    icon: 'accountBook',
  },
  {
    path: '/reports/profit-loss',
    screen: 'ProfitLossPage',
    guard: G.profitLoss,
    label: 'سود و زیان',
    icon: 'fund',
  },
  { path: '/crm', screen: 'CrmPage', guard: G.crm, label: 'CRM', icon: 'message' },
  {
    path: '/sms-campaigns',
    screen: 'SmsCampaignPage',
    guard: G.smsCampaigns,
    label: 'کمپین پیامک',
    icon: 'notification',
  },
  // The SMS screen opened on its log.
  { path: '/sms-campaigns/log', screen: 'SmsCampaignPage', guard: G.smsCampaigns },
  { path: '/settings', screen: 'Settings', guard: G.settings, label: 'تنظیمات', icon: 'setting' },
  { path: '/users-roles', screen: 'UsersRolesPage', guard: G.usersRoles, label: 'کاربران و نقش‌ها', icon: 'user' },
];

export function isMenuRow(row: RouteRow): row is MenuRow {
  return row.label !== undefined && row.icon !== undefined;
}

export const MENU_ROWS: readonly MenuRow[] = ROUTES.filter(isMenuRow);

export type Access = { isAdmin: boolean; can: (key: string) => boolean };

export function passesGuard(guard: Guard, access: Access): boolean {
  if (guard === null) return true;
  if (guard === 'admin') return access.isAdmin;
  return access.isAdmin || guard.anyOf.some((key) => access.can(key));
}

/** Whether the native side would run the command for this user (a command it does not guard needs nothing). */
export function mayRun(command: CommandName, access: Access): boolean {
  return passesGuard(COMMAND_GUARDS[command] ?? null, access);
}

/** The menu rows this user may see, of the screens that exist. */
export function visibleMenu(access: Access, hasScreen: (screen: ScreenName) => boolean, routes = ROUTES): MenuRow[] {
  return routes.filter(isMenuRow).filter((row) => hasScreen(row.screen) && passesGuard(row.guard, access));
}

/**
 * Where a sign-in lands: the first menu row, in table order, that this user
 * may open among the built screens (the dashboard once it exists, since it
 * heads the table); null when there is none.
 */
export function landingPath(
  access: Access,
  hasScreen: (screen: ScreenName) => boolean,
  routes = ROUTES,
): string | null {
  return visibleMenu(access, hasScreen, routes)[0]?.path ?? null;
}

export const PRODUCT_TITLE = 'OrvandiMax';

/** The tab title of an address: the label of its menu entry, then the product. */
export function screenTitle(pathname: string): string {
  const row = MENU_ROWS.find((r) => pathname === r.path || pathname.startsWith(`${r.path}/`));
  return row ? `${row.label} — ${PRODUCT_TITLE}` : PRODUCT_TITLE;
}

/** The menu entry that a route belongs to: the first menu path that begins the address. */
export function selectedMenuKey(pathname: string): string {
  return MENU_ROWS.find((row) => pathname.startsWith(row.path))?.path ?? pathname;
}
