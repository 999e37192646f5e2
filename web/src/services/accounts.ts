// Bank accounts, cash boxes and transfers between them.
import type {
  AccountLedgerEntry,
  AccountTransferInput,
  FinancialAccount,
  FinancialAccountInput,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type { AccountLedgerEntry, AccountTransferInput, FinancialAccount, FinancialAccountInput };

export const getFinancialAccounts = () => invokeCommand('get_financial_accounts');
export const getDefaultFinancialAccountId = () => invokeCommand('get_default_financial_account_id');
export const addFinancialAccount = (account: FinancialAccountInput) =>
  invokeCommand('add_financial_account', { account });
export const updateFinancialAccount = (id: number, account: FinancialAccountInput) =>
  invokeCommand('update_financial_account', { id, account });
export const transferBetweenAccounts = (transfer: AccountTransferInput) =>
  invokeCommand('transfer_between_accounts', { transfer });
export const cancelAccountTransfer = (transferId: number) => invokeCommand('cancel_account_transfer', { transferId });
export const getAccountLedger = (accountId: number) => invokeCommand('get_account_ledger', { accountId });
// [total balance, number of accounts] over the active accounts.
export const getAccountsSummary = () => invokeCommand('get_accounts_summary');
export const deleteFinancialAccount = (id: number) => invokeCommand('delete_financial_account', { id });
export const deleteAccountLedgerEntry = (entryId: number, cascade: boolean) =>
  invokeCommand('delete_account_ledger_entry', { entryId, cascade });
