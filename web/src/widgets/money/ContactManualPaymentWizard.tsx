// Money received from or paid to a contact: cash, card, transfer, cheque or
// other, optionally settled against chosen invoices. The wizard only builds the
// input; its opener sends it and the wizard shows a refusal and stays open.
import { BankOutlined, DollarOutlined, FileTextOutlined, WalletOutlined } from '../../components/icons';
import Col from 'antd/es/col';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import { SubmitDialog } from '../../components/SubmitDialog';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import Typography from 'antd/es/typography';
import { useEffect, useState } from 'react';
import { AmountField } from './AmountField';
import { WideSection as FormSection } from './WideSection';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { toPickerDate } from '../../formatting/pickerDates';
import { todayJalali } from '../../formatting/dates';
import type { ContactMoneyInput } from '../../transport/commands.gen';
import { useAccountStore } from '../../stores/accountStore';
import { AccountSelect } from './AccountSelect';
import { BANK_OPTIONS } from '../cheques/banks';
import {
  BlankLeafField,
  ChequeDueDateField,
  ChequeNumberField,
  leafDetails,
  OptionalLeafField,
  SayadiField,
  useBlankLeaves,
} from '../cheques/ChequeLeafFields';
import { InvoiceSettlementPicker } from './InvoiceSettlementPicker';
import { settlementExceedsAmount, type SettlementValue } from './settlement';
import type { MoneyOpts } from './moneyOpts';
import {
  balanceDirection,
  buildManualPaymentInput,
  EXCEEDS_WARNING,
  initialSettlement,
  methodNeedsBank,
  PAYMENT_METHOD_OPTIONS,
  REQUIRED_WARNING,
  SUBMIT_FAILED,
  WIZARD_MODES,
  type WizardMode,
  type WizardValues,
} from './paymentWizardLogic';
import { useKitApp } from '../../components/kitApp';

export { PAYMENT_METHOD_OPTIONS };

type Props = {
  open: boolean;
  mode?: WizardMode;
  onClose: () => void;
  contactId?: number | null;
  contactName?: string | null;
  netBalance?: number;
  moneyOpts: MoneyOpts;
  onSubmit: (input: ContactMoneyInput) => Promise<unknown>;
  initialAmount?: number | null;
  preferDocumentId?: number | null;
};

const OPTIONAL = 'اختیاری';

export function ContactManualPaymentWizard(props: Props) {
  // Rebuilt on each opening, so every opening starts from a clean form.
  if (!props.open) return null;
  return <WizardBody {...props} />;
}

function WizardBody({
  mode = 'receive',
  onClose,
  contactId,
  contactName,
  netBalance = 0,
  moneyOpts,
  onSubmit,
  initialAmount,
  preferDocumentId,
}: Props) {
  const { message } = useKitApp();
  const [form] = Form.useForm<WizardValues>();
  const texts = WIZARD_MODES[mode];
  const [settlement, setSettlement] = useState<SettlementValue>(() =>
    initialSettlement(initialAmount, preferDocumentId),
  );
  const [busy, setBusy] = useState(false);
  const method = Form.useWatch('payment_method', form) ?? 'cash';
  const amount = Form.useWatch('payment_amount', form);
  const isCheque = method === 'cheque';
  const needsBank = methodNeedsBank(method);
  const bank = Form.useWatch('bank_name', form);
  // Paying by cheque offers the blank leaves of the chosen bank's cheque books.
  const leaves = useBlankLeaves(mode === 'pay' && isCheque, bank);

  const chooseLeaf = (id: number | undefined) => {
    const leaf = leaves.find((l) => l.id === id);
    if (!leaf) {
      form.setFieldsValue({ unused_cheque_id: null, cheque_book_id: null });
      return;
    }
    // A leaf without a Sayad number keeps the one typed.
    form.setFieldsValue({
      ...leafDetails(leaf),
      ...(leaf.sayadi_number ? { sayadi_number: leaf.sayadi_number } : {}),
    });
  };

  useEffect(() => {
    form.setFieldsValue({
      payment_date: toPickerDate(todayJalali()),
      payment_method: 'cash',
      payment_amount: initialAmount && initialAmount > 0 ? initialAmount : undefined,
    });
    useAccountStore
      .getState()
      .getDefaultAccountId()
      .then(
        (id) => {
          if (id !== null && id !== undefined) form.setFieldValue('financial_account_id', id);
        },
        () => undefined,
      );
  }, [form, initialAmount]);

  const submit = async () => {
    const names: (keyof WizardValues)[] = ['payment_amount', 'payment_date', 'payment_method'];
    if (needsBank) names.push('bank_name');
    if (isCheque) names.push('cheque_number', 'due_date', 'sayadi_number');
    try {
      await form.validateFields(names);
    } catch {
      message.warning(REQUIRED_WARNING);
      return;
    }
    const values = form.getFieldsValue(true) as WizardValues;
    if (contactId && settlementExceedsAmount(settlement, values.payment_amount)) {
      message.warning(EXCEEDS_WARNING);
      return;
    }
    setBusy(true);
    try {
      await onSubmit(buildManualPaymentInput(values, contactId ? settlement : null));
      onClose();
    } catch (error) {
      message.error(errorText(error) || SUBMIT_FAILED);
    } finally {
      setBusy(false);
    }
  };

  const money = (v: unknown) => formatMoney(v, moneyOpts.currencyLabel, moneyOpts.precision);
  return (
    <SubmitDialog
      width={860}
      title={texts.title}
      busy={busy}
      submitText={texts.submit}
      onSubmit={submit}
      onClose={onClose}
    >
      {contactName ? (
        <Typography.Paragraph type="secondary" data-testid="wizard-balance">
          {`${contactName} — مانده حساب: ${money(Math.abs(netBalance))} · ${balanceDirection(netBalance)}`}
        </Typography.Paragraph>
      ) : null}
      <Form form={form} layout="vertical" requiredMark>
        <FormSection tone="main" icon={<DollarOutlined />} title="مبلغ و تاریخ" description={texts.amountHint}>
          <Row gutter={12}>
            <Col span={12}>
              <AmountField
                name="payment_amount"
                currencyLabel={moneyOpts.currencyLabel}
                requiredText="لطفاً مبلغ را وارد کنید"
                min={1}
              />
            </Col>
            <Col span={12}>
              <Form.Item
                name="payment_date"
                label={isCheque ? 'تاریخ صدور چک' : 'تاریخ'}
                rules={[{ required: true, message: 'لطفاً تاریخ را وارد کنید' }]}
              >
                <JalaliDatePicker placeholder="انتخاب تاریخ" style={{ width: '100%' }} />
              </Form.Item>
            </Col>
          </Row>
        </FormSection>
        <FormSection
          tone="pay"
          icon={<WalletOutlined />}
          title="روش و حساب"
          description={
            needsBank ? 'برای این روش، وارد کردن نام بانک الزامی است.' : 'روش دریافت یا پرداخت و حساب مربوطه.'
          }
        >
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item
                name="payment_method"
                label="روش"
                rules={[{ required: true, message: 'لطفاً روش را انتخاب کنید' }]}
              >
                <Select placeholder="انتخاب روش" options={PAYMENT_METHOD_OPTIONS.map((o) => ({ ...o }))} />
              </Form.Item>
            </Col>
            {!isCheque ? (
              <Col span={12}>
                <Form.Item name="financial_account_id" label={texts.accountLabel}>
                  <AccountSelect />
                </Form.Item>
              </Col>
            ) : null}
            <Col span={12}>
              <Form.Item
                name="bank_name"
                label="بانک"
                rules={needsBank ? [{ required: true, message: 'نام بانک را وارد کنید' }] : []}
              >
                {isCheque ? (
                  <Select showSearch placeholder="انتخاب بانک" options={BANK_OPTIONS} />
                ) : (
                  <Input placeholder={needsBank ? 'نام بانک' : OPTIONAL} />
                )}
              </Form.Item>
            </Col>
            {!isCheque ? (
              <Col span={12}>
                <Form.Item name="reference_number" label="شماره مرجع / پیگیری">
                  <Input placeholder={OPTIONAL} />
                </Form.Item>
              </Col>
            ) : null}
          </Row>
        </FormSection>
        {isCheque ? (
          <FormSection tone="party" icon={<BankOutlined />} title="مشخصات چک" description={texts.chequeHint}>
            <Row gutter={12}>
              {mode === 'pay' && leaves.length > 0 ? (
                <Col span={24}>
                  <BlankLeafField leaves={leaves} onChange={chooseLeaf} />
                </Col>
              ) : null}
              <Col span={8}>
                <ChequeNumberField />
              </Col>
              <Col span={8}>
                <ChequeDueDateField />
              </Col>
              <Col span={8}>
                <SayadiField />
              </Col>
              {(
                [
                  ['serial_number', 'سریال / سری'],
                  ['branch_name', 'شعبه'],
                  ['branch_code', 'کد شعبه'],
                  ['account_number', 'شماره حساب'],
                  ['account_holder', 'صاحب حساب'],
                  ...(mode === 'pay' ? [['payee_national_id', 'کد ملی دریافت‌کننده']] : []),
                ] as [keyof WizardValues, string][]
              ).map(([name, label]) => (
                <Col span={8} key={name}>
                  <OptionalLeafField name={name} label={label} />
                </Col>
              ))}
            </Row>
          </FormSection>
        ) : null}
        {contactId ? (
          <InvoiceSettlementPicker
            kind={texts.chequeKind}
            contactId={contactId}
            amount={amount}
            value={settlement}
            onChange={setSettlement}
            moneyOpts={moneyOpts}
          />
        ) : null}
        <FormSection
          tone="desc"
          icon={<FileTextOutlined />}
          title="توضیحات"
          description="شرح این دریافت یا پرداخت — اختیاری."
        >
          <Form.Item name="description">
            <Input.TextArea aria-label="توضیحات" autoSize={{ minRows: 2, maxRows: 5 }} placeholder={OPTIONAL} />
          </Form.Item>
        </FormSection>
      </Form>
    </SubmitDialog>
  );
}

export default ContactManualPaymentWizard;
