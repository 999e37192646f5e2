// The cheque print templates, which the database keeps for every installation,
// and the report and import calls of the cheques screens. Replies to a report
// request that a newer one has overtaken are dropped.
import { create } from 'zustand';
import * as api from '../../../services/cheques';
import { latestOnly, STALE } from '../../../transport/latestOnly';
import type {
  ChequeExportRow,
  ChequeImportSummary,
  ChequePrintTemplate,
  ChequePrintTemplateInput,
  ChequeReportFilters,
  ChequeReportStats,
} from '../../../services/cheques';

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

const reportStats = latestOnly((filters: ChequeReportFilters) => api.getChequeReportStats(filters));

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
        api.getChequePrintTemplates(),
        api.getDefaultChequePrintTemplate(),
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
    const id = await api.saveChequePrintTemplate(template);
    await get().fetchTemplates();
    return id;
  },
  deleteTemplate: async (id) => {
    await api.deleteChequePrintTemplate(id);
    await get().fetchTemplates();
  },
  setDefaultTemplate: async (id) => {
    await api.setDefaultChequePrintTemplate(id);
    await get().fetchTemplates();
  },
  fetchReportStats: async (filters) => {
    const reply = await reportStats(filters);
    if (reply === STALE) return null;
    set({ reportStats: reply });
    return reply;
  },
  fetchExportRows: async (filters) => {
    const rows = await api.getChequesForExport(filters);
    return Array.isArray(rows) ? rows : [];
  },
  importDravelinDb: (path) => api.importDravelinDatabase(path),
}));
