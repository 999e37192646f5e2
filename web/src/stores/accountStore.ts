// The money accounts (bank accounts and cash boxes) and the one ledger that is
// open on the accounts page. The store keeps that ledger in step with every
// change it makes, so the page never shows movements of a stale account.
import * as api from '../services/accounts';
import type {
  AccountLedgerEntry,
  AccountTransferInput,
  FinancialAccount,
  FinancialAccountInput,
} from '../services/accounts';
import { registerStartupLoad } from '../registry/dataSources';
import { listStore, type LoadState } from './listStore';
import { mayRead } from './readRights';

type AccountState = LoadState & {
  accounts: FinancialAccount[];
  totalBalance: number;
  accountCount: number;
  ledger: AccountLedgerEntry[];
  ledgerAccountId: number | null;
  ledgerLoading: boolean;
  fetchAccounts: () => Promise<void>;
  addAccount: (account: FinancialAccountInput) => Promise<number>;
  updateAccount: (id: number, account: FinancialAccountInput) => Promise<void>;
  deleteAccount: (id: number) => Promise<void>;
  transfer: (transfer: AccountTransferInput) => Promise<void>;
  cancelTransfer: (transferId: number) => Promise<void>;
  fetchLedger: (accountId: number) => Promise<void>;
  clearLedger: () => void;
  getDefaultAccountId: () => Promise<number | null>;
};

export const useAccountStore = listStore<AccountState>(({ set, get, read }) => {
  // The accounts come with their total balance and count, read together.
  // The pickers of other screens need the accounts; only the accounts page needs their totals.
  const accounts = read(
    () =>
      Promise.all([
        api.getFinancialAccounts(),
        mayRead(['get_accounts_summary']) ? api.getAccountsSummary() : Promise.resolve(null),
      ]),
    ([list, summary]) => {
      const [total, count] = Array.isArray(summary) ? summary : [0, 0];
      return {
        accounts: Array.isArray(list) ? list : [],
        totalBalance: Number(total) || 0,
        accountCount: Number(count) || 0,
      };
    },
    {
      rights: ['get_financial_accounts'],
      whenDenied: { accounts: [], totalBalance: 0, accountCount: 0 },
    },
  );

  const refreshOpenLedger = async () => {
    const open = get().ledgerAccountId;
    if (open !== null) await get().fetchLedger(open);
  };
  return {
    accounts: [],
    totalBalance: 0,
    accountCount: 0,
    ledger: [],
    ledgerAccountId: null,
    ledgerLoading: false,
    fetchAccounts: accounts.fetch,
    addAccount: accounts.write(api.addFinancialAccount),
    updateAccount: accounts.write(api.updateFinancialAccount, async (_reply, id) => {
      if (get().ledgerAccountId === id) await get().fetchLedger(id);
    }),
    deleteAccount: accounts.write(api.deleteFinancialAccount, (_reply, id) => {
      if (get().ledgerAccountId === id) get().clearLedger();
    }),
    transfer: accounts.write(api.transferBetweenAccounts, refreshOpenLedger),
    cancelTransfer: accounts.write(api.cancelAccountTransfer, refreshOpenLedger),
    fetchLedger: async (accountId) => {
      set({ ledgerAccountId: accountId, ledgerLoading: true });
      try {
        const ledger = await api.getAccountLedger(accountId);
        // A reply for an account that is no longer open is dropped.
        if (get().ledgerAccountId === accountId) set({ ledger: Array.isArray(ledger) ? ledger : [] });
      } finally {
        set({ ledgerLoading: false });
      }
    },
    clearLedger: () => set({ ledger: [], ledgerAccountId: null }),
    getDefaultAccountId: async () => (await api.getDefaultFinancialAccountId()) ?? null,
  };
});

registerStartupLoad('accounts', () => useAccountStore.getState().fetchAccounts());
