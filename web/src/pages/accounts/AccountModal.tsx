// Creating and editing one money account: its kind and name, the opening
// balance, the bank details of a bank account, its colour and default mark.
import DigitInput from '../../components/DigitInput';
import Button from 'antd/es/button';
import Col from 'antd/es/col';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Modal from 'antd/es/modal';
import Row from 'antd/es/row';
import Switch from 'antd/es/switch';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useEffect, useState } from 'react';
import type { FinancialAccount } from '../../services/accounts';
import { ChoiceGroup } from '../../components/ChoiceGroup';
import { WideSection as FormSection } from '../../widgets/money/WideSection';
import { errorText } from '../../formatting/errorText';
import { useAccountStore } from '../../stores/accountStore';
import { AmountField, thousands, unthousands } from '../../widgets/money/AmountField';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { REQUIRED_WARNING } from '../../widgets/money/paymentWizardLogic';
import { accountFormValues, accountInput, type AccountValues } from './accountsLogic';
import { useKitApp } from '../../components/kitApp';

export function AccountModal({
  account,
  money,
  onClose,
}: {
  account: FinancialAccount | null;
  money: MoneyOpts;
  onClose: () => void;
}) {
  const { message } = useKitApp();
  const [form] = Form.useForm<AccountValues>();
  const [busy, setBusy] = useState(false);
  const type = Form.useWatch('account_type', form) ?? 'bank';
  const editing = account !== null;

  useEffect(() => {
    form.setFieldsValue(accountFormValues(account));
  }, [form, account]);

  const save = async () => {
    try {
      await form.validateFields(editing ? undefined : ['name', 'account_type']);
    } catch {
      if (!editing) message.warning(REQUIRED_WARNING);
      return;
    }
    const input = accountInput(form.getFieldsValue(true) as AccountValues, editing);
    setBusy(true);
    try {
      if (account) {
        await useAccountStore.getState().updateAccount(account.id, input);
        message.success('حساب به‌روزرسانی شد');
      } else {
        await useAccountStore.getState().addAccount(input);
        message.success('حساب جدید ایجاد شد');
      }
      onClose();
    } catch (e) {
      message.error(errorText(e) || (editing ? 'خطا در ذخیره حساب' : 'خطا در ایجاد حساب'));
    } finally {
      setBusy(false);
    }
  };

  const optional = 'اختیاری';
  return (
    <Modal
      open
      width={800}
      title={editing ? 'ویرایش حساب' : 'ایجاد حساب جدید'}
      onCancel={onClose}
      mask={{ closable: false }}
      footer={[
        <Button key="c" onClick={onClose}>
          انصراف
        </Button>,
        <Button key="s" type="primary" loading={busy} onClick={() => void save()}>
          {editing ? 'ذخیره' : 'ایجاد حساب'}
        </Button>,
      ]}
    >
      <Form form={form} layout="vertical">
        <FormSection
          tone="main"
          title="نوع و نام"
          description={
            editing
              ? 'نوع حساب، نام نمایشی و موجودی اولیه.'
              : 'نوع حساب، نام نمایشی و موجودی اولیه (اختیاری) را مشخص کنید.'
          }
        >
          <Form.Item name="account_type" label="نوع حساب" rules={[{ required: true }]}>
            <TypeChoice />
          </Form.Item>
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item name="name" label="نام حساب" rules={[{ required: true, message: 'نام حساب الزامی است' }]}>
                <Input placeholder={type === 'cash' ? 'مثلاً صندوق فروشگاه' : 'مثلاً بانک ملت'} />
              </Form.Item>
            </Col>
            <Col span={12}>
              {editing ? (
                <Form.Item
                  name="initial_balance"
                  label={<Tooltip title="تغییر این مقدار باعث تعدیل موجودی حساب می‌شود">موجودی اولیه</Tooltip>}
                >
                  <NumberInput<number> style={{ width: '100%' }} formatter={thousands} parser={unthousands} />
                </Form.Item>
              ) : (
                <AmountField
                  name="initial_balance"
                  label="موجودی اولیه"
                  currencyLabel={money.currencyLabel}
                  min={0}
                  placeholder="۰"
                />
              )}
            </Col>
          </Row>
        </FormSection>
        <FormSection tone="party" title="اطلاعات بانکی" description="اختیاری — برای گزارش‌گیری و شناسایی حساب.">
          {type === 'bank' ? (
            <Row gutter={12}>
              {(
                [
                  ['bank_name', 'نام بانک'],
                  ['branch_name', 'نام شعبه'],
                  ['holder_name', 'نام دارنده حساب'],
                  ['account_number', 'شماره حساب'],
                ] as const
              ).map(([n, l]) => (
                <Col span={12} key={n}>
                  <Form.Item name={n} label={l}>
                    {n === 'account_number' ? <DigitInput placeholder={optional} /> : <Input placeholder={optional} />}
                  </Form.Item>
                </Col>
              ))}
              <Col span={24}>
                <Form.Item name="card_number" label="شماره کارت">
                  <DigitInput placeholder={optional} />
                </Form.Item>
              </Col>
              <Col span={24}>
                <Form.Item name="iban" label="شماره شبا">
                  <DigitInput placeholder="IR..." />
                </Form.Item>
              </Col>
            </Row>
          ) : (
            <Typography.Text type="secondary">برای حساب صندوق / نقد، اطلاعات بانکی لازم نیست.</Typography.Text>
          )}
        </FormSection>
        <FormSection tone="desc" title="تنظیمات" description="رنگ نمایش، حساب پیش‌فرض و یادداشت.">
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item name="color" label="رنگ نمایش">
                <Input type="color" />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item name="is_default" label="حساب پیش‌فرض" valuePropName="checked">
                <Switch />
              </Form.Item>
            </Col>
            <Col span={24}>
              <Form.Item name="notes" label="یادداشت">
                <Input.TextArea autoSize={{ minRows: 1, maxRows: 4 }} placeholder={optional} />
              </Form.Item>
            </Col>
          </Row>
        </FormSection>
      </Form>
    </Modal>
  );
}

function TypeChoice({ value, onChange }: { value?: string; onChange?: (v: string) => void }) {
  return (
    <ChoiceGroup<string>
      label="نوع حساب"
      value={value ?? 'bank'}
      onChange={(v) => onChange?.(v)}
      options={[
        { value: 'bank', label: 'حساب بانکی' },
        { value: 'cash', label: 'صندوق / نقد' },
      ]}
    />
  );
}
