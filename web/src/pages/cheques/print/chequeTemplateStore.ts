// The cheque print templates, which the database keeps for every installation,
// and the report and import calls of the cheques screens. Replies to a report
// request that a newer one has overtaken are dropped.
import { create } from 'zustand';
import { invokeCommand } from '../../../transport/commandClient';
import { latestOnly, STALE } from '../../../transport/latestOnly';
import type {
  ChequeExportRow,
  ChequeImportSummary,
  ChequePrintTemplate,
  ChequePrintTemplateInput,
  ChequeReportFilters,
  ChequeReportStats,
} from '../../../transport/commands.gen';

type TemplateState = {
  templates: ChequePrintTemplate[];
  defaultTemplate: ChequePrintTemplate | null;
  reportStats: ChequeReportStats | null;
  loading: boolean;
  fetchTemplates: () => Promise<void>;
  saveTemplate: (template: ChequePrintTemplateInput) => Promise<number>;
  deleteTemplate: (id: number) => Promise<void>;
  setDefaultTemplate: (id: number) => Promise<void>;
  /** The statistics, or null when a newer request overtook this one. */
  fetchReportStats: (filters: ChequeReportFilters) => Promise<ChequeReportStats | null>;
  fetchExportRows: (filters: ChequeReportFilters) => Promise<ChequeExportRow[]>;
  importDravelinDb: (path: string) => Promise<ChequeImportSummary>;
};

const reportStats = latestOnly((filters: ChequeReportFilters) => invokeCommand('get_cheque_report_stats', { filters }));

export const useChequeTemplateStore = create<TemplateState>()((set, get) => ({
  templates: [],
  defaultTemplate: null,
  reportStats: null,
  loading: false,
  // A failed fetch keeps the lists that were there.
  fetchTemplates: async () => {
    set({ loading: true });
    try {
      const [templates, defaultTemplate] = await Promise.all([
        invokeCommand('get_cheque_print_templates'),
        invokeCommand('get_default_cheque_print_template'),
      ]);
      set({
        templates: Array.isArray(templates) ? templates : [],
        defaultTemplate: defaultTemplate ?? null,
        loading: false,
      });
    } catch {
      set({ loading: false });
    }
  },
  saveTemplate: async (template) => {
    const id = await invokeCommand('save_cheque_print_template', { template });
    await get().fetchTemplates();
    return id;
  },
  deleteTemplate: async (id) => {
    await invokeCommand('delete_cheque_print_template', { id });
    await get().fetchTemplates();
  },
  setDefaultTemplate: async (id) => {
    await invokeCommand('set_default_cheque_print_template', { id });
    await get().fetchTemplates();
  },
  fetchReportStats: async (filters) => {
    const reply = await reportStats(filters);
    if (reply === STALE) return null;
    set({ reportStats: reply });
    return reply;
  },
  fetchExportRows: async (filters) => {
    const rows = await invokeCommand('get_cheques_for_export', { filters });
    return Array.isArray(rows) ? rows : [];
  },
  importDravelinDb: (path) => invokeCommand('import_dravelin_database', { sourcePath: path }),
}));
