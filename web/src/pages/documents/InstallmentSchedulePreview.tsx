// The schedule a new invoice's installment terms would give, shown under the
// plan fields of the payment terms dialog, with its booklet for printing
// before the invoice is saved.
import Button from 'antd/es/button';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { printHtml } from '../../output/printHtml';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import {
  buildInstallmentBooklet,
  INSTALLMENT_TEXTS,
  type Schedule,
  type ScheduledInstallment,
} from './installmentLogic';
import { useKitApp } from '../../components/kitApp';

type Props = {
  schedule: Schedule | null;
  payableAmount: number;
  moneyOpts: { label: string; precision: number };
  period: string;
  description?: string | null;
};

export function InstallmentSchedulePreview({ schedule, payableAmount, moneyOpts, period, description }: Props) {
  const { message } = useKitApp();
  const money = (n: number) => formatMoney(n, moneyOpts.label, moneyOpts.precision);
  const rows = schedule?.installments ?? [];

  async function print() {
    if (!schedule) return;
    try {
      await printHtml(
        buildInstallmentBooklet({
          branding: useSellerProfileStore.getState().getBrandingForPrint(),
          currencyLabel: moneyOpts.label,
          summary: {
            totalAmount: payableAmount,
            downPayment: schedule.downPayment,
            installmentPeriod: period,
            description,
          },
          installments: schedule.installments,
          showPaymentStatus: false,
        }),
      );
    } catch (error) {
      message.error(errorText(error) || INSTALLMENT_TEXTS.printFailed);
    }
  }

  return (
    <div className="installment-schedule-preview">
      <Space style={{ marginBottom: 8 }}>
        <b>{INSTALLMENT_TEXTS.previewTitle}</b>
        <Button size="small" disabled={!schedule} onClick={() => void print()}>
          چاپ دفترچه
        </Button>
      </Space>
      {schedule && (
        <Space wrap size="large" className="installment-preview-figures" style={{ marginBottom: 8 }}>
          <span>مبلغ فاکتور: {money(payableAmount)}</span>
          {schedule.downPayment > 0 && <span>پیش‌پرداخت: {money(schedule.downPayment)}</span>}
          <span>مبلغ اقساط: {money(schedule.installmentAmount)}</span>
          {schedule.profitAmount > 0 && <span>سود اقساط: {money(schedule.profitAmount)}</span>}
          <span>مبلغ هر قسط: {money(schedule.eachInstallment)}</span>
          <span>جمع کل با سود: {money(schedule.totalWithProfit)}</span>
        </Space>
      )}
      <Table<ScheduledInstallment>
        rowKey="number"
        size="small"
        dataSource={rows}
        pagination={rows.length > 5 ? { pageSize: 5, showSizeChanger: false } : false}
        locale={{ emptyText: INSTALLMENT_TEXTS.previewEmpty }}
        columns={[
          { title: '#', key: 'n', render: (_, r) => formatNumber(r.number) },
          { title: 'تاریخ سررسید', key: 'due', render: (_, r) => toJalali(r.dueDate) },
          { title: 'مبلغ قسط', key: 'amount', render: (_, r) => formatNumber(r.amount, moneyOpts.precision) },
        ]}
      />
    </div>
  );
}
