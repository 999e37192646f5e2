// How a new invoice is paid at issue: in full, on credit, partly (a cheque
// among the methods) or in installments. It records nothing itself; the form
// sends the settlement with the document.
import DigitInput from '../../components/DigitInput';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Select from 'antd/es/select';
import { useEffect } from 'react';
import { getDefaultFinancialAccountId } from '../../services/accounts';
import { AccountSelect } from '../../widgets/money/AccountSelect';
import { BANK_OPTIONS } from '../../widgets/cheques/banks';
import type { DocumentSettlementInput } from '../../services/documents';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { toIsoDate } from '../../formatting/dates';
import { formatMoney } from '../../formatting/numberFormat';
import { PAYMENT_METHOD_CHOICES, termsInitialValues, termsToSettlement, type TermsValues } from './documentsLogic';
import { thousands } from './moneyInput';
import { planInstallmentSchedule, type PlanFormValues } from './installmentLogic';
import { InstallmentPlanFields } from './InstallmentPlanFields';
import { InstallmentSchedulePreview } from './InstallmentSchedulePreview';
import { useKitApp } from '../../components/kitApp';

type Props = {
  open: boolean;
  onClose: () => void;
  onSave: (settlement: DocumentSettlementInput) => void;
  payableAmount: number;
  moneyOpts: { label: string; precision: number };
  initialData: DocumentSettlementInput | null;
  hasContact: boolean;
};

export { thousands };

type Fields = Omit<TermsValues, 'cheque_date' | 'cheque_due_date'> & {
  cheque_date?: unknown;
  cheque_due_date?: unknown;
};

export function PaymentTermsModal({ open, onClose, onSave, payableAmount, moneyOpts, initialData, hasContact }: Props) {
  const { modal } = useKitApp();
  const [form] = Form.useForm<Fields>();
  const mode = Form.useWatch('payment_mode', form);
  const method = Form.useWatch('payment_method', form);
  const fullPaid = Number(Form.useWatch('full_paid_amount', form) ?? 0);
  const partPaid = Number(Form.useWatch('initial_paid_amount', form) ?? 0);
  const P = Math.round(payableAmount);
  const money = (n: number) => formatMoney(n, moneyOpts.label, moneyOpts.precision);
  const cap = hasContact ? undefined : P;
  const plan = Form.useWatch('installment', form) as
    (Omit<PlanFormValues, 'start_date'> & { start_date?: unknown }) | undefined;
  const schedule =
    mode === 'installment' && plan
      ? planInstallmentSchedule({
          payableAmount: P,
          downPayment: plan.down_payment,
          numberOfInstallments: plan.number_of_installments,
          profitPercentage: plan.profit_percentage,
          profitMethod: plan.profit_method,
          period: plan.installment_period,
          startDate: plan.start_date ? toIsoDate(plan.start_date) : null,
        })
      : null;

  useEffect(() => {
    if (!open) return;
    form.resetFields();
    // Without earlier installment terms the plan fields keep their own defaults.
    const { installment, ...rest } = termsInitialValues(initialData, P);
    form.setFieldsValue((installment ? { ...rest, installment } : rest) as Fields);
    if (!initialData)
      getDefaultFinancialAccountId().then(
        (id) => id !== null && form.setFieldValue('financial_account_id', id),
        () => undefined,
      );
    // The terms are taken as the dialog opens; what the user then types is not reset under them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  async function confirm() {
    let v: Fields;
    try {
      v = await form.validateFields();
    } catch {
      return;
    }
    const values: TermsValues = {
      ...v,
      cheque_date: v.cheque_date ? toIsoDate(v.cheque_date) : null,
      cheque_due_date: v.cheque_due_date ? toIsoDate(v.cheque_due_date) : null,
    };
    const out = termsToSettlement(values, P, hasContact);
    if (out.kind === 'error') {
      modal.error({ title: out.message });
      return;
    }
    if (out.excess > 0) {
      const paid = P + out.excess;
      const yes = await modal.confirm({
        title: 'مبلغ پرداختی بیشتر از مبلغ فاکتور',
        content: (
          <div>
            <div>مبلغ فاکتور: {money(P)}</div>
            <div>مبلغ پرداختی: {money(paid)}</div>
            <div>
              مازاد {money(out.excess)} ابتدا صرف تسویه سایر بدهی‌های این طرف حساب (قدیمی‌ترین اول) می‌شود و باقیمانده
              به‌عنوان بستانکاری در کارت او ثبت می‌شود.
            </div>
            <div>ادامه می‌دهید؟</div>
          </div>
        ),
        okText: 'بله، ذخیره شود',
        cancelText: 'انصراف',
      });
      if (!yes) return;
    }
    onSave(out.settlement);
    onClose();
  }

  const accountSelect = (
    <Form.Item name="financial_account_id" label="حساب دریافت/پرداخت">
      <AccountSelect allowClear />
    </Form.Item>
  );
  const cheque = mode === 'partial' && method === 'cheque';
  return (
    <Modal
      open={open}
      title="شرایط پرداخت"
      width={mode === 'installment' ? 750 : cheque ? 720 : 600}
      onCancel={onClose}
      onOk={confirm}
      okText="تایید"
      cancelText="انصراف"
      destroyOnHidden
      className="payment-terms-dialog"
    >
      <Form form={form} layout="vertical">
        <Form.Item name="payment_mode" label="نوع پرداخت">
          <Radio.Group
            aria-label="نوع پرداخت"
            options={[
              { value: 'full', label: 'نقد / تسویه کامل' },
              { value: 'credit', label: 'نسیه (مهلتدار، بدون پرداخت)' },
              { value: 'partial', label: 'پرداخت جزئی' },
              { value: 'installment', label: 'اقساطی' },
            ]}
          />
        </Form.Item>
        <Form.Item name="payment_method" hidden={mode !== 'partial'} label="روش پرداخت">
          <Select options={PAYMENT_METHOD_CHOICES.map((c) => ({ ...c }))} />
        </Form.Item>
        {mode === 'full' && (
          <div style={{ background: 'rgba(82,196,26,0.08)', padding: 12, borderRadius: 8 }}>
            <b>پرداخت نقدی</b>
            <Form.Item
              name="full_paid_amount"
              label="مبلغ پرداختی"
              rules={[{ required: true, message: 'مبلغ پرداختی الزامی است' }]}
              help={`مبلغ فاکتور: ${money(P)}${hasContact ? ' — کم‌تر بزنید ⇒ پرداخت جزئی، بیشتر بزنید ⇒ مازاد به بستانکاری طرف حساب می‌رود.' : ''}`}
            >
              <NumberInput min={0} max={cap} style={{ width: '100%' }} {...thousands} />
            </Form.Item>
            {fullPaid < P && (
              <div>
                کم‌تر از مبلغ فاکتور وارد شده — به‌عنوان «پرداخت جزئی» با مانده {money(P - fullPaid)} ثبت می‌شود.
              </div>
            )}
            {fullPaid > P && (
              <div>مازاد {money(fullPaid - P)} به سایر بدهی‌ها یا بستانکاری طرف حساب اختصاص می‌یابد.</div>
            )}
            {accountSelect}
          </div>
        )}
        {mode === 'credit' && (
          <>
            <Form.Item
              name="payment_due_days"
              label="مهلت پرداخت (روز)"
              rules={[{ required: true, message: 'مهلت پرداخت الزامی است' }]}
            >
              <NumberInput min={1} max={365} placeholder="30" style={{ width: '100%' }} />
            </Form.Item>
            <div>
              مبلغ فاکتور: {money(P)} — پرداخت شده: {money(0)} — باقیمانده: {money(P)}
            </div>
          </>
        )}
        {mode === 'partial' && (
          <>
            {method !== 'cheque' && accountSelect}
            <Form.Item
              name="initial_paid_amount"
              label="مبلغ پرداختی"
              rules={[{ required: true, message: 'مبلغ پرداختی الزامی است' }]}
              help={
                hasContact
                  ? 'در صورت پرداخت بیشتر از مبلغ فاکتور، مازاد به بدهی‌های دیگر یا بستانکاری طرف حساب اضافه می‌شود.'
                  : undefined
              }
            >
              <NumberInput min={0} max={cap} placeholder="مبلغ پرداخت شده" style={{ width: '100%' }} {...thousands} />
            </Form.Item>
            {partPaid > P && (
              <div>مازاد {money(partPaid - P)} به سایر بدهی‌های طرف حساب یا بستانکاری او تخصیص می‌یابد.</div>
            )}
            <Form.Item name="payment_due_days" label="مهلت پرداخت باقیمانده (روز)">
              <NumberInput min={1} max={365} placeholder="30" style={{ width: '100%' }} />
            </Form.Item>
            {cheque && (
              <fieldset className="cheque-fields">
                <legend>اطلاعات چک</legend>
                <Form.Item
                  name="cheque_number"
                  label="شماره چک"
                  rules={[{ required: true, message: 'شماره چک الزامی است' }]}
                >
                  <DigitInput />
                </Form.Item>
                <Form.Item name="bank_name" label="بانک" rules={[{ required: true, message: 'بانک الزامی است' }]}>
                  <Select showSearch={{ optionFilterProp: 'label' }} placeholder="انتخاب بانک" options={BANK_OPTIONS} />
                </Form.Item>
                <Form.Item
                  name="cheque_date"
                  label="تاریخ صدور"
                  rules={[{ required: true, message: 'تاریخ صدور الزامی است' }]}
                >
                  <JalaliDatePicker />
                </Form.Item>
                <Form.Item
                  name="cheque_due_date"
                  label="سررسید"
                  rules={[{ required: true, message: 'تاریخ سررسید الزامی است' }]}
                >
                  <JalaliDatePicker />
                </Form.Item>
                <Form.Item name="cheque_branch" label="شعبه">
                  <Input />
                </Form.Item>
                <Form.Item name="account_number" label="شماره حساب">
                  <DigitInput />
                </Form.Item>
                <Form.Item name="cheque_account_holder" label="صاحب حساب">
                  <Input />
                </Form.Item>
              </fieldset>
            )}
            <div className="terms-summary">
              مبلغ فاکتور: {money(P)} — پرداخت شده: <span style={{ color: '#389e0d' }}>{money(partPaid)}</span> —
              باقیمانده: {money(Math.max(0, P - partPaid))}
            </div>
          </>
        )}
        {mode === 'installment' && (
          <>
            <InstallmentPlanFields showDescription />
            <InstallmentSchedulePreview
              schedule={schedule}
              payableAmount={P}
              moneyOpts={moneyOpts}
              period={plan?.installment_period || 'monthly'}
              description={plan?.description}
            />
          </>
        )}
      </Form>
    </Modal>
  );
}
