// The payments of one saved document: the table, deleting a payment (a cheque
// payment asks twice, since its cheque stays on the cheques page), and the
// entry of a new one. A cheque is booked as a received or issued cheque,
// which records the document's payment with it.
import DigitInput from '../../components/DigitInput';
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Popconfirm from '../../components/Popconfirm';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import { useCallback, useEffect, useState } from 'react';
import { Link } from 'react-router';
import type { DocumentDetail, DocumentPayment } from '../../services/documents';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { toIsoDate, toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { paymentMethodLabel, paymentStatusColor, paymentStatusLabel } from '../../formatting/labels';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { jalaliPickerValue, type PickerValue } from '../../formatting/pickerDates';
import { addChequeIssued, addChequeReceived } from '../../services/cheques';
import { useAccountStore } from '../../stores/accountStore';
import { useDocumentStore } from '../../stores/documentStore';
import { AccountSelect } from '../../widgets/money/AccountSelect';
import { BANK_OPTIONS } from '../../widgets/cheques/banks';
import { remainingOf } from './documentsLogic';
import {
  checkPaymentEntry,
  chequeForPayment,
  documentPaymentInput,
  PAYMENT_TEXTS,
  paymentSavedMessage,
  type PaymentEntryValues,
} from './installmentLogic';
import { PAYMENT_METHOD_CHOICES } from './documentsLogic';
import { thousands } from './moneyInput';
import { useKitApp } from '../../components/kitApp';

export type MoneySectionProps = {
  documentId: number;
  detail: DocumentDetail;
  onDetailChange: () => Promise<unknown> | void;
};

type Fields = Omit<PaymentEntryValues, 'payment_date' | 'cheque_issue_date' | 'cheque_due_date'> & {
  payment_date?: PickerValue | null;
  cheque_issue_date?: PickerValue | null;
  cheque_due_date?: PickerValue | null;
};

export const sectionMoney = (d: Pick<DocumentDetail, 'currency_label' | 'currency_precision'>) => {
  const label = d.currency_label || 'تومان';
  const precision = Number(d.currency_precision) === 2 ? 2 : 0;
  return { label, precision, money: (n: number) => formatMoney(n, label, precision) };
};

export function DocumentPaymentsSection({ documentId, detail, onDetailChange }: MoneySectionProps) {
  const { message, modal } = useKitApp();
  const [form] = Form.useForm<Fields>();
  const [busy, setBusy] = useState(false);
  const method = Form.useWatch('method', form) ?? 'cash';
  const deleteDocumentPayment = useDocumentStore((s) => s.deleteDocumentPayment);
  const addDocumentPayment = useDocumentStore((s) => s.addDocumentPayment);
  const { label, precision, money } = sectionMoney(detail);
  const remainder = remainingOf(detail);
  const hasContact = !!detail.contact_id;

  const putDefaultAccount = useCallback(
    () =>
      useAccountStore
        .getState()
        .getDefaultAccountId()
        .then(
          (id) => form.setFieldValue('account_id', id ?? null),
          () => undefined,
        ),
    [form],
  );
  useEffect(() => {
    void putDefaultAccount();
  }, [putDefaultAccount]);

  if (detail.invoice_kind === 'proforma') return <Alert type="info" showIcon title={PAYMENT_TEXTS.proformaNotice} />;

  async function remove(p: DocumentPayment) {
    if (p.payment_method === 'cheque') {
      const sure = await modal.confirm({
        title: PAYMENT_TEXTS.chequeDeleteTitle,
        content: PAYMENT_TEXTS.chequeDeleteBody,
        okText: 'بله',
        cancelText: 'خیر',
      });
      if (!sure) return;
    }
    try {
      await deleteDocumentPayment(p.id);
      message.success(p.payment_method === 'cheque' ? PAYMENT_TEXTS.deletedCheque : PAYMENT_TEXTS.deleted);
    } catch (error) {
      message.error(errorText(error) || PAYMENT_TEXTS.deleteFailed);
      return;
    }
    await onDetailChange();
  }

  async function submit() {
    let v: Fields;
    try {
      v = await form.validateFields();
    } catch {
      return;
    }
    const checked = checkPaymentEntry(v.amount, remainder, hasContact);
    if (checked.kind === 'refuse') {
      message.error(checked.message);
      return;
    }
    if (checked.excess > 0) {
      const yes = await modal.confirm({
        title: PAYMENT_TEXTS.excessTitle,
        className: 'payment-excess-confirm',
        content: (
          <div>
            <div>مانده این فاکتور: {money(remainder)}</div>
            <div>مبلغ ورودی: {money(checked.amount)}</div>
            <div>
              مازاد {money(checked.excess)} ابتدا صرف تسویه سایر بدهی‌های این طرف حساب (قدیمی‌ترین اول) می‌شود و
              باقیمانده به‌عنوان بستانکاری در کارت او ثبت می‌شود.
            </div>
            <div>ادامه می‌دهید؟</div>
          </div>
        ),
        okText: 'بله، ثبت شود',
        cancelText: 'انصراف',
      });
      if (!yes) return;
    }
    const values: PaymentEntryValues = {
      ...v,
      amount: checked.amount,
      payment_date: toIsoDate(v.payment_date),
      cheque_issue_date: v.cheque_issue_date ? toIsoDate(v.cheque_issue_date) : null,
      cheque_due_date: v.cheque_due_date ? toIsoDate(v.cheque_due_date) : null,
    };
    const cheque = values.method === 'cheque';
    setBusy(true);
    try {
      if (cheque) {
        const c = chequeForPayment(detail, values);
        if (c.kind === 'received') await addChequeReceived(c.cheque);
        else await addChequeIssued(c.cheque);
      } else await addDocumentPayment(documentId, documentPaymentInput(values));
      message.success(paymentSavedMessage(cheque, checked.excess, money));
    } catch (error) {
      message.error(errorText(error) || PAYMENT_TEXTS.saveFailed);
      return;
    } finally {
      setBusy(false);
    }
    const date = form.getFieldValue('payment_date');
    form.resetFields();
    form.setFieldsValue({ payment_date: date, method: 'cash' });
    void putDefaultAccount();
    await onDetailChange();
  }

  return (
    <div className="document-payments-section">
      <Space wrap size="large" style={{ marginBottom: 8 }}>
        <span>قابل پرداخت: {money(detail.payable_amount)}</span>
        <span>پرداخت‌شده: {money(detail.paid_amount)}</span>
        <span>مانده: {money(remainder)}</span>
        <Tag color={paymentStatusColor(detail.payment_status)}>{paymentStatusLabel(detail.payment_status)}</Tag>
      </Space>
      <Table<DocumentPayment>
        className="document-payments"
        rowKey="id"
        size="small"
        pagination={false}
        dataSource={detail.payments}
        locale={{ emptyText: PAYMENT_TEXTS.empty }}
        columns={[
          { title: 'تاریخ', key: 'date', render: (_, p) => toJalali(p.payment_date) },
          { title: `مبلغ (${label})`, key: 'amount', render: (_, p) => formatNumber(p.payment_amount, precision) },
          { title: 'روش', key: 'method', render: (_, p) => paymentMethodLabel(p.payment_method) },
          { title: 'حساب', key: 'account', render: (_, p) => p.account_name || '—' },
          { title: 'شرح', key: 'description', render: (_, p) => p.description || '—' },
          {
            title: '',
            key: 'actions',
            render: (_, p) => (
              <Space>
                {p.payment_method === 'cheque' && (
                  <Link to="/cheques" state={{ filterDocumentId: documentId }}>
                    چک
                  </Link>
                )}
                <Popconfirm
                  title={
                    p.payment_method === 'cheque' ? PAYMENT_TEXTS.confirmDeleteCheque : PAYMENT_TEXTS.confirmDelete
                  }
                  okText="بله"
                  cancelText="خیر"
                  onConfirm={() => remove(p)}
                >
                  <Button size="small" danger type="text">
                    حذف
                  </Button>
                </Popconfirm>
              </Space>
            ),
          },
        ]}
      />
      {remainder <= 0 ? (
        <Alert style={{ marginTop: 12 }} type="success" showIcon title={PAYMENT_TEXTS.settled} />
      ) : (
        <Form
          form={form}
          layout="vertical"
          className="payment-entry"
          style={{ marginTop: 12 }}
          initialValues={{ payment_date: jalaliPickerValue(new Date()), method: 'cash' }}
        >
          <Space wrap align="start">
            <Form.Item
              name="payment_date"
              label="تاریخ"
              rules={[{ required: true, message: PAYMENT_TEXTS.dateRequired }]}
            >
              <JalaliDatePicker style={{ width: 140 }} />
            </Form.Item>
            <Form.Item
              name="amount"
              label="مبلغ"
              help={hasContact ? PAYMENT_TEXTS.excessHelp : undefined}
              rules={[
                { required: true, message: PAYMENT_TEXTS.amountRequired },
                ...(hasContact
                  ? []
                  : [
                      {
                        type: 'number' as const,
                        max: remainder,
                        message: `مبلغ بیشتر از مانده (${money(remainder)}) است`,
                      },
                    ]),
              ]}
            >
              <NumberInput min={1} style={{ width: 180 }} {...thousands} />
            </Form.Item>
            <Form.Item name="method" label="روش">
              <Select style={{ width: 140 }} options={PAYMENT_METHOD_CHOICES.map((c) => ({ ...c }))} />
            </Form.Item>
            {method !== 'cheque' && (
              <Form.Item name="account_id" label="حساب">
                <AccountSelect style={{ width: 200 }} allowClear />
              </Form.Item>
            )}
            <Form.Item name="description" label="شرح">
              <Input placeholder="اختیاری" style={{ width: 200 }} />
            </Form.Item>
          </Space>
          {(method === 'card' || method === 'transfer') && (
            <Space wrap align="start">
              <Form.Item name="bank_name" label="بانک">
                <Input style={{ width: 180 }} />
              </Form.Item>
              <Form.Item name="reference_number" label="شماره پیگیری">
                <Input style={{ width: 180 }} />
              </Form.Item>
            </Space>
          )}
          {method === 'cheque' && (
            <Space wrap align="start" className="payment-cheque-fields">
              <Form.Item
                name="cheque_number"
                label="شماره چک"
                rules={[{ required: true, message: PAYMENT_TEXTS.chequeNumberRequired }]}
              >
                <DigitInput style={{ width: 150 }} />
              </Form.Item>
              <Form.Item
                name="cheque_bank"
                label="بانک"
                rules={[{ required: true, message: PAYMENT_TEXTS.bankRequired }]}
              >
                <Select showSearch={{ optionFilterProp: 'label' }} style={{ width: 200 }} options={BANK_OPTIONS} />
              </Form.Item>
              <Form.Item
                name="cheque_issue_date"
                label="تاریخ صدور"
                rules={[{ required: true, message: PAYMENT_TEXTS.issueDateRequired }]}
              >
                <JalaliDatePicker style={{ width: 140 }} />
              </Form.Item>
              <Form.Item
                name="cheque_due_date"
                label="سررسید"
                rules={[{ required: true, message: PAYMENT_TEXTS.dueDateRequired }]}
              >
                <JalaliDatePicker style={{ width: 140 }} />
              </Form.Item>
              <Form.Item name="cheque_branch" label="شعبه">
                <Input style={{ width: 140 }} />
              </Form.Item>
              <Form.Item name="cheque_account_number" label="شماره حساب">
                <DigitInput style={{ width: 160 }} />
              </Form.Item>
              <Form.Item name="cheque_account_holder" label="صاحب حساب">
                <Input style={{ width: 160 }} />
              </Form.Item>
            </Space>
          )}
          <Button type="primary" loading={busy} onClick={() => void submit()}>
            ثبت پرداخت
          </Button>
        </Form>
      )}
    </div>
  );
}
