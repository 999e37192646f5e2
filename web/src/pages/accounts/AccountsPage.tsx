// The business's money accounts as cards with their balances; the movements of
// one account below them with printing, a workbook and deletion of single
// movements; creating and editing accounts; transfers and their cancellation.
import BankOutlined from '@ant-design/icons/BankOutlined';
import CloseOutlined from '@ant-design/icons/CloseOutlined';
import CopyOutlined from '@ant-design/icons/CopyOutlined';
import DeleteOutlined from '@ant-design/icons/DeleteOutlined';
import EditOutlined from '@ant-design/icons/EditOutlined';
import StarFilled from '@ant-design/icons/StarFilled';
import WalletOutlined from '@ant-design/icons/WalletOutlined';
import App from 'antd/es/app';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Col from 'antd/es/col';
import Divider from 'antd/es/divider';
import Dropdown from 'antd/es/dropdown';
import Empty from 'antd/es/empty';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import InputNumber from 'antd/es/input-number';
import Modal from 'antd/es/modal';
import Popconfirm from 'antd/es/popconfirm';
import Radio from 'antd/es/radio';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Switch from 'antd/es/switch';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useEffect, useMemo, useState } from 'react';
import { amountInWords } from '../../output/amountInWords';
import { buildStyledWorkbook, saveWorkbookWithDialog } from '../../output/excelStyle';
import * as api from '../../services/accounts';
import type { AccountLedgerEntry, FinancialAccount, FinancialAccountInput } from '../../services/accounts';
import { ChoiceGroup } from '../../components/ChoiceGroup';
import { WideSection as FormSection } from '../../widgets/money/WideSection';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { toIsoDate, todayJalali, toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { printHtml } from '../../output/printHtml';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { formatPickedDate, toPickerDate, type PickerValue } from '../../formatting/pickerDates';
import { useAccountStore } from '../../stores/accountStore';
import { thousands, unthousands } from '../../widgets/money/ContactManualPaymentWizard';
import { useMoneyOpts, type MoneyOpts } from '../../widgets/money/moneyOpts';
import { REQUIRED_WARNING } from '../../widgets/money/paymentWizardLogic';
import {
  accountLedgerSheet,
  accountTypeText,
  allAccountsFileName,
  allAccountsSheet,
  buildAccountLedgerPrint,
  copyAllText,
  copyItems,
  deleteTexts,
  entryAction,
  ledgerEntryLabel,
  ledgerFileName,
  searchLedger,
} from './accountsLogic';
import { NoAccessState } from '../../components/NoAccessState';

const accent = (a: FinancialAccount) => a.color || (a.account_type === 'cash' ? '#22c55e' : '#3b82f6');
const workbookError = (e: unknown) => (e instanceof Error && e.message) || errorText(e) || 'خروجی اکسل انجام نشد';

export function AccountsPage() {
  const denied = useAccountStore((s) => s.denied);
  const { message } = App.useApp();
  const money = useMoneyOpts();
  const { accounts, totalBalance, loading, ledger, ledgerAccountId, ledgerLoading } = useAccountStore();
  const [editing, setEditing] = useState<FinancialAccount | 'new' | null>(null);
  const [transferOpen, setTransferOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [removing, setRemoving] = useState<AccountLedgerEntry | null>(null);
  const [exporting, setExporting] = useState<'one' | 'all' | null>(null);
  const openAccount = accounts.find((a) => a.id === ledgerAccountId) ?? null;

  useEffect(() => {
    useAccountStore
      .getState()
      .fetchAccounts()
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری حسابها'));
  }, [message]);

  const toggleLedger = (a: FinancialAccount) => {
    if (ledgerAccountId === a.id) {
      useAccountStore.getState().clearLedger();
      return;
    }
    setSearch('');
    useAccountStore
      .getState()
      .fetchLedger(a.id)
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری گردش حساب'));
  };

  const removeAccount = async (a: FinancialAccount) => {
    try {
      await useAccountStore.getState().deleteAccount(a.id);
      message.success('حساب حذف شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا');
    }
  };

  const copy = async (text: string, label: string) => {
    try {
      await navigator.clipboard.writeText(text);
      message.success(`${label} کپی شد`);
    } catch {
      message.error('کپی انجام نشد');
    }
  };

  const exportAll = async () => {
    setExporting('all');
    try {
      const perAccount = [];
      for (const account of accounts)
        perAccount.push({ account, entries: (await api.getAccountLedger(account.id)) ?? [] });
      const bytes = await buildStyledWorkbook([allAccountsSheet(perAccount, money.currencyLabel)]);
      if (await saveWorkbookWithDialog(bytes, allAccountsFileName())) message.success('فایل اکسل همه حسابها ذخیره شد');
    } catch (e) {
      message.error(workbookError(e));
    } finally {
      setExporting(null);
    }
  };

  const exportOne = async () => {
    if (!openAccount) return;
    setExporting('one');
    try {
      const bytes = await buildStyledWorkbook([accountLedgerSheet(openAccount, ledger, money.currencyLabel)]);
      if (await saveWorkbookWithDialog(bytes, ledgerFileName(openAccount.name))) message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(workbookError(e));
    } finally {
      setExporting(null);
    }
  };

  const print = async () => {
    if (!openAccount) return;
    try {
      await printHtml(buildAccountLedgerPrint(openAccount, ledger, money));
    } catch (e) {
      message.error(errorText(e) || 'خطا در چاپ گردش حساب');
    }
  };

  const cancelTransfer = async (sourceId: number) => {
    try {
      await useAccountStore.getState().cancelTransfer(sourceId);
      message.success('انتقال لغو شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا در لغو انتقال');
    }
  };

  const shown = useMemo(() => searchLedger(ledger, search), [ledger, search]);

  if (denied) return <NoAccessState />;
  return (
    <div className="accounts-page">
      <Card size="small" style={{ marginBottom: 12 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap' }}>
          <Typography.Title level={5} style={{ margin: 0 }}>
            حسابهای بانکی و صندوق
          </Typography.Title>
          <span>
            مجموع:{' '}
            <b style={{ color: '#1677ff' }} className="accounts-total">
              {formatMoney(totalBalance, money.currencyLabel, money.precision)}
            </b>
          </span>
          <Divider orientation="vertical" />
          <span>تعداد: {formatNumber(accounts.length)}</span>
          <span style={{ flex: 1 }} />
          <Button
            size="small"
            loading={exporting === 'all'}
            disabled={accounts.length === 0}
            onClick={() => void exportAll()}
          >
            Excel همه حسابها
          </Button>
          <Button size="small" disabled={accounts.length < 2} onClick={() => setTransferOpen(true)}>
            انتقال
          </Button>
          <Button size="small" type="primary" onClick={() => setEditing('new')}>
            حساب جدید
          </Button>
        </div>
      </Card>
      {loading && accounts.length === 0 ? (
        <Card loading />
      ) : accounts.length === 0 ? (
        <Empty description="هنوز حسابی تعریف نشده">
          <Button type="primary" onClick={() => setEditing('new')}>
            ایجاد اولین حساب
          </Button>
        </Empty>
      ) : (
        <Row gutter={[12, 12]}>
          {accounts.map((a) => {
            const items = copyItems(a);
            return (
              <Col key={a.id} xs={24} sm={12} lg={8} xl={6}>
                <Card
                  size="small"
                  className={`account-card${ledgerAccountId === a.id ? ' account-card-active' : ''}`}
                  data-account={a.name}
                  style={{
                    borderTop: `3px solid ${accent(a)}`,
                    boxShadow: ledgerAccountId === a.id ? `0 0 0 2px ${accent(a)}` : undefined,
                  }}
                >
                  <Space>
                    {a.account_type === 'cash' ? (
                      <WalletOutlined style={{ color: accent(a) }} />
                    ) : (
                      <BankOutlined style={{ color: accent(a) }} />
                    )}
                    <b>{a.name}</b>
                    {a.is_default ? (
                      <Tag color="gold" icon={<StarFilled />}>
                        پیشفرض
                      </Tag>
                    ) : null}
                    <Typography.Text type="secondary">{accountTypeText(a.account_type)}</Typography.Text>
                  </Space>
                  <div style={{ margin: '8px 0' }}>
                    موجودی ({money.currencyLabel}):{' '}
                    <b className="account-balance" style={{ color: a.balance >= 0 ? '#1677ff' : '#ff4d4f' }}>
                      {formatNumber(a.balance, money.precision)}
                    </b>
                  </div>
                  {a.bank_name ? <Typography.Text type="secondary">{a.bank_name}</Typography.Text> : null}
                  <div style={{ display: 'flex', gap: 4, marginTop: 8 }}>
                    <Button size="small" onClick={() => toggleLedger(a)}>
                      {ledgerAccountId === a.id ? 'بستن' : 'گردش'}
                    </Button>
                    <Dropdown
                      trigger={['click']}
                      menu={{
                        items: [
                          ...items.map((i) => ({
                            key: i.label,
                            label: `${i.label}: ${i.value}`,
                            onClick: () => void copy(i.value, i.label),
                          })),
                          ...(items.length ? [{ type: 'divider' as const }] : []),
                          {
                            key: 'all',
                            label: 'کپی همهٔ اطلاعات حساب',
                            onClick: () => void copy(copyAllText(items), 'اطلاعات حساب'),
                          },
                        ],
                      }}
                    >
                      <Button size="small" icon={<CopyOutlined />} title="کپی اطلاعات حساب" />
                    </Dropdown>
                    <Button size="small" icon={<EditOutlined />} aria-label="ویرایش" onClick={() => setEditing(a)} />
                    <Popconfirm
                      title="حذف این حساب؟"
                      description="فقط حسابهای بدون گردش مالی قابل حذفاند."
                      okText="حذف"
                      cancelText="انصراف"
                      onConfirm={() => removeAccount(a)}
                    >
                      <Button size="small" danger icon={<DeleteOutlined />} aria-label="حذف حساب" />
                    </Popconfirm>
                  </div>
                </Card>
              </Col>
            );
          })}
        </Row>
      )}
      {openAccount ? (
        <Card size="small" style={{ marginTop: 12 }} className="account-ledger">
          <div style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap', marginBottom: 8 }}>
            <b>{`گردش حساب: ${openAccount.name}`}</b>
            <span>موجودی فعلی: {formatMoney(openAccount.balance, money.currencyLabel, money.precision)}</span>
            <span style={{ flex: 1 }} />
            <Input
              allowClear
              size="small"
              placeholder="جستجو در گردش..."
              style={{ width: 200 }}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            <Button size="small" disabled={ledgerLoading} onClick={() => void print()}>
              چاپ
            </Button>
            <Button
              size="small"
              disabled={ledgerLoading}
              loading={exporting === 'one'}
              onClick={() => void exportOne()}
            >
              Excel
            </Button>
            <Button
              size="small"
              icon={<CloseOutlined />}
              aria-label="بستن گردش"
              onClick={() => useAccountStore.getState().clearLedger()}
            />
          </div>
          {search.trim() ? (
            <Typography.Text type="secondary">{`${shown.length} ردیف از ${ledger.length} نمایش داده میشود`}</Typography.Text>
          ) : null}
          <Table<AccountLedgerEntry>
            rowKey="id"
            size="small"
            loading={ledgerLoading}
            dataSource={shown}
            pagination={{ pageSize: 20, showSizeChanger: false }}
            locale={{ emptyText: search.trim() ? 'نتیجهای یافت نشد' : 'گردشی ثبت نشده' }}
            columns={[
              { title: 'تاریخ', key: 'date', width: 110, render: (_, e) => toJalali(e.entry_date) },
              { title: 'نوع', key: 'type', width: 200, render: (_, e) => ledgerEntryLabel(e) },
              {
                title: 'مبلغ',
                key: 'amount',
                width: 140,
                align: 'left',
                render: (_, e) =>
                  e.amount >= 0 ? (
                    <span style={{ color: '#52c41a' }}>
                      +{formatMoney(e.amount, money.currencyLabel, money.precision)}
                    </span>
                  ) : (
                    <span style={{ color: '#ff4d4f' }}>
                      {formatMoney(Math.abs(e.amount), money.currencyLabel, money.precision)}
                    </span>
                  ),
              },
              { title: 'طرف', key: 'counter', width: 140, render: (_, e) => e.counterparty_account_name || '—' },
              { title: 'شرح', key: 'desc', render: (_, e) => e.description },
              {
                title: '',
                key: 'actions',
                width: 80,
                render: (_, e) => {
                  const action = entryAction(e);
                  if (action === 'cancel-transfer') {
                    return (
                      <Popconfirm
                        title="این انتقال لغو شود؟"
                        description="موجودی هر دو حساب اصلاح میشود."
                        okText="لغو انتقال"
                        cancelText="انصراف"
                        onConfirm={() => cancelTransfer(e.source_id!)}
                      >
                        <Button size="small" type="link" danger>
                          لغو انتقال
                        </Button>
                      </Popconfirm>
                    );
                  }
                  if (action === 'delete')
                    return (
                      <Button size="small" type="link" danger onClick={() => setRemoving(e)}>
                        حذف تراکنش
                      </Button>
                    );
                  return null;
                },
              },
            ]}
          />
        </Card>
      ) : null}
      {editing ? (
        <AccountModal account={editing === 'new' ? null : editing} money={money} onClose={() => setEditing(null)} />
      ) : null}
      {transferOpen ? <TransferModal accounts={accounts} money={money} onClose={() => setTransferOpen(false)} /> : null}
      {removing ? <DeleteEntryDialog entry={removing} money={money} onClose={() => setRemoving(null)} /> : null}
    </div>
  );
}

type AccountValues = Omit<FinancialAccountInput, 'initial_balance'> & { initial_balance?: number | null };

function AccountModal({
  account,
  money,
  onClose,
}: {
  account: FinancialAccount | null;
  money: MoneyOpts;
  onClose: () => void;
}) {
  const { message } = App.useApp();
  const [form] = Form.useForm<AccountValues>();
  const [busy, setBusy] = useState(false);
  const type = Form.useWatch('account_type', form) ?? 'bank';
  const initial = Form.useWatch('initial_balance', form);
  const editing = account !== null;

  useEffect(() => {
    if (account) {
      form.setFieldsValue({
        name: account.name,
        account_type: account.account_type,
        initial_balance: account.initial_balance,
        bank_name: account.bank_name ?? '',
        branch_name: account.branch_name ?? '',
        holder_name: account.holder_name ?? '',
        account_number: account.account_number ?? '',
        card_number: account.card_number ?? '',
        iban: account.iban ?? '',
        color: account.color || '#3b82f6',
        is_default: account.is_default,
        notes: account.notes ?? '',
      });
    } else {
      form.setFieldsValue({ account_type: 'bank', is_default: false, color: '#3b82f6' });
    }
  }, [form, account]);

  const save = async () => {
    try {
      await form.validateFields(editing ? undefined : ['name', 'account_type']);
    } catch {
      if (!editing) message.warning(REQUIRED_WARNING);
      return;
    }
    const v = form.getFieldsValue(true) as AccountValues;
    const input: FinancialAccountInput = {
      name: editing ? v.name : (v.name ?? '').trim(),
      account_type: v.account_type,
      initial_balance: Math.round(Number(v.initial_balance) || 0),
      bank_name: v.bank_name,
      account_number: v.account_number,
      card_number: v.card_number,
      iban: v.iban,
      branch_name: v.branch_name,
      holder_name: v.holder_name,
      color: v.color,
      is_default: !!v.is_default,
      notes: v.notes,
    };
    setBusy(true);
    try {
      if (account) {
        await useAccountStore.getState().updateAccount(account.id, input);
        message.success('حساب بهروزرسانی شد');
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
      maskClosable={false}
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
                  label={<Tooltip title="تغییر این مقدار باعث تعدیل موجودی حساب میشود">موجودی اولیه</Tooltip>}
                >
                  <InputNumber<number>
                    style={{ width: '100%' }}
                    formatter={thousands}
                    parser={(t) => Number(String(t ?? '').replace(/,/g, '')) || 0}
                  />
                </Form.Item>
              ) : (
                <Form.Item
                  name="initial_balance"
                  label={`موجودی اولیه (${money.currencyLabel})`}
                  extra={Number(initial) > 0 ? amountInWords(initial, money.currencyLabel) : undefined}
                >
                  <InputNumber<number>
                    style={{ width: '100%' }}
                    min={0}
                    placeholder="۰"
                    formatter={thousands}
                    parser={unthousands}
                  />
                </Form.Item>
              )}
            </Col>
          </Row>
        </FormSection>
        <FormSection tone="party" title="اطلاعات بانکی" description="اختیاری — برای گزارشگیری و شناسایی حساب.">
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
                    <Input placeholder={optional} />
                  </Form.Item>
                </Col>
              ))}
              <Col span={24}>
                <Form.Item name="card_number" label="شماره کارت">
                  <Input placeholder={optional} />
                </Form.Item>
              </Col>
              <Col span={24}>
                <Form.Item name="iban" label="شماره شبا">
                  <Input placeholder="IR..." />
                </Form.Item>
              </Col>
            </Row>
          ) : (
            <Typography.Text type="secondary">برای حساب صندوق / نقد، اطلاعات بانکی لازم نیست.</Typography.Text>
          )}
        </FormSection>
        <FormSection tone="desc" title="تنظیمات" description="رنگ نمایش، حساب پیشفرض و یادداشت.">
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item name="color" label="رنگ نمایش">
                <Input type="color" />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item name="is_default" label="حساب پیشفرض" valuePropName="checked">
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
      value={value ?? 'bank'}
      onChange={(v) => onChange?.(v)}
      options={[
        { value: 'bank', label: 'حساب بانکی' },
        { value: 'cash', label: 'صندوق / نقد' },
      ]}
    />
  );
}

type TransferValues = {
  source_account_id?: number;
  destination_account_id?: number;
  amount?: number;
  transfer_date?: PickerValue | null;
  description?: string;
};

function TransferModal({
  accounts,
  money,
  onClose,
}: {
  accounts: FinancialAccount[];
  money: MoneyOpts;
  onClose: () => void;
}) {
  const { message } = App.useApp();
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
    const v = form.getFieldsValue(true) as TransferValues;
    const picked = formatPickedDate(v.transfer_date ?? null);
    const date = picked ? toIsoDate(picked) : '';
    if (!date) {
      message.error('تاریخ انتقال الزامی است');
      return;
    }
    setBusy(true);
    try {
      await useAccountStore.getState().transfer({
        source_account_id: v.source_account_id!,
        destination_account_id: v.destination_account_id!,
        amount: Math.round(Number(v.amount) || 0),
        transfer_date: date,
        description: v.description,
      });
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
      title="انتقال بین حسابها"
      onCancel={onClose}
      maskClosable={false}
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
        <Form.Item
          name="amount"
          label={`مبلغ (${money.currencyLabel})`}
          rules={[
            { required: true, message: 'مبلغ الزامی است' },
            { type: 'number', min: 1, message: 'مبلغ الزامی است' },
          ]}
        >
          <InputNumber<number> style={{ width: '100%' }} min={1} formatter={thousands} parser={unthousands} />
        </Form.Item>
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

function DeleteEntryDialog({
  entry,
  money,
  onClose,
}: {
  entry: AccountLedgerEntry;
  money: MoneyOpts;
  onClose: () => void;
}) {
  const { message } = App.useApp();
  const [busy, setBusy] = useState(false);
  const [choice, setChoice] = useState<'full' | 'detach'>('full');
  const texts = deleteTexts(entry.source_type);

  const run = async (cascade: boolean) => {
    setBusy(true);
    try {
      await api.deleteAccountLedgerEntry(entry.id, cascade);
      message.success(cascade ? 'تراکنش و رکورد منبع حذف شدند' : 'تراکنش از این حساب حذف شد');
      onClose();
      const store = useAccountStore.getState();
      if (store.ledgerAccountId !== null) await store.fetchLedger(store.ledgerAccountId);
      await store.fetchAccounts();
    } catch (e) {
      message.error(errorText(e) || 'خطا در حذف تراکنش');
    } finally {
      setBusy(false);
    }
  };

  const sign = entry.amount >= 0 ? '+' : '\u2212';
  return (
    <Modal
      open
      width={560}
      title="حذف تراکنش از گردش حساب"
      closable={!busy}
      maskClosable={false}
      onCancel={busy ? undefined : onClose}
      footer={[
        <Button key="c" disabled={busy} onClick={onClose}>
          انصراف
        </Button>,
      ]}
    >
      <div style={{ background: '#f5f5f5', padding: 10, borderRadius: 6, marginBottom: 12 }}>
        <div>نوع: {ledgerEntryLabel(entry)}</div>
        <div>تاریخ: {toJalali(entry.entry_date)}</div>
        <div>
          مبلغ:{' '}
          <span style={{ color: entry.amount >= 0 ? '#52c41a' : '#ff4d4f' }}>
            {sign}
            {formatMoney(Math.abs(entry.amount), money.currencyLabel, money.precision)}
          </span>
        </div>
        {entry.description ? <div>شرح: {entry.description}</div> : null}
      </div>
      <p>روش حذف را انتخاب کنید:</p>
      <Radio.Group
        value={choice}
        onChange={(e) => setChoice(e.target.value)}
        style={{ display: 'flex', flexDirection: 'column', gap: 12 }}
      >
        <div>
          <Radio value="full">🗑 حذف کامل (رکورد منبع هم حذف شود)</Radio>
          <Typography.Paragraph type="secondary" style={{ margin: '4px 24px' }}>
            {texts.full}
          </Typography.Paragraph>
          <Button
            danger
            loading={busy && choice === 'full'}
            disabled={busy}
            onClick={() => {
              setChoice('full');
              void run(true);
            }}
          >
            حذف کامل
          </Button>
        </div>
        {texts.detach ? (
          <div>
            <Radio value="detach">✂ فقط از این حساب بانکی حذف شود (رکورد منبع باقی بماند)</Radio>
            <Typography.Paragraph type="secondary" style={{ margin: '4px 24px' }}>
              {texts.detach}
            </Typography.Paragraph>
            <Button
              loading={busy && choice === 'detach'}
              disabled={busy}
              onClick={() => {
                setChoice('detach');
                void run(false);
              }}
            >
              فقط از این حساب حذف
            </Button>
          </div>
        ) : (
          <Typography.Text type="secondary">برای این نوع تراکنش، فقط «حذف کامل» ممکن است.</Typography.Text>
        )}
      </Radio.Group>
    </Modal>
  );
}

export default AccountsPage;
