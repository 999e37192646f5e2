// The manual debt document (a debt for goods or services, or a loan that moved
// money) and the payment or collection of one.
import Col from 'antd/es/col';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import { SubmitDialog } from '../../components/SubmitDialog';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import Typography from 'antd/es/typography';
import { useEffect, useState } from 'react';
import type { ManualDebt } from '../../services/receivables';
import { ChoiceGroup, type Choice } from '../../components/ChoiceGroup';
import { WideSection as FormSection } from '../../widgets/money/WideSection';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { todayJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { toPickerDate } from '../../formatting/pickerDates';
import { useContactStore } from '../../stores/contactStore';
import { useReceivableStore } from '../../stores/receivableStore';
import { AccountSelect } from '../../widgets/money/AccountSelect';
import { ContactSelect } from '../../widgets/contacts/ContactSelect';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { PAYMENT_METHOD_OPTIONS, REQUIRED_WARNING } from '../../widgets/money/paymentWizardLogic';
import { AmountField, thousands, unthousands } from '../../widgets/money/AmountField';
import { buildManualDebtInput, buildPayDebtInput, type ManualDebtValues } from './receivablesLogic';
import { useKitApp } from '../../components/kitApp';

const METHOD_CHOICES = PAYMENT_METHOD_OPTIONS.map((o) => ({ ...o }));

// The choice buttons as a form control: the form item supplies value and onChange.
function FormChoice<V extends string>({
  label,
  options,
  tone,
  value,
  onChange,
}: {
  label: string;
  options: Choice<V>[];
  tone: 'blue' | 'green';
  value?: V;
  onChange?: (v: V) => void;
}) {
  return (
    <ChoiceGroup<V> label={label} options={options} tone={tone} value={value as V} onChange={(v) => onChange?.(v)} />
  );
}

type DebtProps = { open: boolean; editing: ManualDebt | null; onClose: () => void; moneyOpts: MoneyOpts };

export function ManualDebtModal(props: DebtProps) {
  if (!props.open) return null;
  return <ManualDebtBody {...props} />;
}

function ManualDebtBody({ editing, onClose, moneyOpts }: DebtProps) {
  const { message } = useKitApp();
  const [form] = Form.useForm<ManualDebtValues>();
  const contacts = useContactStore((s) => s.contacts);
  const [busy, setBusy] = useState(false);
  const kind = Form.useWatch('debt_kind', form);
  const type = Form.useWatch('debt_type', form);
  const method = Form.useWatch('payment_method', form) ?? 'cash';
  const loan = kind === 'loan';

  useEffect(() => {
    if (editing) {
      form.setFieldsValue({
        debt_kind: editing.moves_money ? 'loan' : 'service',
        debt_type: editing.debt_type as 'receivable' | 'payable',
        amount: editing.amount,
        issue_date: toPickerDate(editing.issue_date),
        due_date: editing.due_date ? toPickerDate(editing.due_date) : null,
        contact_id: editing.contact_id ?? null,
        contact_name: editing.contact_name ?? '',
        description: editing.description ?? '',
        payment_method: 'cash',
        financial_account_id: editing.account_id ?? null,
      });
    } else {
      form.setFieldsValue({
        debt_kind: 'service',
        debt_type: 'receivable',
        issue_date: toPickerDate(todayJalali()),
        payment_method: 'cash',
      });
    }
  }, [form, editing]);

  const save = async () => {
    const names: (keyof ManualDebtValues)[] = ['debt_type', 'amount', 'issue_date', 'debt_kind'];
    if (loan && method !== 'cheque') names.push('financial_account_id');
    try {
      await form.validateFields(names);
    } catch {
      message.warning(REQUIRED_WARNING);
      return;
    }
    const values = form.getFieldsValue(true) as ManualDebtValues;
    const chosen = values.contact_id ? contacts.find((c) => c.id === values.contact_id)?.name : null;
    const input = buildManualDebtInput(values, chosen);
    setBusy(true);
    try {
      if (editing) {
        await useReceivableStore.getState().updateManualDebt(editing.id, input);
        message.success('بروزرسانی شد');
      } else {
        await useReceivableStore.getState().addManualDebt(input);
        message.success('ثبت شد');
      }
      onClose();
    } catch (error) {
      message.error(errorText(error) || 'خطا در ثبت');
    } finally {
      setBusy(false);
    }
  };

  return (
    <SubmitDialog
      width={800}
      title={editing ? 'ویرایش طلب/بدهی دستی' : 'ثبت طلب/بدهی دستی'}
      busy={busy}
      submitText={editing ? 'ذخیره تغییرات' : 'ثبت'}
      onSubmit={save}
      onClose={onClose}
    >
      <Form form={form} layout="vertical">
        <FormSection
          tone="main"
          title="نوع، مبلغ و تاریخ"
          description="طلب یعنی طرف حساب به شما بدهکار است؛ بدهی یعنی شما به او بدهکارید."
        >
          <Form.Item name="debt_kind" label="بابت" rules={[{ required: true, message: 'لطفاً مشخص کنید' }]}>
            <FormChoice
              label="بابت"
              tone="green"
              options={[
                { value: 'service', label: 'بابت کالا یا خدمت (پولی جابهجا نشده)' },
                { value: 'loan', label: 'قرض پول (پول واریز/برداشت شده)' },
              ]}
            />
          </Form.Item>
          {editing?.moves_money && kind === 'service' ? (
            <Typography.Paragraph type="warning">
              با ذخیره، واریز/برداشتی که هنگام ثبت این سند در حساب خورده بود حذف می‌شود.
            </Typography.Paragraph>
          ) : null}
          <Form.Item name="debt_type" label="نوع" rules={[{ required: true, message: 'لطفاً نوع را انتخاب کنید' }]}>
            <FormChoice
              label="نوع"
              tone="blue"
              options={[
                { value: 'receivable', label: 'طلب (طرف حساب به من بدهکار است)' },
                { value: 'payable', label: 'بدهی (من به طرف حساب بدهکارم)' },
              ]}
            />
          </Form.Item>
          <Row gutter={12}>
            <Col span={8}>
              <AmountField
                name="amount"
                currencyLabel={moneyOpts.currencyLabel}
                requiredText="لطفاً مبلغ را وارد کنید"
                min={1}
              />
            </Col>
            <Col span={8}>
              <Form.Item
                name="issue_date"
                label="تاریخ"
                rules={[{ required: true, message: 'لطفاً تاریخ را وارد کنید' }]}
              >
                <JalaliDatePicker placeholder="انتخاب تاریخ" style={{ width: '100%' }} />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item name="due_date" label="سررسید">
                <JalaliDatePicker placeholder="اختیاری" style={{ width: '100%' }} />
              </Form.Item>
            </Col>
          </Row>
        </FormSection>
        <FormSection
          tone="party"
          title="طرف حساب"
          description="از لیست مخاطبین انتخاب کنید یا نام را دستی وارد کنید. صورتحساب فقط برای طرف حساب‌های لیست مخاطبین صادر می‌شود."
        >
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item name="contact_id" label="طرف حساب">
                <ContactSelect
                  contacts={contacts}
                  allowClear
                  placeholder="انتخاب از لیست مخاطبین (نام، تلفن، کد ملی)"
                  onChange={(id) => {
                    form.setFieldValue('contact_id', id ?? null);
                    const chosen = contacts.find((c) => c.id === id);
                    if (chosen) form.setFieldValue('contact_name', chosen.name);
                  }}
                />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item name="contact_name" label="نام طرف حساب (دستی)">
                <Input placeholder="اگر طرف حساب در لیست نیست" />
              </Form.Item>
            </Col>
          </Row>
        </FormSection>
        {loan ? (
          <FormSection
            tone="pay"
            title="تسویه"
            description={
              type === 'payable'
                ? 'پول قرض‌گرفته‌شده به کدام حساب واریز شده است.'
                : 'پول قرض‌داده‌شده از کدام حساب پرداخت شده است.'
            }
          >
            <Row gutter={12}>
              <Col span={12}>
                <Form.Item name="payment_method" label="روش پرداخت">
                  <Select options={METHOD_CHOICES} />
                </Form.Item>
              </Col>
              {method !== 'cheque' ? (
                <Col span={12}>
                  <Form.Item
                    name="financial_account_id"
                    label={type === 'payable' ? 'واریز به حساب' : 'برداشت از حساب'}
                    rules={[{ required: true, message: 'لطفاً حساب را انتخاب کنید' }]}
                  >
                    <AccountSelect autoSelectDefault required />
                  </Form.Item>
                </Col>
              ) : null}
            </Row>
          </FormSection>
        ) : null}
        <FormSection tone="desc" title="شرح" description="توضیحات تکمیلی — اختیاری.">
          <Form.Item name="description">
            <Input.TextArea
              aria-label="شرح"
              autoSize={{ minRows: 2, maxRows: 5 }}
              placeholder="مثلاً بابت کرایه حمل بار، یا قرض شخصی..."
            />
          </Form.Item>
        </FormSection>
      </Form>
    </SubmitDialog>
  );
}

export type DebtToPay = { id: number; debt_type: string; remaining_amount: number };

type PayProps = {
  debt: DebtToPay | null;
  onClose: () => void;
  moneyOpts: MoneyOpts;
};

export function PayDebtModal(props: PayProps) {
  if (!props.debt) return null;
  return <PayDebtBody {...props} />;
}

type PayValues = {
  amount?: number | null;
  payment_date?: ReturnType<typeof toPickerDate>;
  payment_method?: string;
  financial_account_id?: number | null;
};

function PayDebtBody({ debt, onClose, moneyOpts }: PayProps) {
  const { message } = useKitApp();
  const [form] = Form.useForm<PayValues>();
  const [busy, setBusy] = useState(false);
  const method = Form.useWatch('payment_method', form) ?? 'cash';
  const payable = debt!.debt_type === 'payable';
  const remaining = debt!.remaining_amount;

  useEffect(() => {
    form.setFieldsValue({ amount: remaining, payment_method: 'cash', payment_date: toPickerDate(todayJalali()) });
  }, [form, remaining]);

  const pay = async () => {
    try {
      await form.validateFields();
    } catch {
      return;
    }
    const values = form.getFieldsValue(true) as PayValues;
    if (values.payment_method !== 'cheque' && !values.financial_account_id) {
      message.warning('لطفاً حساب را انتخاب کنید');
      return;
    }
    setBusy(true);
    try {
      await useReceivableStore.getState().payManualDebt(debt!.id, buildPayDebtInput(values));
      message.success(payable ? 'پرداخت ثبت شد' : 'وصول ثبت شد');
      onClose();
    } catch (error) {
      message.error(errorText(error) || 'خطا');
    } finally {
      setBusy(false);
    }
  };

  return (
    <SubmitDialog
      title={payable ? 'پرداخت بدهی' : 'وصول طلب'}
      busy={busy}
      submitText={payable ? 'ثبت پرداخت' : 'ثبت وصول'}
      onSubmit={pay}
      onClose={onClose}
    >
      <Typography.Paragraph>
        مانده فعلی: <b>{formatMoney(remaining, moneyOpts.currencyLabel, moneyOpts.precision)}</b>
      </Typography.Paragraph>
      <Form form={form} layout="vertical">
        <Form.Item
          name="amount"
          label={payable ? 'مبلغ پرداخت' : 'مبلغ وصول'}
          rules={[
            { required: true, message: 'لطفاً مبلغ را وارد کنید' },
            {
              type: 'number',
              min: 1,
              max: remaining,
              message: `مبلغ باید بین ۱ و ${formatMoney(remaining, '', moneyOpts.precision)} باشد`,
            },
          ]}
        >
          <NumberInput<number>
            style={{ width: '100%' }}
            min={1}
            max={remaining}
            formatter={thousands}
            parser={unthousands}
          />
        </Form.Item>
        <Form.Item name="payment_date" label="تاریخ" rules={[{ required: true, message: 'تاریخ الزامی است' }]}>
          <JalaliDatePicker placeholder="انتخاب تاریخ" style={{ width: '100%' }} />
        </Form.Item>
        <Form.Item name="payment_method" label="روش پرداخت">
          <Select options={METHOD_CHOICES} />
        </Form.Item>
        {method !== 'cheque' ? (
          <>
            <Typography.Paragraph type="secondary">
              {payable
                ? 'مشخص کنید مبلغ تسویه از کدام حساب پرداخت می‌شود.'
                : 'مشخص کنید مبلغ وصول به کدام حساب واریز می‌شود.'}
            </Typography.Paragraph>
            <Form.Item
              name="financial_account_id"
              label={payable ? 'برداشت از حساب' : 'واریز به حساب'}
              rules={[{ required: true, message: 'لطفاً حساب را انتخاب کنید' }]}
            >
              <AccountSelect autoSelectDefault required />
            </Form.Item>
          </>
        ) : null}
      </Form>
    </SubmitDialog>
  );
}
