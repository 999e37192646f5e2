// The form of one issued or received cheque, new or edited, with its party and
// its settlement against the party's invoices. An existing cheque's booking
// state decides whether the settlement may change, may be applied now, or may
// be tied to a payment recorded earlier.
import Alert from 'antd/es/alert';
import DigitInput from '../../components/DigitInput';
import Col from 'antd/es/col';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import { SubmitDialog } from '../../components/SubmitDialog';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import { useEffect, useMemo, useState } from 'react';
import * as api from '../../services/cheques';
import type { LinkableManualPayment, SettlementAllocation } from '../../services/cheques';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { todayJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { toPickerDate } from '../../formatting/pickerDates';
import { useChequeStore } from '../../stores/chequeStore';
import { useContactStore } from '../../stores/contactStore';
import { ContactSelect } from '../../widgets/contacts/ContactSelect';
import { contactPhone } from '../../widgets/contacts/contactSearch';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { WideSection as FormSection } from '../../widgets/money/WideSection';
import { AmountField } from '../../widgets/money/AmountField';
import { BANK_OPTIONS } from '../../widgets/cheques/banks';
import {
  buildChequeRecord,
  CHEQUE_TEXTS,
  chequeFormFlags,
  FORM_TEXTS,
  formValuesOf,
  settlementNotice,
  settlementPart,
  type AnyCheque,
  type ChequeFormValues,
  type ChequeKind,
  type LinkChoice,
  type SettlementState,
} from './chequesLogic';
import { SettlementLinkChoice } from './SettlementLinkChoice';
import { InvoiceSettlementPicker } from '../../widgets/money/InvoiceSettlementPicker';
import { EMPTY_SETTLEMENT, settlementExceedsAmount, type SettlementValue } from '../../widgets/money/settlement';
import {
  BlankLeafField,
  ChequeDueDateField,
  ChequeNumberField,
  leafDetails,
  OptionalLeafField,
  SayadiField,
  useBlankLeaves,
} from '../../widgets/cheques/ChequeLeafFields';
import { useKitApp } from '../../components/kitApp';

type Props = {
  open: boolean;
  kind: ChequeKind;
  cheque: AnyCheque | null;
  onClose: () => void;
  onSaved?: () => void;
  moneyOpts: MoneyOpts;
};

const OPTIONAL = 'اختیاری';
const SETTLEMENT_STATES: readonly string[] = ['booked', 'unbooked', 'legacy_invoice', 'voided'];

export function ChequeForm(props: Props) {
  // Rebuilt on each opening, so every opening starts from a clean form.
  if (!props.open) return null;
  return <ChequeFormBody {...props} />;
}

function ChequeFormBody({ kind, cheque, onClose, onSaved, moneyOpts }: Props) {
  const { message } = useKitApp();
  const [form] = Form.useForm<ChequeFormValues>();
  const texts = FORM_TEXTS[kind];
  const contacts = useContactStore((s) => s.contacts);
  const [settlement, setSettlement] = useState<SettlementValue>(EMPTY_SETTLEMENT);
  const [state, setState] = useState<SettlementState | null>(null);
  const [current, setCurrent] = useState<SettlementAllocation[]>([]);
  const [link, setLink] = useState<LinkChoice>('keep');
  const [linkable, setLinkable] = useState<LinkableManualPayment[]>([]);
  const [linkPaymentId, setLinkPaymentId] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const amount = Form.useWatch('amount', form);
  const bank = Form.useWatch('bank_name', form);
  const contactId = Form.useWatch('contact_id', form);
  // An issued cheque offers the blank leaves of the chosen bank's cheque books.
  const leaves = useBlankLeaves(kind === 'issued', bank);

  useEffect(() => {
    if (cheque) {
      const v = formValuesOf(kind, cheque);
      form.setFieldsValue({ ...v, issue_date: toPickerDate(v.issue_date), due_date: toPickerDate(v.due_date) });
    } else {
      form.resetFields();
      form.setFieldsValue({ issue_date: toPickerDate(todayJalali()) });
    }
  }, [form, kind, cheque]);

  // The booking of an existing cheque; a reply after the dialog closed is dropped.
  useEffect(() => {
    if (!cheque?.id) return;
    let live = true;
    api.getChequeSettlement(kind, cheque.id).then(
      (reply) => {
        if (!live || !reply) return;
        const found = SETTLEMENT_STATES.includes(reply.state) ? (reply.state as SettlementState) : null;
        setState(found);
        const allocations = Array.isArray(reply.allocations) ? reply.allocations : [];
        setCurrent(allocations);
        setSettlement({
          mode: 'manual',
          allocations: Object.fromEntries(allocations.map((a) => [String(a.document_id), a.amount])),
        });
        if (found === 'unbooked' || found === 'legacy_invoice') {
          setSettlement(EMPTY_SETTLEMENT);
          api.getLinkableManualPayments(kind, cheque.id).then(
            (list) => live && setLinkable(Array.isArray(list) ? list : []),
            () => undefined,
          );
        }
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [kind, cheque]);

  const flags = chequeFormFlags(kind, cheque, state, link, leaves.length);
  const notice = cheque?.id ? settlementNotice(state, flags.settlementEditable) : null;
  const money = (v: unknown) => formatMoney(v, moneyOpts.currencyLabel, moneyOpts.precision);
  const contact = useMemo(() => contacts.find((c) => c.id === contactId) ?? null, [contacts, contactId]);

  const chooseContact = (id: number | undefined | null) => {
    setSettlement(EMPTY_SETTLEMENT);
    const chosen = contacts.find((c) => c.id === id);
    if (!chosen) return;
    form.setFieldsValue({
      party_name: chosen.name,
      party_phone: contactPhone(chosen) || null,
      payee_national_id: chosen.national_id ?? null,
    });
  };

  const chooseLeaf = (id: number | undefined) => {
    const leaf = leaves.find((l) => l.id === id);
    if (!leaf) {
      form.setFieldsValue({ unused_cheque_id: null });
      return;
    }
    form.setFieldsValue({ ...leafDetails(leaf), bank_name: leaf.bank_name, sayadi_number: leaf.sayadi_number ?? null });
  };

  const submit = async () => {
    try {
      await form.validateFields();
    } catch {
      message.warning(CHEQUE_TEXTS.requiredWarning);
      return;
    }
    const values = form.getFieldsValue(true) as ChequeFormValues;
    if (flags.pickerShown && settlementExceedsAmount(settlement, values.amount)) {
      message.warning(CHEQUE_TEXTS.exceedsWarning);
      return;
    }
    const notBooked = state === 'unbooked' || state === 'legacy_invoice';
    if (notBooked && link === 'link' && !linkPaymentId) {
      message.warning(CHEQUE_TEXTS.linkMissing);
      return;
    }
    const record = buildChequeRecord(
      kind,
      values,
      contact,
      settlementPart(flags, state, link, settlement, linkPaymentId),
    );
    const store = useChequeStore.getState();
    setBusy(true);
    try {
      if (cheque?.id) {
        await (kind === 'issued' ? store.updateIssued(cheque.id, record) : store.updateReceived(cheque.id, record));
        message.success(texts.updated);
      } else {
        await (kind === 'issued' ? store.addIssued(record) : store.addReceived(record));
        message.success(texts.created);
      }
      onSaved?.();
      onClose();
    } catch (error) {
      message.error(errorText(error) || CHEQUE_TEXTS.saveFailed);
    } finally {
      setBusy(false);
    }
  };

  const optional = (name: keyof ChequeFormValues, label: string) => (
    <Col span={8} key={name}>
      <OptionalLeafField name={name} label={label} />
    </Col>
  );

  return (
    <SubmitDialog
      width={800}
      title={cheque?.id ? texts.titleEdit : texts.titleNew}
      busy={busy}
      submitText={cheque?.id ? 'ذخیره تغییرات' : 'ثبت چک'}
      onSubmit={submit}
      onClose={onClose}
    >
      <Form form={form} layout="vertical" requiredMark className="cheque-form">
        <FormSection tone="main" title="مبلغ و تاریخ" description="مبلغ چک و تاریخ صدور و سررسید را وارد کنید.">
          <Row gutter={12}>
            <Col span={8}>
              <AmountField
                name="amount"
                currencyLabel={moneyOpts.currencyLabel}
                requiredText="مبلغ الزامی است"
                min={1}
                controls={false}
              />
            </Col>
            <Col span={8}>
              <Form.Item
                name="issue_date"
                label="تاریخ صدور"
                rules={[{ required: true, message: 'تاریخ صدور الزامی است' }]}
              >
                <JalaliDatePicker style={{ width: '100%' }} />
              </Form.Item>
            </Col>
            <Col span={8}>
              <ChequeDueDateField />
            </Col>
          </Row>
        </FormSection>
        <FormSection
          tone="pay"
          title="مشخصات برگ چک"
          description={
            flags.leavesOffered
              ? 'با انتخاب برگه از دسته چک، اطلاعات خودکار پر می‌شود.'
              : 'بانک و شماره چک الزامیاند؛ بقیه اختیاری.'
          }
        >
          <Row gutter={12}>
            <Col span={flags.leavesOffered ? 8 : 12}>
              <Form.Item name="bank_name" label="بانک" rules={[{ required: true, message: 'بانک الزامی است' }]}>
                <Select showSearch placeholder="انتخاب بانک" options={BANK_OPTIONS} />
              </Form.Item>
            </Col>
            {flags.leavesOffered ? (
              <Col span={16}>
                <BlankLeafField leaves={leaves} onChange={chooseLeaf} />
              </Col>
            ) : null}
            <Col span={flags.leavesOffered ? 8 : 12}>
              <ChequeNumberField />
            </Col>
            {optional('serial_number', 'سریال / سری')}
            <Col span={8}>
              <SayadiField tooltip="شماره ۱۶ رقمی درج‌شده روی برگ چک" />
            </Col>
            {optional('branch_name', 'شعبه')}
            {optional('branch_code', 'کد شعبه')}
            {optional('account_number', 'شماره حساب')}
            {optional('account_holder', 'صاحب حساب')}
          </Row>
        </FormSection>
        <FormSection tone="party" title={texts.partyTitle} description={texts.partyHint}>
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item name="contact_id" label={texts.contactLabel}>
                <ContactSelect
                  contacts={contacts}
                  allowClear
                  placeholder="انتخاب از لیست مخاطبین (نام، تلفن، کد ملی)"
                  onChange={chooseContact}
                />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item
                name="party_name"
                label={texts.nameLabel}
                rules={[{ required: true, message: 'نام الزامی است' }]}
              >
                <Input />
              </Form.Item>
            </Col>
            {kind === 'issued' ? (
              <Col span={12}>
                <Form.Item
                  name="payee_national_id"
                  label="کد ملی دریافت‌کننده"
                  rules={[{ required: true, message: 'کد ملی الزامی است' }]}
                >
                  <DigitInput />
                </Form.Item>
              </Col>
            ) : null}
            <Col span={12}>
              <Form.Item name="party_phone" label="تلفن">
                <DigitInput placeholder={OPTIONAL} dir="ltr" />
              </Form.Item>
            </Col>
          </Row>
        </FormSection>
        {notice ? (
          <Alert
            style={{ marginBottom: 12 }}
            type={notice.type}
            showIcon
            title={notice.text}
            description={
              notice.type === 'warning' ? (
                <SettlementLinkChoice
                  link={link}
                  onLink={setLink}
                  applyAllowed={flags.settlementEditable || state === 'unbooked'}
                  linkable={linkable}
                  paymentId={linkPaymentId}
                  onPayment={setLinkPaymentId}
                  money={money}
                />
              ) : undefined
            }
          />
        ) : null}
        {flags.pickerShown ? (
          <InvoiceSettlementPicker
            kind={kind}
            contactId={contactId}
            amount={amount}
            value={settlement}
            onChange={setSettlement}
            currentAllocations={state === 'booked' ? current : undefined}
            moneyOpts={moneyOpts}
          />
        ) : null}
        <FormSection tone="desc" title="توضیحات" description="شرح تکمیلی — اختیاری.">
          <Form.Item name="description" label="بابت / توضیحات">
            <Input.TextArea autoSize={{ minRows: 1, maxRows: 4 }} placeholder={texts.descriptionPlaceholder} />
          </Form.Item>
        </FormSection>
      </Form>
    </SubmitDialog>
  );
}

export default ChequeForm;
