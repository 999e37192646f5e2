// The money accounts (bank accounts and cash boxes) and the one ledger that is
// open on the accounts page. The store keeps that ledger in step with every
// change it makes, so the page never shows movements of a stale account.
import { create } from 'zustand';
import * as api from '../services/accounts';
import type {
  AccountLedgerEntry,
  AccountTransferInput,
  FinancialAccount,
  FinancialAccountInput,
} from '../services/accounts';
import { registerStartupLoad } from '../registry/dataSources';
import { errorText } from '../formatting/errorText';
import { DENIED, mayRead, readIfAllowed } from './readRights';

type AccountState = {
  accounts: FinancialAccount[];
  totalBalance: number;
  accountCount: number;
  ledger: AccountLedgerEntry[];
  ledgerAccountId: number | null;
  loading: boolean;
  ledgerLoading: boolean;
  error: string | null;
  /** The signed-in user may not read the accounts: the list stands empty. */
  denied: boolean;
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

export const useAccountStore = create<AccountState>()((set, get) => {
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
    loading: false,
    ledgerLoading: false,
    error: null,
    denied: false,
    fetchAccounts: async () => {
      set({ loading: true, error: null });
      try {
        // The pickers of other screens need the accounts; only the accounts page needs their totals.
        const reply = await readIfAllowed(['get_financial_accounts'], () =>
          Promise.all([
            api.getFinancialAccounts(),
            mayRead(['get_accounts_summary']) ? api.getAccountsSummary() : Promise.resolve(null),
          ]),
        );
        if (reply === DENIED) {
          set({ accounts: [], totalBalance: 0, accountCount: 0, loading: false, denied: true });
          return;
        }
        const [accounts, summary] = reply;
        const [total, count] = Array.isArray(summary) ? summary : [0, 0];
        set({
          accounts: Array.isArray(accounts) ? accounts : [],
          totalBalance: Number(total) || 0,
          accountCount: Number(count) || 0,
          loading: false,
          denied: false,
        });
      } catch (error) {
        set({ loading: false, error: errorText(error) });
        throw error;
      }
    },
    addAccount: async (account) => {
      const id = await api.addFinancialAccount(account);
      await get().fetchAccounts();
      return id;
    },
    updateAccount: async (id, account) => {
      await api.updateFinancialAccount(id, account);
      await get().fetchAccounts();
      if (get().ledgerAccountId === id) await get().fetchLedger(id);
    },
    deleteAccount: async (id) => {
      await api.deleteFinancialAccount(id);
      await get().fetchAccounts();
      if (get().ledgerAccountId === id) get().clearLedger();
    },
    transfer: async (transfer) => {
      await api.transferBetweenAccounts(transfer);
      await get().fetchAccounts();
      await refreshOpenLedger();
    },
    cancelTransfer: async (transferId) => {
      await api.cancelAccountTransfer(transferId);
      await get().fetchAccounts();
      await refreshOpenLedger();
    },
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
