// The state of the profit and loss page: the picked range, the report of the
// page's store for it, the chart delay, printing and the workbook.
import { useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { warmNumberFormats } from '../../formatting/numberFormat';
import type { PickerValue } from '../../formatting/pickerDates';
import { buildStyledWorkbook, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import { printHtml } from '../../output/printHtml';
import { useProfitLossStore } from '../../stores/profitLossStore';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import { buildProfitLossPrint, filtersFromPicked, profitLossWorkbookSheets } from './profitLossLogic';
import { useKitApp } from '../../components/kitApp';

/** The charts are drawn a moment after the page opened, so that its figures paint first. */
export const CHART_DELAY_MS = 50;

export function useProfitLossPage() {
  const { message } = useKitApp();
  const { currencyLabel, precision } = useMoneyOpts();
  // One object while the settings stay: the page's parts drawn with it are
  // left as they were by a newly read report.
  const money = useMemo(() => ({ currencyLabel, precision }), [currencyLabel, precision]);
  const report = useProfitLossStore((s) => s.report);
  const loading = useProfitLossStore((s) => s.loading);
  const [from, setFrom] = useState<PickerValue | null>(null);
  const [to, setTo] = useState<PickerValue | null>(null);
  const [chartsReady, setChartsReady] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [printing, setPrinting] = useState(false);
  const filters = useMemo(() => filtersFromPicked(from, to), [from, to]);

  const load = useCallback(() => {
    useProfitLossStore
      .getState()
      .fetchReport(filters)
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری گزارش'));
  }, [filters, message]);

  useEffect(load, [load]);
  // The number formats are made while the report is on its way.
  useEffect(warmNumberFormats, []);
  // The charts draw after the figures and the monthly table of a new report have painted.
  const chartReport = useDeferredValue(report);

  useEffect(() => {
    const timer = setTimeout(() => setChartsReady(true), CHART_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  // The workbook and the print take the report shown when they are asked
  // for: made once for a period, the buttons are not drawn again when a
  // report arrives.
  const exportWorkbook = useCallback(async () => {
    setExporting(true);
    try {
      const bytes = await buildStyledWorkbook(profitLossWorkbookSheets(useProfitLossStore.getState().report));
      if (await saveWorkbookWithDialog(bytes, `profit-loss-${todayStamp()}.xlsx`))
        message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا در خروجی اکسل');
    } finally {
      setExporting(false);
    }
  }, [message]);

  const print = useCallback(async () => {
    setPrinting(true);
    try {
      await printHtml(
        buildProfitLossPrint(useProfitLossStore.getState().report, filters, {
          currency: money.currencyLabel,
          precision: money.precision,
        }),
      );
    } catch (e) {
      message.error(errorText(e) || 'خطا در چاپ گزارش');
    } finally {
      setPrinting(false);
    }
  }, [filters, money, message]);

  return {
    money,
    figures: { report, chartReport, chartsReady, loading, load },
    period: { from, setFrom, to, setTo },
    output: { exporting, exportWorkbook, printing, print },
  };
}
