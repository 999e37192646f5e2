import { cleanup, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { NO_ACCESS_TITLE } from '../../src/components/NoAccessState';
import { InstallmentsPage } from '../../src/pages/installments/InstallmentsPage';
import { runStartupLoads } from '../../src/registry/dataSources';
import { mayRun, passesGuard, ROUTES } from '../../src/routes';
import { useAccountStore } from '../../src/stores/accountStore';
import { useContactStore } from '../../src/stores/contactStore';
import { useDocumentStore } from '../../src/stores/documentStore';
import { useInstallmentStore } from '../../src/stores/installmentStore';
import { useProductStore } from '../../src/stores/productStore';
import type { CommandName } from '../../src/transport/commands.gen';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

// The seeded roles' keys, as a new file grants them.
const ROLES: Record<string, string[]> = {
  sales_operator: [
    'products.view',
    'invoices.view',
    'invoices.create',
    'invoices.edit',
    'customers.manage',
    'discounts.manage',
  ],
  cashier: ['invoices.view', 'invoices.create', 'accounts.manage'],
  warehouse_keeper: ['products.view', 'products.manage'],
  accountant: [
    'invoices.view',
    'customers.manage',
    'cashflow.manage',
    'installments.manage',
    'cheques.manage',
    'reports.view',
    'accounts.manage',
  ],
  viewer: ['products.view', 'invoices.view', 'settings.view', 'reports.view'],
};
const accessOf = (keys: string[]) => ({ isAdmin: false, can: (key: string) => keys.includes(key) });

// The list each screen opens with: whoever may open the screen may read it.
const FIRST_READS: [string, CommandName][] = [
  ['/documents', 'get_documents'],
  ['/documents/detail/:id', 'get_document_detail'],
  ['/documents/new', 'get_products'],
  ['/documents/edit/:id', 'get_document_detail'],
  ['/products', 'get_products'],
  ['/products/edit/:id', 'get_product_cost_layers'],
  ['/contacts', 'get_contacts'],
  ['/contacts/:id/ledger', 'get_contact_transactions'],
  ['/accounts', 'get_account_ledger'],
  ['/installments', 'list_overdue_installments'],
  ['/cheques', 'get_cheques_received'],
  ['/receivables', 'get_receivables'],
  ['/settings', 'get_database_path'],
];

afterEach(() => {
  cleanup();
  removeFakeHost();
  signOutForTests();
  useDocumentStore.setState({ documents: [], denied: false, error: null });
  useProductStore.setState({ products: [], denied: false, error: null });
  useContactStore.setState({ contacts: [], denied: false, error: null });
  useAccountStore.setState({ accounts: [], denied: false, error: null });
  useInstallmentStore.setState({ overdue: [], denied: false, error: null });
});

describe('screens and the reads behind them', () => {
  it.each(Object.entries(ROLES))('a %s who may open a screen may read its first list', (_role, keys) => {
    for (const [path, read] of FIRST_READS) {
      const route = ROUTES.find((r) => r.path === path)!;
      if (passesGuard(route.guard, accessOf(keys))) expect(mayRun(read, accessOf(keys)), `${path} ${read}`).toBe(true);
    }
  });

  it('the screens open as the native side answers: the warehouse keeper reads no money', () => {
    const keeper = accessOf(ROLES.warehouse_keeper);
    const opens = ROUTES.filter((r) => r.label && passesGuard(r.guard, keeper)).map((r) => r.path);
    expect(opens).toEqual(['/dashboard', '/products', '/calendar']);
    for (const read of ['get_documents', 'get_contacts', 'get_account_ledger', 'get_receivables'] as const)
      expect(mayRun(read, keeper), read).toBe(false);
    expect(mayRun('get_setting', keeper)).toBe(true);
    expect(mayRun('get_documents', { isAdmin: true, can: () => false })).toBe(true);
  });
});

describe('loading the stores', () => {
  it('asks only for what the signed-in user may read, and leaves the rest empty and denied', async () => {
    const asked: string[] = [];
    installFakeHost((cmd) => {
      asked.push(cmd);
      if (cmd === 'get_products') return [{ id: 1, name: 'کالا', code: 'P1' }];
      return [];
    });
    signInForTests(ROLES.warehouse_keeper, ['warehouse_keeper']);
    await runStartupLoads();
    expect(asked).toEqual(['get_products']);
    expect(useProductStore.getState()).toMatchObject({ denied: false, error: null });
    expect(useProductStore.getState().products).toHaveLength(1);
    for (const store of [useDocumentStore, useContactStore, useAccountStore, useInstallmentStore])
      expect(store.getState()).toMatchObject({ denied: true, error: null });
  });

  it('a sales operator gets the money accounts for its pickers, without their totals', async () => {
    const asked: string[] = [];
    installFakeHost((cmd) => {
      asked.push(cmd);
      return cmd === 'get_financial_accounts' ? [{ id: 1, name: 'صندوق' }] : null;
    });
    signInForTests(ROLES.sales_operator, ['sales_operator']);
    await useAccountStore.getState().fetchAccounts();
    expect(asked).toEqual(['get_financial_accounts']);
    expect(useAccountStore.getState()).toMatchObject({ denied: false, accountCount: 0 });
    expect(useAccountStore.getState().accounts).toHaveLength(1);
  });

  it('a refusal of the native side counts as no access, never as an error', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'get_documents') throw new Error('دسترسی لازم برای این عملیات را ندارید');
      if (cmd === 'get_contacts') throw new Error('database is locked');
      return [];
    });
    // The page still holds the keys it signed in with; the native side read them afresh.
    signInForTests(ROLES.viewer, ['viewer']);
    await expect(useDocumentStore.getState().fetchDocuments()).resolves.toEqual([]);
    expect(useDocumentStore.getState()).toMatchObject({ denied: true, error: null, loading: false });
    // Any other failure stays the failure it was.
    await expect(useContactStore.getState().fetchContacts()).rejects.toThrow('database is locked');
    expect(useContactStore.getState()).toMatchObject({ denied: false, error: 'database is locked' });
  });

  it('a screen whose list may not be read shows its no-access state', async () => {
    const asked: string[] = [];
    installFakeHost((cmd) => {
      asked.push(cmd);
      if (cmd === 'list_overdue_installments') throw new Error('دسترسی لازم برای این عملیات را ندارید');
      return [];
    });
    signInForTests(['installments.manage'], ['accountant']);
    render(
      <AntApp>
        <MemoryRouter>
          <InstallmentsPage />
        </MemoryRouter>
      </AntApp>,
    );
    await waitFor(() => expect(screen.getByText(NO_ACCESS_TITLE)).toBeTruthy());
    expect(asked).toContain('list_overdue_installments');
    expect(useInstallmentStore.getState().error).toBeNull();
  });
});
