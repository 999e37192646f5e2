// The screens built so far, by name. A route, and the menu row that leads to it,
// exists only when its screen is listed here. Each screen is its own chunk,
// fetched when it is first opened or, for the menu's, in the page's idle
// moments after the first screen's paint, so that the first paint waits for none.
import { matchPath } from 'react-router';
import { whenIdle } from '../components/idle';
import { preloadable, type Preloadable } from '../components/preloadable';
import { ROUTES, visibleMenu, type Access, type ScreenName } from '../routes';
// The documents are searched from the header and loaded at sign-in, before any
// document screen is opened.
import '../stores/documentStore';
// The incomes and expenses are loaded at sign-in for the dashboard as well.
import '../stores/cashflowStore';
// Screens borrow these dialogs from each other through the registry.
import './lentDialogs';

export const SCREENS: Partial<Record<ScreenName, Preloadable>> = {
  DashboardPage: preloadable(() => import('./dashboard/DashboardPage')),
  DocumentList: preloadable(() => import('./documents/DocumentList')),
  DocumentDetail: preloadable(() => import('./documents/DocumentDetail')),
  DocumentForm: preloadable(() => import('./documents/DocumentForm')),
  ProductList: preloadable(() => import('./products/ProductList')),
  ProductForm: preloadable(() => import('./products/ProductForm')),
  ContactList: preloadable(() => import('./contacts/ContactList')),
  ContactForm: preloadable(() => import('./contacts/ContactForm')),
  ContactLedgerPage: preloadable(() => import('./contacts/ContactLedgerPage')),
  ReceivablesPage: preloadable(() => import('./receivables/ReceivablesPage')),
  InstallmentsPage: preloadable(() => import('./installments/InstallmentsPage')),
  AccountsPage: preloadable(() => import('./accounts/AccountsPage')),
  CashflowPage: preloadable(() => import('./cashflow/CashflowPage')),
  ProfitLossPage: preloadable(() => import('./profitLoss/ProfitLossPage')),
  ChequesHub: preloadable(() => import('./cheques/ChequesHub')),
  ChequePrintPage: preloadable(() => import('./cheques/print/ChequePrintPage')),
  FinancialCalendarPage: preloadable(() => import('./calendar/FinancialCalendarPage')),
  CrmPage: preloadable(() => import('./crm/CrmPage')),
  SmsCampaignPage: preloadable(() => import('./sms/SmsCampaignPage')),
  Settings: preloadable(() => import('./settings/SettingsPage')),
  UsersRolesPage: preloadable(() => import('./users/UsersRolesPage')),
};

/** Fetches the chunk of the screen that `path` opens, if any. */
export function preloadScreenAt(path: string): Promise<void> {
  const row = ROUTES.find((route) => matchPath(route.path, path));
  return (row && SCREENS[row.screen]?.preload()) ?? Promise.resolve();
}

/**
 * Fetches the chunks of the screens the user's menu opens, one in each idle
 * moment of the page, in the menu's order: a screen then opened from the menu
 * is drawn with the click, with no chunk to fetch, read and run first. The
 * answer stops it.
 */
export function preloadMenuScreens(access: Access): () => void {
  const screens = visibleMenu(access, (screen) => !!SCREENS[screen]).map((row) => SCREENS[row.screen]!);
  let stopped = false;
  let stopIdle: (() => void) | undefined;
  const next = (i: number) => {
    if (stopped || i >= screens.length) return;
    stopIdle = whenIdle(() => void screens[i].preload().then(() => next(i + 1)));
  };
  next(0);
  return () => {
    stopped = true;
    stopIdle?.();
  };
}

// Screens whose first paint needs only the lists they read themselves. Opened
// at sign-in, the shell's loads of the other screens' lists and of the notices
// wait until these reads are answered and drawn instead of arriving amid them.
const DRAWN_FROM_OWN_READS: ReadonlySet<ScreenName> = new Set<ScreenName>([
  'ContactList',
  'ContactLedgerPage',
  'CashflowPage',
  'ProfitLossPage',
  'FinancialCalendarPage',
  'SmsCampaignPage',
]);

/** Whether the screen that `path` opens is drawn from its own reads alone. */
export function drawnFromOwnReads(path: string): boolean {
  const row = ROUTES.find((route) => matchPath(route.path, path));
  return !!row && DRAWN_FROM_OWN_READS.has(row.screen);
}
