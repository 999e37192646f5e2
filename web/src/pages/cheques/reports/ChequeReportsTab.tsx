// The cheque report: figures, charts by status and by month and a detail table
// for a bank and a range of due dates; the workbook of those cheques; and the
// import of the separate cheque program's database file.
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Col from 'antd/es/col';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Spin from 'antd/es/spin';
import Statistic from 'antd/es/statistic';
import Table from 'antd/es/table';
import Typography from 'antd/es/typography';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { buildStyledWorkbook, saveWorkbookWithDialog, todayStamp } from '../../../output/excelStyle';
import { JalaliDatePicker } from '../../../components/JalaliDatePicker';
import { toIsoDate } from '../../../formatting/dates';
import { errorText } from '../../../formatting/errorText';
import { formatMoney, formatNumber } from '../../../formatting/numberFormat';
import type { PickerValue } from '../../../formatting/pickerDates';
import { showOpenDialog } from '../../../services/system';
import { currentNetworkMode } from '../../../transport/commandClient';
import { useMoneyOpts } from '../../../widgets/money/moneyOpts';
import { BANK_NAMES } from '../../../widgets/cheques/banks';
import { useChequeTemplateStore } from '../print/chequeTemplateStore';
import { MonthlyColumns, StatusPie } from './ChequeCharts';
import {
  detailRows,
  exportFileName,
  exportSheet,
  importSummaryText,
  monthlySeries,
  REPORT_TEXTS as T,
  reportFigures,
  reportFilters,
  statusSlices,
  type DetailRow,
} from './chequeReportsLogic';
import { useKitApp } from '../../../components/kitApp';

const ALL = '';
const CHART_DELAY_MS = 50;

export function ChequeReportsTab() {
  const { message } = useKitApp();
  const money = useMoneyOpts();
  const stats = useChequeTemplateStore((s) => s.reportStats);
  const [bank, setBank] = useState<string>(ALL);
  const [start, setStart] = useState<PickerValue | null>(null);
  const [end, setEnd] = useState<PickerValue | null>(null);
  const [loading, setLoading] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [importing, setImporting] = useState(false);
  const [chartsReady, setChartsReady] = useState(false);

  const filters = useMemo(
    () =>
      reportFilters({
        bank: bank || null,
        start: start ? toIsoDate(start.toDate()) : null,
        end: end ? toIsoDate(end.toDate()) : null,
      }),
    [bank, start, end],
  );

  const load = useCallback(async () => {
    setLoading(true);
    try {
      await useChequeTemplateStore.getState().fetchReportStats(filters);
    } catch (error) {
      message.error(errorText(error) || T.loadFailed);
    } finally {
      setLoading(false);
    }
  }, [filters, message]);

  useEffect(() => {
    void load();
  }, [load]);

  // The charts wait until their cards have their size.
  useEffect(() => {
    const timer = setTimeout(() => setChartsReady(true), CHART_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  const fmt = (v: number) => formatMoney(v, money.currencyLabel, money.precision);
  const figures = reportFigures(stats);
  const slices = statusSlices(stats);
  const monthly = monthlySeries(stats);
  const details = detailRows(stats);
  const noData = <Typography.Text>{T.noChartData}</Typography.Text>;

  const exportExcel = async () => {
    setExporting(true);
    try {
      const rows = await useChequeTemplateStore.getState().fetchExportRows(filters);
      const bytes = await buildStyledWorkbook([exportSheet(rows)]);
      const saved = await saveWorkbookWithDialog(bytes, exportFileName(todayStamp()));
      if (saved !== null) message.success(T.excelSaved);
    } catch (error) {
      message.error(errorText(error) || T.excelFailed);
    } finally {
      setExporting(false);
    }
  };

  // A client installation would read the file into its own idle database and
  // then show the server's unchanged figures, so it refuses instead.
  const importFile = async () => {
    if (currentNetworkMode() === 'client') {
      message.error(T.importOnServer);
      return;
    }
    setImporting(true);
    try {
      const path = await showOpenDialog();
      if (!path) return;
      const summary = await useChequeTemplateStore.getState().importDravelinDb(path);
      message.success(importSummaryText(summary));
      await load();
    } catch (error) {
      message.error(errorText(error) || T.importFailed);
    } finally {
      setImporting(false);
    }
  };

  return (
    <Spin spinning={loading}>
      <div className="cheque-reports-tab">
        <Space wrap style={{ marginBottom: 16 }}>
          <Select
            aria-label="بانک"
            style={{ width: 140 }}
            value={bank}
            onChange={setBank}
            options={[{ value: ALL, label: T.allBanks }, ...BANK_NAMES.map((b) => ({ value: b, label: b }))]}
            popupMatchSelectWidth={false}
          />
          <JalaliDatePicker
            aria-label={T.from}
            placeholder={T.from}
            value={start}
            onChange={setStart}
            style={{ width: 140 }}
          />
          <JalaliDatePicker aria-label={T.to} placeholder={T.to} value={end} onChange={setEnd} style={{ width: 140 }} />
          <Button onClick={() => void load()}>{T.reload}</Button>
          <Button onClick={exportExcel} loading={exporting}>
            {T.excel}
          </Button>
          <Button onClick={importFile} loading={importing}>
            {T.importButton}
          </Button>
        </Space>
        <Row gutter={16} style={{ marginBottom: 16 }}>
          <Col xs={24} md={12}>
            <Card className="cheque-figure-received">
              <Statistic
                title={<Typography.Text>{T.received}</Typography.Text>}
                value={figures.received}
                formatter={(v) => fmt(Number(v))}
              />
            </Card>
          </Col>
          <Col xs={24} md={12}>
            <Card className="cheque-figure-issued">
              <Statistic
                title={<Typography.Text>{T.issued}</Typography.Text>}
                value={figures.issued}
                formatter={(v) => fmt(Number(v))}
              />
            </Card>
          </Col>
        </Row>
        <Row gutter={16} style={{ marginBottom: 16 }}>
          <Col xs={24} lg={10}>
            <Card title={T.statusChart} className="cheque-status-chart">
              {chartsReady && slices.length > 0 ? <StatusPie slices={slices} money={fmt} /> : noData}
            </Card>
          </Col>
          <Col xs={24} lg={14}>
            <Card title={T.monthlyChart} className="cheque-monthly-chart">
              {chartsReady && monthly.months.length > 0 ? <MonthlyColumns data={monthly} money={fmt} /> : noData}
            </Card>
          </Col>
        </Row>
        {details.length > 0 && (
          <Card title={T.details} className="cheque-status-details">
            <Table<DetailRow>
              rowKey="key"
              size="small"
              pagination={false}
              dataSource={details}
              columns={[
                { title: T.kind, dataIndex: 'kind' },
                { title: T.status, dataIndex: 'status' },
                { title: T.count, dataIndex: 'count', render: (v: number) => formatNumber(v) },
                { title: T.amount, dataIndex: 'total', render: (v: number) => fmt(v) },
              ]}
            />
          </Card>
        )}
      </div>
    </Spin>
  );
}

export default ChequeReportsTab;
