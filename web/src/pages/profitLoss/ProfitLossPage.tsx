// The profit and loss report for an optional range: six key figures, the
// monthly and category charts, the monthly, product and category tables,
// printing and the workbook, and a sentence when the period holds sales
// brought from the older program without a cost. The state lives in
// useProfitLossPage.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Col from 'antd/es/col';
import Row from 'antd/es/row';
import Space from 'antd/es/space';
import Spin from 'antd/es/spin';
import Statistic from 'antd/es/statistic';
import Table from 'antd/es/table';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { LtrRun } from '../../components/MixedText';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { useSettingsStore } from '../../stores/settingsStore';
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

export default function ProfitLossPage() {
  const page = useProfitLossPage();
  const { money } = page;
  const { report } = page.figures;
  // The product and category tables follow the figures and the monthly table, as the charts do.
  const later = page.figures.chartReport;
  const dark = useSettingsStore((s) => s.theme === 'dark');
  const m = (v: unknown) => formatMoney(v, money.currencyLabel, money.precision);
  const signed = (v: number) => <b style={{ color: signColor(v) }}>{m(v)}</b>;
  const costNote = importedCostNote(report);

  return (
    <Spin spinning={page.figures.loading}>
      <div className="profit-loss-page">
        <Card size="small" style={{ marginBottom: 12 }}>
          <Space wrap>
            <JalaliDatePicker
              aria-label="از تاریخ"
              placeholder="از تاریخ"
              value={page.period.from}
              onChange={page.period.setFrom}
              style={{ width: 140 }}
            />
            <JalaliDatePicker
              aria-label="تا تاریخ"
              placeholder="تا تاریخ"
              value={page.period.to}
              onChange={page.period.setTo}
              style={{ width: 140 }}
            />
            <Button onClick={page.figures.load}>بروزرسانی</Button>
            <Button loading={page.output.exporting} onClick={() => void page.output.exportWorkbook()}>
              خروجی اکسل
            </Button>
            <Button loading={page.output.printing} onClick={() => void page.output.print()}>
              چاپ
            </Button>
          </Space>
        </Card>

        {costNote ? (
          <Alert
            className="profit-loss-imported-cost"
            type="info"
            showIcon
            title={costNote}
            style={{ marginBottom: 12 }}
          />
        ) : null}

        <div className="profit-loss-figures">
          {FIGURES.map((f) => {
            const value = report?.summary[f.key];
            return (
              <div key={f.key}>
                <Card size="small" className={`profit-loss-figure-${f.key}`}>
                  <Statistic
                    title={f.title}
                    value={value ?? 0}
                    formatter={() => (
                      <span dir="rtl" style={f.signed && value !== undefined ? { color: signColor(value) } : undefined}>
                        {value === undefined ? '—' : m(value)}
                      </span>
                    )}
                  />
                </Card>
              </div>
            );
          })}
        </div>

        <Row gutter={[12, 12]} style={{ marginBottom: 12 }}>
          <Col xs={24} lg={15}>
            <Card size="small" title="روند ماهانه سود">
              <MonthlyChart
                report={page.figures.chartReport}
                ready={page.figures.chartsReady}
                dark={dark}
                money={money}
              />
            </Card>
          </Col>
          <Col xs={24} lg={9}>
            <Card size="small" title="تفکیک دسته‌بندی هزینه/درآمد">
              <CategoryChart
                report={page.figures.chartReport}
                ready={page.figures.chartsReady}
                dark={dark}
                money={money}
              />
            </Card>
          </Col>
        </Row>

        <Card size="small" title="جزئیات ماهانه" style={{ marginBottom: 12 }}>
          <Table<ProfitLossMonth>
            className="profit-loss-monthly"
            size="small"
            rowKey="persian_month"
            pagination={false}
            dataSource={report?.persian_monthly ?? []}
            columns={[
              { title: 'ماه', dataIndex: 'persian_month', render: (v) => monthLabel(v) },
              { title: 'فروش خالص', dataIndex: 'net_revenue', render: m },
              { title: 'بهای تمام‌شده', dataIndex: 'cogs', render: m },
              { title: 'سود ناخالص', dataIndex: 'gross_profit', render: signed },
              { title: 'هزینه عملیاتی', dataIndex: 'operating_expenses', render: m },
              { title: 'سایر درآمد', dataIndex: 'other_income', render: m },
              { title: 'سود خالص', dataIndex: 'net_profit', render: signed },
            ]}
          />
        </Card>

        {later && later.products.length > 0 ? (
          <Card size="small" title="سود هر کالا" style={{ marginBottom: 12 }}>
            <Table<ProfitLossProduct>
              className="profit-loss-products"
              size="small"
              rowKey="product_id"
              pagination={{ pageSize: 20, hideOnSinglePage: true }}
              dataSource={later.products}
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

        {later && later.categories.length > 0 ? (
          <Card size="small" title="جزئیات دسته‌بندی هزینه و درآمد">
            <Table<ProfitLossCategory>
              className="profit-loss-categories"
              size="small"
              rowKey={(r) => `${r.kind}-${r.category}`}
              pagination={false}
              dataSource={later.categories}
              columns={[
                { title: 'نوع', dataIndex: 'kind', render: (v) => kindLabel(v) },
                { title: 'دسته', dataIndex: 'category' },
                { title: 'مبلغ', dataIndex: 'total', render: m },
              ]}
            />
          </Card>
        ) : null}
      </div>
    </Spin>
  );
}
