// Changing a cheque's status: only the statuses of its own kind are offered;
// cashing names the account the money reaches, and passing a received cheque
// on names the contact (and optionally the purchase invoice) it settles.
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Select from 'antd/es/select';
import { useEffect, useMemo, useState } from 'react';
import type { ChequeReceived } from '../../services/cheques';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { todayJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { toPickerDate } from '../../formatting/pickerDates';
import { useAccountStore } from '../../stores/accountStore';
import { useChequeStore } from '../../stores/chequeStore';
import { useContactStore } from '../../stores/contactStore';
import { useDocumentStore } from '../../stores/documentStore';
import { ContactSelect } from '../../widgets/contacts/ContactSelect';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { AccountSelect } from '../../widgets/money/AccountSelect';
import {
  buildStatusInput,
  CHEQUE_TEXTS,
  statusChangedMessage,
  statusesOf,
  statusNotePlaceholder,
  transferInvoiceOptions,
  type AnyCheque,
  type ChequeKind,
  type StatusFormValues,
} from './chequesLogic';
import { useKitApp } from '../../components/kitApp';

type Props = {
  target: { kind: ChequeKind; cheque: AnyCheque } | null;
  onClose: () => void;
  onSaved?: () => void;
  moneyOpts: MoneyOpts;
};

export function ChequeStatusDialog(props: Props) {
  if (!props.target) return null;
  return <StatusBody {...props} target={props.target} />;
}

function StatusBody({ target, onClose, onSaved, moneyOpts }: Props & { target: NonNullable<Props['target']> }) {
  const { message } = useKitApp();
  const { kind, cheque } = target;
  const [form] = Form.useForm<StatusFormValues>();
  const [busy, setBusy] = useState(false);
  const contacts = useContactStore((s) => s.contacts);
  const documents = useDocumentStore((s) => s.documents);
  const status = Form.useWatch('status', form);
  const transferContact = Form.useWatch('transferred_to_contact_id', form);
  const { currencyLabel, precision } = moneyOpts;
  const invoiceOptions = useMemo(
    () => transferInvoiceOptions(documents, transferContact, (v) => formatMoney(v, currencyLabel, precision)),
    [documents, transferContact, currencyLabel, precision],
  );

  useEffect(() => {
    const received = cheque as ChequeReceived;
    form.setFieldsValue({
      status: cheque.status,
      status_note: cheque.status_note ?? null,
      transferred_to: received.transferred_to ?? null,
      transferred_to_contact_id: received.transferred_to_contact_id ?? null,
      transferred_document_id: received.transferred_document_id ?? null,
      transferred_date: toPickerDate(received.transferred_date || todayJalali()),
    });
    useAccountStore
      .getState()
      .getDefaultAccountId()
      .then(
        (id) => {
          if (id !== null && id !== undefined) form.setFieldValue('cashed_account_id', id);
        },
        () => undefined,
      );
  }, [form, cheque]);

  const chooseTransferContact = (id: number | null | undefined) => {
    const chosen = contacts.find((c) => c.id === id);
    form.setFieldsValue({ transferred_to: chosen?.name ?? null, transferred_document_id: null });
  };

  const submit = async () => {
    let values: StatusFormValues;
    try {
      await form.validateFields();
      values = form.getFieldsValue(true) as StatusFormValues;
    } catch {
      return;
    }
    const input = buildStatusInput(values);
    const store = useChequeStore.getState();
    setBusy(true);
    try {
      const reply = await (kind === 'issued'
        ? store.updateIssuedStatus(cheque.id, input)
        : store.updateReceivedStatus(cheque.id, input));
      message.success(statusChangedMessage(input, reply));
      onSaved?.();
      onClose();
    } catch (error) {
      message.error(errorText(error) || CHEQUE_TEXTS.statusFailed);
    } finally {
      setBusy(false);
    }
  };

  const transferring = kind === 'received' && status === 'transferred';
  return (
    <Modal
      open
      title="تغییر وضعیت چک"
      okText="ثبت"
      cancelText="انصراف"
      confirmLoading={busy}
      onOk={() => void submit()}
      onCancel={busy ? undefined : onClose}
      mask={{ closable: false }}
    >
      <Form form={form} layout="vertical" className="cheque-status-form">
        <Form.Item name="status" label="وضعیت جدید" rules={[{ required: true, message: 'وضعیت را انتخاب کنید' }]}>
          <Select options={statusesOf(kind).map((s) => ({ value: s.value, label: s.label }))} />
        </Form.Item>
        {transferring ? (
          <>
            <Form.Item
              name="transferred_to_contact_id"
              label="واگذار به (مخاطب)"
              rules={[{ required: true, message: 'مخاطب گیرنده واگذاری را انتخاب کنید' }]}
            >
              <ContactSelect contacts={contacts} allowClear onChange={chooseTransferContact} />
            </Form.Item>
            <Form.Item
              name="transferred_document_id"
              label="فاکتور خرید مرتبط (اختیاری)"
              tooltip="در صورت انتخاب، مبلغ چک روی این فاکتور خرید اعمال و بدهی آن تسویه می‌شود؛ در غیر این صورت فقط بدهی کلی شما به این مخاطب کاهش می‌یابد."
            >
              <Select
                showSearch={{ optionFilterProp: 'label' }}
                allowClear
                placeholder="اختیاری"
                disabled={!transferContact}
                options={invoiceOptions}
              />
            </Form.Item>
            <Form.Item name="transferred_date" label="تاریخ واگذاری">
              <JalaliDatePicker style={{ width: '100%' }} />
            </Form.Item>
            <Form.Item name="status_note" label="توضیحات تکمیلی">
              <Input.TextArea rows={2} placeholder="یادداشت اختیاری..." />
            </Form.Item>
          </>
        ) : null}
        {!transferring && status !== 'cashed' ? (
          <Form.Item name="status_note" label="توضیحات">
            <Input.TextArea rows={2} placeholder={statusNotePlaceholder(status)} />
          </Form.Item>
        ) : null}
        {status === 'cashed' ? (
          <>
            <Form.Item name="cashed_date" label="تاریخ نقد شدن">
              <JalaliDatePicker style={{ width: '100%' }} />
            </Form.Item>
            <Form.Item name="cashed_bank" label="بانک نقدکننده">
              <Input />
            </Form.Item>
            <Form.Item name="cashed_reference" label="شماره پیگیری">
              <Input />
            </Form.Item>
            <Form.Item
              name="cashed_account_id"
              label="واریز به حساب"
              rules={[{ required: true, message: 'حساب را انتخاب کنید' }]}
            >
              <AccountSelect autoSelectDefault required />
            </Form.Item>
          </>
        ) : null}
      </Form>
    </Modal>
  );
}

export default ChequeStatusDialog;
