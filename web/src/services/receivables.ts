// What is still open with the parties: receivables, payables and their totals.
import type { ReceivableItem, ReceivablesSummary } from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type { ReceivableItem, ReceivablesSummary };

export const getReceivables = () => invokeCommand('get_receivables');
export const getPayables = () => invokeCommand('get_payables');
export const getReceivablesSummary = () => invokeCommand('get_receivables_summary');
import type { ManualDebt, ManualDebtInput, PayManualDebtInput } from '../transport/commands.gen';
export type { ManualDebt, ManualDebtInput, PayManualDebtInput };
export const getManualDebts = () => invokeCommand('get_manual_debts');
export const addManualDebt = (debt: ManualDebtInput) => invokeCommand('add_manual_debt', { debt });
export const updateManualDebt = (id: number, debt: ManualDebtInput) =>
  invokeCommand('update_manual_debt', { id, debt });
export const deleteManualDebt = (id: number) => invokeCommand('delete_manual_debt', { id });
export const payManualDebt = (id: number, payment: PayManualDebtInput) =>
  invokeCommand('pay_manual_debt', { id, payment });
