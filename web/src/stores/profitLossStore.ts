// The profit and loss report of the page that shows it, kept between visits.
// A reply that arrives after a newer request (the range changed meanwhile) is dropped.
import { getProfitLossReport, type ProfitLossFilters, type ProfitLossReport } from '../services/reports';
import { latestOnly, STALE } from '../transport/latestOnly';
import { listStore, type LoadState } from './listStore';

type ProfitLossState = LoadState & {
  report: ProfitLossReport | null;
  fetchReport: (filters: ProfitLossFilters) => Promise<ProfitLossReport | null>;
};

export const useProfitLossStore = listStore<ProfitLossState>(({ set, get, tracked }) => {
  const latest = latestOnly(getProfitLossReport);
  return {
    report: null,
    fetchReport: (filters) =>
      tracked(async () => {
        const reply = await latest(filters);
        if (reply === STALE) return get().report;
        set({ report: reply });
        return reply;
      }),
  };
});
