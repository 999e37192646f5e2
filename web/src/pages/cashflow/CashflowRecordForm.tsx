// The form of one expense or income: amount, date, category and account, the
// description with suggestions, and the method and status. A new record opens
// with the next number, today, cash, settled, the first category and the
// default account; an edit keeps the account and what the form does not show.
import {
  CarOutlined,
  DollarOutlined,
  HomeOutlined,
  InboxOutlined,
  PlusOutlined,
  ShoppingCartOutlined,
  ShoppingOutlined,
  TagOutlined,
  TeamOutlined,
  ThunderboltOutlined,
  ToolOutlined,
} from '../../components/icons';
import Button from 'antd/es/button';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Select from 'antd/es/select';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { ChoiceGroup } from '../../components/ChoiceGroup';
import { EditDialog } from '../../components/EditDialog';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { LtrRun } from '../../components/MixedText';
import { todayJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { formatMoney } from '../../formatting/numberFormat';
import { toPickerDate } from '../../formatting/pickerDates';
import { useAccountStore } from '../../stores/accountStore';
import { useCashflowStore } from '../../stores/cashflowStore';
import { AccountSelect } from '../../widgets/money/AccountSelect';
import { AmountField } from '../../widgets/money/AmountField';
import { WideSection as FormSection } from '../../widgets/money/WideSection';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import {
  categoryIcon,
  descriptionSuggestions,
  formFromRecord,
  kindWord,
  newForm,
  recordPayload,
  REQUIRED_TEXT,
  type CashflowFormValues,
  type CashflowKind,
  type CashflowRecord,
  type CategoryIcon,
} from './cashflowLogic';
import { useKitApp } from '../../components/kitApp';

const ICONS: Record<CategoryIcon, ReactNode> = {
  car: <CarOutlined />,
  shopping: <ShoppingCartOutlined />,
  tool: <ToolOutlined />,
  office: <InboxOutlined />,
  team: <TeamOutlined />,
  home: <HomeOutlined />,
  thunder: <ThunderboltOutlined />,
  bag: <ShoppingOutlined />,
  money: <DollarOutlined />,
  tag: <TagOutlined />,
};

const METHODS = [
  { value: 'cash', label: 'نقد' },
  { value: 'card', label: 'کارت' },
  { value: 'transfer', label: 'انتقال بانکی' },
  { value: 'cheque', label: 'چک' },
  { value: 'other', label: 'سایر' },
];
const STATUSES: Record<CashflowKind, { value: string; label: string }[]> = {
  expense: [
    { value: 'paid', label: 'پرداخت شده' },
    { value: 'pending', label: 'در انتظار' },
    { value: 'cancelled', label: 'لغو شده' },
  ],
  income: [
    { value: 'received', label: 'دریافت شده' },
    { value: 'pending', label: 'در انتظار' },
    { value: 'cancelled', label: 'لغو شده' },
  ],
};
const HINTS: Record<CashflowKind, string> = {
  expense: 'این فرم برای هزینه‌های عمومی است و روی حساب طرف حساب‌ها اثری ندارد. برای تسویه با یک طرف حساب،',
  income: 'این فرم برای درآمدهای عمومی است و روی حساب طرف حساب‌ها اثری ندارد. برای تسویه با یک طرف حساب،',
};

type Props = {
  open: boolean;
  kind: CashflowKind;
  recordId: number | null;
  onClose: () => void;
  onSuccess: () => void;
};

function heldRecord(kind: CashflowKind, id: number | null): CashflowRecord | null {
  if (id === null) return null;
  const store = useCashflowStore.getState();
  return ((kind === 'expense' ? store.getExpenseById(id) : store.getIncomeById(id)) as CashflowRecord) ?? null;
}

export function CashflowRecordForm({ open, kind, recordId, onClose, onSuccess }: Props) {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const money = useMoneyOpts();
  const [form] = Form.useForm<CashflowFormValues>();
  const [saving, setSaving] = useState(false);
  const [categoryOpen, setCategoryOpen] = useState(false);
  const [categoryName, setCategoryName] = useState('');
  const records = useCashflowStore((s) => (kind === 'expense' ? s.expenses : s.incomes)) as CashflowRecord[];
  const categories = useCashflowStore((s) => (kind === 'expense' ? s.expenseCategories : s.incomeCategories));
  const accounts = useAccountStore((s) => s.accounts);
  const word = kindWord(kind);
  const editing = recordId !== null;
  const number = Form.useWatch('number', form);
  const chosenCategory = Form.useWatch('category_id', form);
  const chosenAccount = Form.useWatch('financial_account_id', form);
  const method = Form.useWatch('payment_method', form);
  const status = Form.useWatch('payment_status', form);
  const suggestions = useMemo(() => descriptionSuggestions(records, kind, categories), [records, kind, categories]);

  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    useAccountStore
      .getState()
      .fetchAccounts()
      .catch(() => undefined);
    const held = heldRecord(kind, recordId);
    if (held) {
      form.setFieldsValue(formFromRecord(held, kind));
      return undefined;
    }
    form.resetFields();
    void (async () => {
      const store = useCashflowStore.getState();
      let next = '';
      try {
        next = kind === 'expense' ? await store.generateExpenseNumber() : await store.generateIncomeNumber();
      } catch (e) {
        message.error(errorText(e) || 'خطا');
      }
      const defaultId = await useAccountStore
        .getState()
        .getDefaultAccountId()
        .catch(() => null);
      const kinds = kind === 'expense' ? store.expenseCategories : store.incomeCategories;
      if (live) form.setFieldsValue(newForm(kind, next, toPickerDate(todayJalali()), kinds, defaultId));
    })();
    return () => {
      live = false;
    };
  }, [open, kind, recordId, form, message]);

  const save = async () => {
    try {
      await form.validateFields();
    } catch {
      message.warning(REQUIRED_TEXT);
      return;
    }
    setSaving(true);
    try {
      const store = useCashflowStore.getState();
      const held = heldRecord(kind, recordId);
      const values = form.getFieldsValue(true) as CashflowFormValues;
      if (kind === 'expense') {
        const payload = recordPayload(values, kind, held);
        await (held ? store.updateExpense(held.id, payload) : store.addExpense(payload));
      } else {
        const payload = recordPayload(values, kind, held);
        await (held ? store.updateIncome(held.id, payload) : store.addIncome(payload));
      }
      message.success(held ? 'بروزرسانی شد' : kind === 'expense' ? 'هزینه ثبت شد' : 'درآمد ثبت شد');
      onSuccess();
      onClose();
    } catch (e) {
      message.error(errorText(e) || 'خطا');
    } finally {
      setSaving(false);
    }
  };

  const addCategory = async () => {
    const name = categoryName.trim();
    if (!name) return;
    try {
      const store = useCashflowStore.getState();
      const category = { name, description: null };
      const id =
        kind === 'expense' ? await store.addExpenseCategory(category) : await store.addIncomeCategory(category);
      form.setFieldValue('category_id', id);
      setCategoryOpen(false);
      setCategoryName('');
      message.success('دسته اضافه شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا');
    }
  };

  const balance = accounts.find((a) => a.id === chosenAccount)?.balance;
  const heading = (text: string) => (
    <span>
      {text}{' '}
      <span className="cashflow-form-number" style={{ fontWeight: 400, fontSize: 13 }}>
        <LtrRun text={number} />
      </span>
    </span>
  );
  return (
    <EditDialog
      open={open}
      width={800}
      destroyOnHidden
      className="cashflow-record-form"
      editing={editing}
      title={{ add: heading(`${word} جدید`), edit: heading(`ویرایش ${word}`) }}
      saveText={{ add: `ثبت ${word}`, edit: 'ذخیره تغییرات' }}
      saving={saving}
      onSave={() => void save()}
      onCancel={onClose}
    >
      <Form form={form} layout="vertical" preserve={false}>
        <Form.Item name="number" hidden>
          <Input />
        </Form.Item>
        <Form.Item name="reference_number" hidden>
          <Input />
        </Form.Item>
        <Form.Item name="party_name" hidden>
          <Input />
        </Form.Item>
        <Form.Item name="party_phone" hidden>
          <Input />
        </Form.Item>
        <div style={{ display: 'grid', gap: 12 }}>
          <FormSection tone="main" title="اطلاعات اصلی" description={`مبلغ، تاریخ، دسته و حساب ${word} را وارد کنید.`}>
            <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: '0 12px' }}>
              <AmountField
                name="amount"
                currencyLabel={money.currencyLabel}
                requiredText="مبلغ الزامی است"
                min={1}
                parser={(v) => Number(String(v ?? '').replace(/[^\d.]/g, '')) || (null as unknown as number)}
              />
              <Form.Item name="date" label="تاریخ" rules={[{ required: true, message: 'تاریخ الزامی است' }]}>
                <JalaliDatePicker />
              </Form.Item>
              <Form.Item name="category_id" label="دسته" rules={[{ required: true, message: 'دسته را انتخاب کنید' }]}>
                <Select
                  showSearch={{ optionFilterProp: 'label' }}
                  placeholder="انتخاب دسته"
                  options={categories.map((c) => ({ value: c.id, label: c.name }))}
                />
              </Form.Item>
              <Form.Item
                name="financial_account_id"
                label="حساب"
                extra={
                  balance !== undefined
                    ? `موجودی: ${formatMoney(balance, money.currencyLabel, money.precision)}`
                    : undefined
                }
              >
                <AccountSelect allowClear />
              </Form.Item>
            </div>
            <div className="cashflow-quick-categories" style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
              {categories.slice(0, 5).map((c) => (
                <Button
                  key={c.id}
                  size="small"
                  type={chosenCategory === c.id ? 'primary' : 'default'}
                  icon={ICONS[categoryIcon(c.name)]}
                  onClick={() => form.setFieldValue('category_id', c.id)}
                >
                  {c.name}
                </Button>
              ))}
              <Button size="small" type="dashed" icon={<PlusOutlined />} onClick={() => setCategoryOpen(true)}>
                دسته جدید
              </Button>
            </div>
          </FormSection>
          <FormSection
            tone="desc"
            title="شرح"
            description={`توضیحات تکمیلی درباره ${word}. در لیست نمایش داده می‌شود و قابل جستجوست.`}
          >
            <Form.Item name="description" style={{ marginBottom: 6 }}>
              <Input.TextArea
                aria-label="شرح"
                autoSize={{ minRows: 2, maxRows: 5 }}
                placeholder="شرح تراکنش را وارد کنید..."
              />
            </Form.Item>
            {suggestions.length > 0 ? (
              <div
                className="cashflow-suggestions"
                style={{ display: 'flex', flexWrap: 'wrap', gap: 6, alignItems: 'center' }}
              >
                <span>پیشنهادها:</span>
                {suggestions.map((s) => (
                  <Button key={s} size="small" onClick={() => form.setFieldValue('description', s)}>
                    {s}
                  </Button>
                ))}
              </div>
            ) : null}
          </FormSection>
          <FormSection tone="pay" title="اطلاعات پرداخت" description="روش پرداخت و وضعیت را مشخص کنید.">
            <Form.Item name="payment_method" label="روش پرداخت">
              <ChoiceGroup
                label="روش پرداخت"
                tone="blue"
                options={METHODS}
                value={method ?? 'cash'}
                onChange={(v) => form.setFieldValue('payment_method', v)}
              />
            </Form.Item>
            <Form.Item name="payment_status" label="وضعیت">
              <ChoiceGroup
                label="وضعیت"
                tone="green"
                options={STATUSES[kind]}
                value={status ?? STATUSES[kind][0].value}
                onChange={(v) => form.setFieldValue('payment_status', v)}
              />
            </Form.Item>
          </FormSection>
        </div>
      </Form>
      <p style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginTop: 12 }}>
        {HINTS[kind]}{' '}
        <a
          onClick={() => {
            onClose();
            navigate('/contacts');
          }}
        >
          از دریافت/پرداخت طرف حساب استفاده کنید
        </a>
      </p>
      <Modal
        open={categoryOpen}
        title="دسته جدید"
        okText="افزودن"
        cancelText="انصراف"
        onOk={() => void addCategory()}
        onCancel={() => setCategoryOpen(false)}
      >
        <Input
          autoFocus
          placeholder="نام دسته"
          value={categoryName}
          onChange={(e) => setCategoryName(e.target.value)}
          onPressEnter={() => void addCategory()}
        />
      </Modal>
    </EditDialog>
  );
}
