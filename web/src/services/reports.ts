// Reports over the whole book: profit and loss, the accounting health check
// and the export of every table for a workbook.
import { invokeCommand } from '../transport/commandClient';
import type {
  CategoryTotal,
  DataExport,
  HealthReport,
  MonthlyProfitLoss,
  PersianMonthlyProfitLoss,
  ProductProfit,
  ProfitLossFilters,
  ProfitLossReport,
  ProfitLossSummary,
} from '../transport/commands.gen';

export type {
  CategoryTotal,
  DataExport,
  HealthReport,
  MonthlyProfitLoss,
  PersianMonthlyProfitLoss,
  ProductProfit,
  ProfitLossFilters,
  ProfitLossReport,
  ProfitLossSummary,
};

export const getProfitLossReport = (filters: ProfitLossFilters): Promise<ProfitLossReport> =>
  invokeCommand('get_profit_loss_report', { filters });

export const checkAccountingHealth = (): Promise<HealthReport> => invokeCommand('check_accounting_health');

/** The export of the named sections ("health" asks for the health report too); all of them when null. */
export const exportAllData = (only: string[] | null): Promise<DataExport> => invokeCommand('export_all_data', { only });
