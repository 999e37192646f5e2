// The profit and loss report for an optional range: six key figures, the
// monthly and category charts, the monthly, product and category tables,
// printing and the workbook, and a sentence when the period holds sales
// brought from the older program without a cost. The state lives in
// useProfitLossPage. The page is drawn in parts, each left as it was when
// what it shows stays: a newly read report draws the figures' amounts and the monthly
// rows again, not the period bar, and the charts and the product and
// category tables follow it.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Col from 'antd/es/col';
import Row from 'antd/es/row';
import Space from 'antd/es/space';
import Spin from 'antd/es/spin';
import Statistic from 'antd/es/statistic';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import { memo, useMemo } from 'react';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { LIGHT_BODY, LIGHT_ROWS_CLASS, LightRows } from '../../components/LightRows';
import { LtrRun } from '../../components/MixedText';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import type { PickerValue } from '../../formatting/pickerDates';
import { useProfitLossStore } from '../../stores/profitLossStore';
import { useSettingsStore } from '../../stores/settingsStore';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { CategoryChart, MonthlyChart } from './ProfitLossCharts';
import {
  importedCostNote,
  kindLabel,
  marginText,
  monthLabel,
  signColor,
  type ProfitLossCategory,
  type ProfitLossMonth,
  type ProfitLossProduct,
  type ProfitLossReport,
  type ProfitLossSummary,
} from './profitLossLogic';
import { useProfitLossPage } from './useProfitLossPage';

const FIGURES: { key: keyof ProfitLossSummary; title: string; signed?: boolean }[] = [
  { key: 'net_revenue', title: 'فروش خالص' },
  { key: 'cogs', title: 'بهای تمام‌شده' },
  { key: 'gross_profit', title: 'سود ناخالص', signed: true },
  { key: 'operating_expenses', title: 'هزینه عملیاتی' },
  { key: 'other_income', title: 'سایر درآمد' },
  { key: 'net_profit', title: 'سود خالص', signed: true },
];

const money = (opts: MoneyOpts) => (v: unknown) => formatMoney(v, opts.currencyLabel, opts.precision);
const signedMoney = (opts: MoneyOpts) => {
  const m = money(opts);
  return (v: number) => <b style={{ color: signColor(v) }}>{m(v)}</b>;
};

type PeriodBarProps = {
  from: PickerValue | null;
  to: PickerValue | null;
  setFrom: (v: PickerValue | null) => void;
  setTo: (v: PickerValue | null) => void;
  load: () => void;
  exporting: boolean;
  exportWorkbook: () => Promise<void>;
  printing: boolean;
  print: () => Promise<void>;
};

/** The period's dates, the reload, the workbook and the print. */
const PeriodBar = memo(function PeriodBar(p: PeriodBarProps) {
  return (
    <Card size="small" style={{ marginBottom: 12 }}>
      <Space wrap>
        <JalaliDatePicker
          aria-label="از تاریخ"
          placeholder="از تاریخ"
          value={p.from}
          onChange={p.setFrom}
          style={{ width: 140 }}
        />
        <JalaliDatePicker
          aria-label="تا تاریخ"
          placeholder="تا تاریخ"
          value={p.to}
          onChange={p.setTo}
          style={{ width: 140 }}
        />
        <Button onClick={p.load}>بروزرسانی</Button>
        <Button loading={p.exporting} onClick={() => void p.exportWorkbook()}>
          خروجی اکسل
        </Button>
        <Button loading={p.printing} onClick={() => void p.print()}>
          چاپ
        </Button>
      </Space>
    </Card>
  );
});

/**
 * A key figure's amount, read from the report itself: a newly read report
 * draws these six amounts again, and leaves the kit's figures around them as
 * they were.
 */
function FigureAmount({ field, signed, opts }: { field: keyof ProfitLossSummary; signed?: boolean; opts: MoneyOpts }) {
  const value = useProfitLossStore((s) => s.report?.summary[field]);
  return (
    <span dir="rtl" style={signed && value !== undefined ? { color: signColor(value) } : undefined}>
      {value === undefined ? '—' : money(opts)(value)}
    </span>
  );
}

/** The six key figures of the report, a dash for each before it arrives. */
const Figures = memo(function Figures({ opts }: { opts: MoneyOpts }) {
  return (
    <div className="profit-loss-figures">
      {FIGURES.map((f) => (
        <div key={f.key}>
          <Card size="small" className={`profit-loss-figure-${f.key}`}>
            <Statistic title={f.title} formatter={() => <FigureAmount field={f.key} signed={f.signed} opts={opts} />} />
          </Card>
        </div>
      ))}
    </div>
  );
});

const Charts = memo(function Charts({
  report,
  ready,
  dark,
  opts,
}: {
  report: ProfitLossReport | null;
  ready: boolean;
  dark: boolean;
  opts: MoneyOpts;
}) {
  return (
    <Row gutter={[12, 12]} style={{ marginBottom: 12 }}>
      <Col xs={24} lg={15}>
        <Card size="small" title="روند ماهانه سود">
          <MonthlyChart report={report} ready={ready} dark={dark} money={opts} />
        </Card>
      </Col>
      <Col xs={24} lg={9}>
        <Card size="small" title="تفکیک دسته‌بندی هزینه/درآمد">
          <CategoryChart report={report} ready={ready} dark={dark} money={opts} />
        </Card>
      </Col>
    </Row>
  );
});

const NO_MONTHS: ProfitLossMonth[] = [];

/**
 * The monthly rows, drawn as light rows with the kit's classes: the kit's own
 * cells made most of the time between the report's arrival and its paint.
 */
const MonthlyTable = memo(function MonthlyTable({
  months,
  opts,
}: {
  months: ProfitLossMonth[] | undefined;
  opts: MoneyOpts;
}) {
  const columns = useMemo<ColumnsType<ProfitLossMonth>>(() => {
    const m = money(opts);
    const signed = signedMoney(opts);
    return [
      { title: 'ماه', key: 'persian_month', dataIndex: 'persian_month', render: (v) => monthLabel(v) },
      { title: 'فروش خالص', key: 'net_revenue', dataIndex: 'net_revenue', render: m },
      { title: 'بهای تمام‌شده', key: 'cogs', dataIndex: 'cogs', render: m },
      { title: 'سود ناخالص', key: 'gross_profit', dataIndex: 'gross_profit', render: signed },
      { title: 'هزینه عملیاتی', key: 'operating_expenses', dataIndex: 'operating_expenses', render: m },
      { title: 'سایر درآمد', key: 'other_income', dataIndex: 'other_income', render: m },
      { title: 'سود خالص', key: 'net_profit', dataIndex: 'net_profit', render: signed },
    ];
  }, [opts]);
  return (
    <Card size="small" title="جزئیات ماهانه" style={{ marginBottom: 12 }}>
      <LightRows columns={columns} sortedKey={null}>
        <Table<ProfitLossMonth>
          className={`profit-loss-monthly ${LIGHT_ROWS_CLASS}`}
          size="small"
          rowKey="persian_month"
          pagination={false}
          components={LIGHT_BODY}
          dataSource={months ?? NO_MONTHS}
          columns={columns}
        />
      </LightRows>
    </Card>
  );
});

/** The product and category tables, drawn after the figures and the monthly rows. */
const LaterTables = memo(function LaterTables({ report, opts }: { report: ProfitLossReport | null; opts: MoneyOpts }) {
  const m = money(opts);
  const signed = signedMoney(opts);
  return (
    <>
      {report && report.products.length > 0 ? (
        <Card size="small" title="سود هر کالا" style={{ marginBottom: 12 }}>
          <Table<ProfitLossProduct>
            className="profit-loss-products"
            size="small"
            rowKey="product_id"
            pagination={{ pageSize: 20, hideOnSinglePage: true }}
            dataSource={report.products}
            columns={[
              { title: 'کد', dataIndex: 'code', width: 100, render: (v) => <LtrRun text={v} /> },
              { title: 'کالا', dataIndex: 'name' },
              { title: 'تعداد', dataIndex: 'quantity', render: (v) => formatNumber(v) },
              { title: 'فروش', dataIndex: 'revenue', render: m },
              { title: 'بهای تمام‌شده', dataIndex: 'cost', render: m },
              { title: 'سود', dataIndex: 'profit', render: signed },
              { title: 'حاشیه سود', dataIndex: 'margin_percent', render: (v) => marginText(v) },
            ]}
          />
        </Card>
      ) : null}

      {report && report.categories.length > 0 ? (
        <Card size="small" title="جزئیات دسته‌بندی هزینه و درآمد">
          <Table<ProfitLossCategory>
            className="profit-loss-categories"
            size="small"
            rowKey={(r) => `${r.kind}-${r.category}`}
            pagination={false}
            dataSource={report.categories}
            columns={[
              { title: 'نوع', dataIndex: 'kind', render: (v) => kindLabel(v) },
              { title: 'دسته', dataIndex: 'category' },
              { title: 'مبلغ', dataIndex: 'total', render: m },
            ]}
          />
        </Card>
      ) : null}
    </>
  );
});

export default function ProfitLossPage() {
  const page = useProfitLossPage();
  const { report, chartReport } = page.figures;
  const dark = useSettingsStore((s) => s.theme === 'dark');
  const costNote = importedCostNote(report);

  return (
    <Spin spinning={page.figures.loading}>
      <div className="profit-loss-page">
        <PeriodBar
          from={page.period.from}
          to={page.period.to}
          setFrom={page.period.setFrom}
          setTo={page.period.setTo}
          load={page.figures.load}
          exporting={page.output.exporting}
          exportWorkbook={page.output.exportWorkbook}
          printing={page.output.printing}
          print={page.output.print}
        />

        {costNote ? (
          <Alert
            className="profit-loss-imported-cost"
            type="info"
            showIcon
            title={costNote}
            style={{ marginBottom: 12 }}
          />
        ) : null}

        <Figures opts={page.money} />
        {/* the charts and the tables below the monthly rows follow the figures, as the report they are drawn from does */}
        <Charts report={chartReport} ready={page.figures.chartsReady} dark={dark} opts={page.money} />
        <MonthlyTable months={report?.persian_monthly} opts={page.money} />
        <LaterTables report={chartReport} opts={page.money} />
      </div>
    </Spin>
  );
}
