// Issued and received cheques, their settlement against invoices, the cheque
// books whose blank leaves the issued-cheque forms offer, and the print
// templates, reports and import of the cheques screens.
import type {
  CascadeResult,
  ChequeBook,
  ChequeBookInput,
  ChequeBookUpdate,
  ChequeExportRow,
  ChequeImportSummary,
  ChequeIssued,
  ChequeIssuedInput,
  ChequePrintTemplate,
  ChequePrintTemplateInput,
  ChequeReceived,
  ChequeReceivedInput,
  ChequeReportFilters,
  ChequeReportStats,
  ChequeSettlement,
  ChequeStats,
  LinkableManualPayment,
  SettlementAllocation,
  UpdateChequeStatusInput,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type {
  CascadeResult,
  ChequeBook,
  ChequeBookInput,
  ChequeBookUpdate,
  ChequeExportRow,
  ChequeImportSummary,
  ChequeIssued,
  ChequeIssuedInput,
  ChequePrintTemplate,
  ChequePrintTemplateInput,
  ChequeReceived,
  ChequeReceivedInput,
  ChequeReportFilters,
  ChequeReportStats,
  ChequeSettlement,
  ChequeStats,
  LinkableManualPayment,
  SettlementAllocation,
  UpdateChequeStatusInput,
};
export type ChequeKind = 'received' | 'issued';

export const getChequesReceived = () => invokeCommand('get_cheques_received');
export const getChequeReceivedStats = () => invokeCommand('get_cheque_received_stats');
export const getChequesIssued = () => invokeCommand('get_cheques_issued');
export const getChequeIssuedStats = () => invokeCommand('get_cheque_issued_stats');

export const addChequeReceived = (cheque: ChequeReceivedInput) => invokeCommand('add_cheque_received', { cheque });
export const updateChequeReceived = (id: number, cheque: ChequeReceivedInput) =>
  invokeCommand('update_cheque_received', { id, cheque });
export const addChequeIssued = (cheque: ChequeIssuedInput) => invokeCommand('add_cheque_issued', { cheque });
export const updateChequeIssued = (id: number, cheque: ChequeIssuedInput) =>
  invokeCommand('update_cheque_issued', { id, cheque });

// The screens always use the cascading forms: they tell whether a linked payment went too.
export const updateChequeReceivedStatus = (id: number, input: UpdateChequeStatusInput) =>
  invokeCommand('update_cheque_received_status_cascade', { id, input });
export const updateChequeIssuedStatus = (id: number, input: UpdateChequeStatusInput) =>
  invokeCommand('update_cheque_issued_status_cascade', { id, input });
export const deleteChequeReceived = (id: number) => invokeCommand('delete_cheque_received_cascade', { id });
export const deleteChequeIssued = (id: number) => invokeCommand('delete_cheque_issued_cascade', { id });

export const getChequeSettlement = (kind: ChequeKind, id: number) =>
  invokeCommand('get_cheque_settlement', { kind, id });
export const getLinkableManualPayments = (kind: ChequeKind, id: number) =>
  invokeCommand('get_linkable_manual_payments', { kind, id });

export const getChequeBooks = () => invokeCommand('get_cheque_books');
export const createChequeBook = (input: ChequeBookInput) => invokeCommand('create_cheque_book', { input });
export const updateChequeBook = (book: ChequeBookUpdate) => invokeCommand('update_cheque_book', { book });
export const deleteChequeBook = (id: number) => invokeCommand('delete_cheque_book', { id });
export const getUnusedCheques = (bankName: string | null) => invokeCommand('get_unused_cheques', { bankName });

export const getChequeIssuedById = (id: number) => invokeCommand('get_cheque_issued_by_id', { id });

// The print templates, the reports and the import of an older program's cheques.
export const getChequePrintTemplates = () => invokeCommand('get_cheque_print_templates');
export const getDefaultChequePrintTemplate = () => invokeCommand('get_default_cheque_print_template');
export const saveChequePrintTemplate = (template: ChequePrintTemplateInput) =>
  invokeCommand('save_cheque_print_template', { template });
export const deleteChequePrintTemplate = (id: number) => invokeCommand('delete_cheque_print_template', { id });
export const setDefaultChequePrintTemplate = (id: number) => invokeCommand('set_default_cheque_print_template', { id });
export const getChequeReportStats = (filters: ChequeReportFilters) =>
  invokeCommand('get_cheque_report_stats', { filters });
export const getChequesForExport = (filters: ChequeReportFilters) =>
  invokeCommand('get_cheques_for_export', { filters });
export const importDravelinDatabase = (sourcePath: string) => invokeCommand('import_dravelin_database', { sourcePath });
