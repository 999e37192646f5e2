// What is still open with the parties: receivables, payables and their totals.
import type { ReceivableItem, ReceivablesSummary } from '../shell/transport/commands.gen';
import { invokeCommand } from '../shell/transport/commandClient';

export type { ReceivableItem, ReceivablesSummary };

export const getReceivables = () => invokeCommand('get_receivables');
export const getPayables = () => invokeCommand('get_payables');
export const getReceivablesSummary = () => invokeCommand('get_receivables_summary');
