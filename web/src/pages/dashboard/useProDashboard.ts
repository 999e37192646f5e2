// The pro layout's state: the period, the receivables read again whenever a
// document changes, the period's profit report (only for users who may see
// reports, and only the latest reply counts), the one open drawer, the
// product measure, the quick invoice and the full export.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import { getProfitLossReport, type ProductProfit } from '../../services/reports';
import { useChequeStore } from '../../stores/chequeStore';
import { mayRead } from '../../stores/readRights';
import { useReceivableStore } from '../../stores/receivableStore';
import { latestOnly, STALE } from '../../transport/latestOnly';
import { buildFullExport, EXPORT_GROUPS } from '../../widgets/data/fullExport';
import {
  breakdown,
  derivePeriodFigures,
  fullExportDoneText,
  fullExportName,
  profitFigures,
  rangeStart,
  topProducts,
  type ProductMeasure,
  type ProRange,
} from './dashboardLogic';
import { readProRange, storeProRange } from './dashboardStorage';
import type { DashboardData } from './useDashboardData';
import { useKitApp } from '../../components/kitApp';

export type Drawer = 'profit' | 'receivables' | 'payables' | null;

const report = latestOnly((from: string | null) => getProfitLossReport({ from_date: from, to_date: null }));

export function useProDashboard(data: DashboardData) {
  const { message } = useKitApp();
  const [range, setRangeState] = useState<ProRange>(readProRange);
  const [drawer, setDrawer] = useState<Drawer>(null);
  const [measure, setMeasure] = useState<ProductMeasure>('revenue');
  const [quickOpen, setQuickOpen] = useState(false);
  const [quickKey, setQuickKey] = useState(0);
  const [exporting, setExporting] = useState(false);
  const [products, setProducts] = useState<ProductProfit[]>([]);
  const [reportLoading, setReportLoading] = useState(false);
  const [reportError, setReportError] = useState<string | null>(null);
  const [reportTry, setReportTry] = useState(0);
  const receivables = useReceivableStore((s) => s.receivables);
  const payables = useReceivableStore((s) => s.payables);
  const receivablesError = useReceivableStore((s) => s.error);
  const mayReport = mayRead(['get_profit_loss_report']);
  const mayExport = mayRead(['export_all_data']);
  const start = rangeStart(range);
  const signature = data.docs.signature;

  const setRange = (next: ProRange) => {
    storeProRange(next);
    setRangeState(next);
  };

  useEffect(() => {
    const { received, issued, fetchAll } = useChequeStore.getState();
    if (received.length === 0 && issued.length === 0) fetchAll().catch(() => undefined);
  }, []);

  const loadReceivables = useCallback(() => {
    const store = useReceivableStore.getState();
    Promise.all([store.fetchReceivables(), store.fetchPayables()]).catch(() => undefined);
  }, []);
  useEffect(loadReceivables, [loadReceivables, signature]);

  useEffect(() => {
    // Cost and profit go only to users who may see reports: the others are never sent them.
    if (!mayReport) {
      setProducts([]);
      return;
    }
    let live = true;
    setReportLoading(true);
    setReportError(null);
    report(start)
      .then((reply) => {
        if (reply === STALE || !live) return;
        setProducts(Array.isArray(reply?.products) ? reply.products : []);
        setReportLoading(false);
      })
      .catch((error) => {
        if (!live) return;
        setProducts([]);
        setReportError(errorText(error));
        setReportLoading(false);
      });
    return () => {
      live = false;
    };
  }, [mayReport, start, signature, reportTry]);

  const period = useMemo(() => derivePeriodFigures(data.docs.sales, data.cash, range), [data.docs, data.cash, range]);
  const receivableBreakdown = useMemo(() => breakdown(receivables), [receivables]);
  const payableBreakdown = useMemo(() => breakdown(payables), [payables]);
  const profit = useMemo(() => profitFigures(products), [products]);
  const ranked = useMemo(() => topProducts(products, measure), [products, measure]);
  const topByRevenue = useMemo(() => topProducts(products, 'revenue')[0] ?? null, [products]);

  const toggleDrawer = (d: Exclude<Drawer, null>) => setDrawer((open) => (open === d ? null : d));

  const openQuick = () => {
    setQuickKey((k) => k + 1);
    setQuickOpen(true);
  };

  const exportAll = async () => {
    setExporting(true);
    try {
      const result = await buildFullExport({ groups: EXPORT_GROUPS.map((g) => g.key) });
      const path = await saveWorkbookWithDialog(result.bytes, fullExportName(todayStamp()));
      if (path) message.success(fullExportDoneText(result.sheetCount, result.rowCount));
    } catch (error) {
      message.error(errorText(error) || 'خروجی اکسل انجام نشد');
    } finally {
      setExporting(false);
    }
  };

  return {
    range: { value: range, set: setRange },
    drawer: { open: drawer, toggle: toggleDrawer, close: () => setDrawer(null) },
    mayReport,
    mayExport,
    period,
    dues: {
      receivables: receivableBreakdown,
      payables: payableBreakdown,
      error: receivablesError,
      retry: loadReceivables,
    },
    report: {
      measure: !mayReport && measure === 'profit' ? 'revenue' : measure,
      setMeasure,
      profit,
      ranked,
      topByRevenue,
      loading: reportLoading,
      error: reportError,
      retry: () => setReportTry((n) => n + 1),
    },
    quick: { open: quickOpen, key: quickKey, show: openQuick, close: () => setQuickOpen(false) },
    exporter: { busy: exporting, run: exportAll },
  };
}

export type ProState = ReturnType<typeof useProDashboard>;
