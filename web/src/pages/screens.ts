// The screens built so far, by name. A route, and the menu row that leads to it,
// exists only when its screen is listed here. Each screen is its own chunk,
// fetched the first time it is opened, so the first paint waits for none.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { ScreenName } from '../routes';
// The documents are searched from the header and loaded at sign-in, before any
// document screen is opened.
import '../stores/documentStore';
// The incomes and expenses are loaded at sign-in for the dashboard as well.
import '../stores/cashflowStore';
// Screens borrow these dialogs from each other through the registry.
import './lentDialogs';

export const SCREENS: Partial<Record<ScreenName, LazyExoticComponent<ComponentType>>> = {
  DashboardPage: lazy(() => import('./dashboard/DashboardPage')),
  DocumentList: lazy(() => import('./documents/DocumentList')),
  DocumentDetail: lazy(() => import('./documents/DocumentDetail')),
  DocumentForm: lazy(() => import('./documents/DocumentForm')),
  ProductList: lazy(() => import('./products/ProductList')),
  ProductForm: lazy(() => import('./products/ProductForm')),
  ContactList: lazy(() => import('./contacts/ContactList')),
  ContactForm: lazy(() => import('./contacts/ContactForm')),
  ContactLedgerPage: lazy(() => import('./contacts/ContactLedgerPage')),
  ReceivablesPage: lazy(() => import('./receivables/ReceivablesPage')),
  InstallmentsPage: lazy(() => import('./installments/InstallmentsPage')),
  AccountsPage: lazy(() => import('./accounts/AccountsPage')),
  CashflowPage: lazy(() => import('./cashflow/CashflowPage')),
  ProfitLossPage: lazy(() => import('./profitLoss/ProfitLossPage')),
  ChequesHub: lazy(() => import('./cheques/ChequesHub')),
  ChequePrintPage: lazy(() => import('./cheques/print/ChequePrintPage')),
  FinancialCalendarPage: lazy(() => import('./calendar/FinancialCalendarPage')),
  CrmPage: lazy(() => import('./crm/CrmPage')),
  SmsCampaignPage: lazy(() => import('./sms/SmsCampaignPage')),
  Settings: lazy(() => import('./settings/SettingsPage')),
  UsersRolesPage: lazy(() => import('./users/UsersRolesPage')),
};
