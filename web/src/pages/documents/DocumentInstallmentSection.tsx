// The installment sale of one saved sale invoice: its figures and schedule,
// paying and cancelling installments, deleting the plan and printing its
// booklet; or, without a plan, the plan form with a live estimate. Every
// change reloads the plan, the document and the document list, so the
// detail, the list and the installments agree.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Form, { type FormInstance } from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Modal from 'antd/es/modal';
import Popconfirm from '../../components/Popconfirm';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Spin from 'antd/es/spin';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import { useCallback, useEffect, useState } from 'react';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { toIsoDate, toJalali } from '../../formatting/dates';
import { toPersianDigits } from '../../formatting/digits';
import { errorText } from '../../formatting/errorText';
import { printHtml } from '../../output/printHtml';
import {
  installmentFrequencyLabel,
  installmentSaleStatusColor,
  installmentSaleStatusLabel,
  installmentStatusColor,
  installmentStatusLabel,
  interestTypeLabel,
} from '../../formatting/labels';
import { formatNumber } from '../../formatting/numberFormat';
import { jalaliPickerValue, type PickerValue } from '../../formatting/pickerDates';
import type { Installment, InstallmentPlan } from '../../transport/commands.gen';
import { useAccountStore } from '../../stores/accountStore';
import { useDocumentStore } from '../../stores/documentStore';
import { useInstallmentStore } from '../../stores/installmentStore';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import { AccountSelect } from '../../widgets/money/AccountSelect';
import { PAYMENT_METHOD_CHOICES, remainingOf } from './documentsLogic';
import { sectionMoney, type MoneySectionProps } from './DocumentPaymentsSection';
import { InstallmentPlanFields } from './InstallmentPlanFields';
import {
  buildInstallmentBooklet,
  estimateInstallmentPlan,
  INSTALLMENT_TEXTS,
  installmentActions,
  installmentPaymentInput,
  noPlanState,
  partlyPaidNotice,
  planInput,
  showsEstimate,
  type PlanFormValues,
} from './installmentLogic';
import { useKitApp } from '../../components/kitApp';

type PlanFields = Omit<PlanFormValues, 'start_date'> & { start_date?: PickerValue | null };
type PayFields = {
  payment_amount?: number | null;
  payment_date?: PickerValue | null;
  payment_method?: string;
  account_id?: number | null;
  reference_number?: string;
  description?: string;
};

/** The payment of one instalment: its amount, date and method, and the account a payment that is no cheque goes into. */
function InstallmentPaymentForm({ form: payForm }: { form: FormInstance<PayFields> }) {
  const payMethod = Form.useWatch('payment_method', payForm) ?? 'cash';
  return (
    <Form form={payForm} name="installment-payment" layout="vertical">
      <Form.Item name="payment_amount" label="مبلغ" rules={[{ required: true, message: INSTALLMENT_TEXTS.required }]}>
        <NumberInput min={1} style={{ width: '100%' }} />
      </Form.Item>
      <Form.Item
        name="payment_date"
        label="تاریخ پرداخت"
        rules={[{ required: true, message: INSTALLMENT_TEXTS.required }]}
      >
        <JalaliDatePicker style={{ width: '100%' }} />
      </Form.Item>
      <Form.Item name="payment_method" label="روش پرداخت">
        <Select options={PAYMENT_METHOD_CHOICES.map((c) => ({ ...c }))} />
      </Form.Item>
      {payMethod !== 'cheque' && (
        <Form.Item name="account_id" label="واریز به حساب">
          <AccountSelect allowClear />
        </Form.Item>
      )}
      <Form.Item name="reference_number" label="شماره مرجع">
        <Input />
      </Form.Item>
      <Form.Item name="description" label="توضیحات">
        <Input.TextArea rows={2} />
      </Form.Item>
    </Form>
  );
}

export function DocumentInstallmentSection({ documentId, detail, onDetailChange }: MoneySectionProps) {
  const { message } = useKitApp();
  const store = useInstallmentStore();
  const getInstallmentSale = useInstallmentStore((s) => s.getInstallmentSaleByDocument);
  const [plan, setPlan] = useState<InstallmentPlan | null>(null);
  const [loading, setLoading] = useState(true);
  const [paying, setPaying] = useState<Installment | null>(null);
  const [busy, setBusy] = useState(false);
  const [planForm] = Form.useForm<PlanFields>();
  const [payForm] = Form.useForm<PayFields>();
  const watched = Form.useWatch([], planForm) as PlanFields | undefined;
  const { money, precision } = sectionMoney(detail);
  const type = detail.document_type || detail.type || 'sale';
  const offered = type === 'sale' && detail.invoice_kind !== 'proforma';

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setPlan(await getInstallmentSale(documentId));
    } catch (error) {
      setPlan(null);
      message.error(errorText(error) || INSTALLMENT_TEXTS.loadFailed);
    } finally {
      setLoading(false);
    }
  }, [documentId, getInstallmentSale, message]);

  useEffect(() => {
    if (offered) void load();
  }, [offered, load]);

  if (!offered) return null;

  async function afterChange() {
    await load();
    await onDetailChange();
    void useDocumentStore
      .getState()
      .fetchDocuments()
      .catch(() => undefined);
  }

  async function run(work: () => Promise<unknown>, done: string, failed: string): Promise<boolean> {
    setBusy(true);
    try {
      await work();
      message.success(done);
    } catch (error) {
      message.error(errorText(error) || failed);
      return false;
    } finally {
      setBusy(false);
    }
    await afterChange();
    return true;
  }

  async function openPay(i: Installment) {
    setPaying(i);
    payForm.resetFields();
    payForm.setFieldsValue({
      payment_amount: i.remaining_amount,
      payment_date: jalaliPickerValue(new Date()),
      payment_method: 'cash',
    });
    const account = await useAccountStore
      .getState()
      .getDefaultAccountId()
      .catch(() => null);
    payForm.setFieldValue('account_id', account);
  }

  async function pay() {
    if (!paying) return;
    let v: PayFields;
    try {
      v = await payForm.validateFields();
    } catch {
      return;
    }
    const payment = installmentPaymentInput({ ...v, payment_date: toIsoDate(v.payment_date) });
    if (await run(() => store.payInstallment(paying.id, payment), INSTALLMENT_TEXTS.paid, INSTALLMENT_TEXTS.payFailed))
      setPaying(null);
  }

  async function create() {
    let v: PlanFields;
    try {
      v = await planForm.validateFields();
    } catch {
      return;
    }
    const input = planInput({ ...v, start_date: toIsoDate(v.start_date) });
    if (
      await run(
        () => store.createInstallmentPlan(documentId, input),
        INSTALLMENT_TEXTS.created,
        INSTALLMENT_TEXTS.createFailed,
      )
    )
      planForm.resetFields();
  }

  async function printBooklet() {
    if (!plan || plan.installments.length === 0) {
      message.warning(INSTALLMENT_TEXTS.nothingToPrint);
      return;
    }
    try {
      const html = buildInstallmentBooklet({
        branding: useSellerProfileStore.getState().getBrandingForPrint(),
        invoiceNumber: detail.invoice_number || toPersianDigits(detail.id),
        contactName: detail.contact_name,
        invoiceDate: detail.date,
        currencyLabel: sectionMoney(detail).label,
        summary: {
          totalAmount: plan.sale.total_amount,
          downPayment: plan.sale.down_payment,
          installmentPeriod: plan.sale.installment_period,
          description: plan.sale.description,
        },
        installments: plan.installments,
        showPaymentStatus: true,
      });
      await printHtml(html);
    } catch (error) {
      message.error(errorText(error) || INSTALLMENT_TEXTS.printFailed);
    }
  }

  if (loading && !plan) return <Spin />;

  if (plan) {
    const s = plan.sale;
    return (
      <div className="document-installment-section">
        <Space wrap size="large" style={{ marginBottom: 8 }} className="installment-figures">
          <span>کل با سود: {money(s.total_with_profit)}</span>
          <span>پرداخت‌شده: {money(s.paid_amount)}</span>
          <span>مانده: {money(s.remaining_amount)}</span>
          <span>
            اقساط: {formatNumber(s.paid_installments)}/{formatNumber(s.number_of_installments)}
          </span>
          <Tag color={installmentSaleStatusColor(s.status)}>{installmentSaleStatusLabel(s.status)}</Tag>
          <Tag>{installmentFrequencyLabel(s.installment_period)}</Tag>
          {s.profit_method && <Tag color="purple">{interestTypeLabel(s.profit_method)}</Tag>}
          <Button size="small" title="چاپ" aria-label="چاپ" onClick={() => void printBooklet()}>
            چاپ
          </Button>
          <Popconfirm
            title={INSTALLMENT_TEXTS.confirmDeletePlan}
            okText="بله"
            cancelText="خیر"
            onConfirm={() =>
              run(
                () => store.deleteInstallmentSale(documentId),
                INSTALLMENT_TEXTS.planDeleted,
                INSTALLMENT_TEXTS.deleteFailed,
              )
            }
          >
            <Button size="small" danger title="حذف برنامه" aria-label="حذف برنامه">
              حذف برنامه
            </Button>
          </Popconfirm>
        </Space>
        <Table<Installment>
          className="installment-schedule"
          rowKey="id"
          size="small"
          pagination={false}
          dataSource={plan.installments}
          rowClassName={(i) => (i.is_overdue && i.status !== 'paid' ? 'installment-row-overdue' : '')}
          columns={[
            { title: 'قسط', key: 'n', render: (_, i) => formatNumber(i.installment_number) },
            { title: 'سررسید', key: 'due', render: (_, i) => toJalali(i.due_date) },
            { title: 'مبلغ', key: 'amount', render: (_, i) => formatNumber(i.amount, precision) },
            { title: 'پرداخت‌شده', key: 'paid', render: (_, i) => formatNumber(i.paid_amount, precision) },
            { title: 'مانده', key: 'remaining', render: (_, i) => formatNumber(i.remaining_amount, precision) },
            {
              title: 'وضعیت',
              key: 'status',
              render: (_, i) => (
                <Tag color={installmentStatusColor(i.status, i.is_overdue)}>
                  {installmentStatusLabel(i.status, i.is_overdue)}
                </Tag>
              ),
            },
            {
              title: 'عملیات',
              key: 'actions',
              render: (_, i) => {
                const a = installmentActions(i);
                if (!a.pay && !a.cancel) return '—';
                return (
                  <Space>
                    {a.pay && (
                      <Button size="small" type="link" onClick={() => void openPay(i)}>
                        پرداخت
                      </Button>
                    )}
                    {a.cancel && (
                      <Popconfirm
                        title={INSTALLMENT_TEXTS.confirmCancel}
                        okText="بله"
                        cancelText="خیر"
                        onConfirm={() =>
                          run(
                            () => store.cancelInstallmentPayment(i.id),
                            INSTALLMENT_TEXTS.cancelled,
                            INSTALLMENT_TEXTS.cancelFailed,
                          )
                        }
                      >
                        <Button size="small" type="link" danger>
                          لغو پرداخت
                        </Button>
                      </Popconfirm>
                    )}
                  </Space>
                );
              },
            },
          ]}
        />
        <Modal
          open={paying !== null}
          title={paying ? `پرداخت قسط ${formatNumber(paying.installment_number)}` : ''}
          okText="ثبت پرداخت"
          cancelText="انصراف"
          confirmLoading={busy}
          onOk={() => void pay()}
          onCancel={() => setPaying(null)}
          destroyOnHidden
          className="installment-pay-dialog"
        >
          <InstallmentPaymentForm form={payForm} />
        </Modal>
      </div>
    );
  }

  const state = noPlanState(detail);
  if (state === 'settled') return <Alert type="success" showIcon title={INSTALLMENT_TEXTS.fullyPaid} />;
  const estimate = estimateInstallmentPlan({
    payable: detail.payable_amount,
    paid: detail.paid_amount,
    downPayment: watched?.down_payment,
    count: watched?.number_of_installments,
    rate: watched?.profit_percentage,
    period: watched?.installment_period,
    method: watched?.profit_method,
  });
  return (
    <div className="document-installment-section">
      <Alert
        type="info"
        showIcon
        style={{ marginBottom: 12 }}
        title={state === 'partly' ? partlyPaidNotice(money(remainingOf(detail))) : INSTALLMENT_TEXTS.noPlan}
      />
      <Form form={planForm} name="installment-plan" layout="vertical" className="installment-plan-form">
        <InstallmentPlanFields namePrefix={null} showDescription fullLabels />
        {showsEstimate(estimate) && (
          <Card
            size="small"
            title={INSTALLMENT_TEXTS.previewTitle}
            className="installment-estimate"
            style={{ marginBottom: 12 }}
          >
            <Space wrap size="large">
              <span>مبلغ هر قسط: {money(estimate.each)}</span>
              <span>مبلغ سود: {money(estimate.profit)}</span>
              <span>کل با سود: {money(estimate.total)}</span>
              <span>تعداد اقساط: {`${formatNumber(estimate.count)} قسط`}</span>
            </Space>
          </Card>
        )}
        <Button type="primary" loading={busy} onClick={() => void create()}>
          ایجاد برنامه اقساط
        </Button>
      </Form>
    </div>
  );
}
