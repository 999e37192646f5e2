// A transfer between two of the business's accounts: an account is never
// offered as its own other side.
import Button from 'antd/es/button';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Select from 'antd/es/select';
import { useEffect, useState } from 'react';
import type { FinancialAccount } from '../../services/accounts';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { todayJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { toPickerDate } from '../../formatting/pickerDates';
import { useAccountStore } from '../../stores/accountStore';
import { AmountField } from '../../widgets/money/AmountField';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { transferInput, type TransferValues } from './accountsLogic';
import { useKitApp } from '../../components/kitApp';

export function TransferModal({
  accounts,
  money,
  onClose,
}: {
  accounts: FinancialAccount[];
  money: MoneyOpts;
  onClose: () => void;
}) {
  const { message } = useKitApp();
  const [form] = Form.useForm<TransferValues>();
  const [busy, setBusy] = useState(false);
  const source = Form.useWatch('source_account_id', form);
  const destination = Form.useWatch('destination_account_id', form);

  useEffect(() => {
    form.setFieldsValue({ transfer_date: toPickerDate(todayJalali()) });
  }, [form]);

  const options = (except?: number) =>
    accounts.filter((a) => a.id !== except).map((a) => ({ value: a.id, label: a.name }));
  const submit = async () => {
    try {
      await form.validateFields();
    } catch {
      return;
    }
    const checked = transferInput(form.getFieldsValue(true) as TransferValues);
    if ('refused' in checked) {
      message.error(checked.refused);
      return;
    }
    setBusy(true);
    try {
      await useAccountStore.getState().transfer(checked.transfer);
      message.success('انتقال با موفقیت ثبت شد');
      form.resetFields();
      onClose();
    } catch (e) {
      message.error(errorText(e) || 'خطا در انتقال');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open
      width={480}
      title="انتقال بین حساب‌ها"
      onCancel={onClose}
      mask={{ closable: false }}
      footer={[
        <Button key="c" onClick={onClose}>
          انصراف
        </Button>,
        <Button key="s" type="primary" loading={busy} onClick={() => void submit()}>
          ثبت انتقال
        </Button>,
      ]}
    >
      <Form form={form} layout="vertical">
        <Form.Item
          name="source_account_id"
          label="از حساب"
          rules={[{ required: true, message: 'حساب مبدأ را انتخاب کنید' }]}
        >
          <Select
            placeholder="انتخاب حساب مبدأ"
            options={options(destination)}
            onChange={(id) =>
              id === form.getFieldValue('destination_account_id') &&
              form.setFieldValue('destination_account_id', undefined)
            }
          />
        </Form.Item>
        <Form.Item
          name="destination_account_id"
          label="به حساب"
          rules={[{ required: true, message: 'حساب مقصد را انتخاب کنید' }]}
        >
          <Select
            placeholder="انتخاب حساب مقصد"
            options={options(source)}
            onChange={(id) =>
              id === form.getFieldValue('source_account_id') && form.setFieldValue('source_account_id', undefined)
            }
          />
        </Form.Item>
        <AmountField
          name="amount"
          currencyLabel={money.currencyLabel}
          requiredText="مبلغ الزامی است"
          words={false}
          min={1}
        />
        <Form.Item name="transfer_date" label="تاریخ" rules={[{ required: true, message: 'تاریخ الزامی است' }]}>
          <JalaliDatePicker style={{ width: '100%' }} />
        </Form.Item>
        <Form.Item name="description" label="شرح">
          <Input placeholder="اختیاری" />
        </Form.Item>
      </Form>
    </Modal>
  );
}
