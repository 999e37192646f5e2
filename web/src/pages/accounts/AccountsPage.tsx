// The business's money accounts as cards with their balances; the movements of
// one account below them with printing, a workbook and deletion of single
// movements; creating and editing accounts; transfers and their cancellation.
// The page's state and actions live in useAccountsPage, the dialogs beside it.
import {
  BankOutlined,
  CloseOutlined,
  CopyOutlined,
  DeleteOutlined,
  EditOutlined,
  StarFilled,
  WalletOutlined,
} from '../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Col from 'antd/es/col';
import Divider from 'antd/es/divider';
import Dropdown from 'antd/es/dropdown';
import Empty from 'antd/es/empty';
import Input from 'antd/es/input';
import Popconfirm from '../../components/Popconfirm';
import Row from 'antd/es/row';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import type { AccountLedgerEntry } from '../../services/accounts';
import { toJalali } from '../../formatting/dates';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import { AccountModal } from './AccountModal';
import { accountAccent, accountTypeText, copyAllText, copyItems, entryAction, ledgerEntryLabel } from './accountsLogic';
import { DeleteEntryDialog } from './DeleteEntryDialog';
import { TransferModal } from './TransferModal';
import { useAccountsPage } from './useAccountsPage';
import { NoAccessState } from '../../components/NoAccessState';
import { useAccountStore } from '../../stores/accountStore';

export function AccountsPage() {
  const { money, accounts, ledger, dialogs } = useAccountsPage();
  const denied = useAccountStore((st) => st.denied);

  if (denied) return <NoAccessState />;
  return (
    <div className="accounts-page">
      <Card size="small" style={{ marginBottom: 12 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap' }}>
          <Typography.Title level={5} style={{ margin: 0 }}>
            حساب‌های بانکی و صندوق
          </Typography.Title>
          <span>
            مجموع:{' '}
            <b style={{ color: '#1677ff' }} className="accounts-total">
              {formatMoney(accounts.totalBalance, money.currencyLabel, money.precision)}
            </b>
          </span>
          <Divider orientation="vertical" />
          <span>تعداد: {formatNumber(accounts.list.length)}</span>
          <span style={{ flex: 1 }} />
          <Button
            size="small"
            loading={accounts.exporting === 'all'}
            disabled={accounts.list.length === 0}
            onClick={() => void accounts.exportAll()}
          >
            خروجی اکسل همه حساب‌ها
          </Button>
          <Button size="small" disabled={accounts.list.length < 2} onClick={() => dialogs.setTransferOpen(true)}>
            انتقال
          </Button>
          <Button size="small" type="primary" onClick={() => dialogs.setEditing('new')}>
            حساب جدید
          </Button>
        </div>
      </Card>
      {accounts.loading && accounts.list.length === 0 ? (
        <Card loading />
      ) : accounts.list.length === 0 ? (
        <Empty description="هنوز حسابی تعریف نشده">
          <Button type="primary" onClick={() => dialogs.setEditing('new')}>
            ایجاد اولین حساب
          </Button>
        </Empty>
      ) : (
        <Row gutter={[12, 12]}>
          {accounts.list.map((a) => {
            const items = copyItems(a);
            return (
              <Col key={a.id} xs={24} sm={12} lg={8} xl={6}>
                <Card
                  size="small"
                  className={`account-card${ledger.accountId === a.id ? ' account-card-active' : ''}`}
                  data-account={a.name}
                  style={{
                    borderTop: `3px solid ${accountAccent(a)}`,
                    boxShadow: ledger.accountId === a.id ? `0 0 0 2px ${accountAccent(a)}` : undefined,
                  }}
                >
                  <Space>
                    {a.account_type === 'cash' ? (
                      <WalletOutlined style={{ color: accountAccent(a) }} />
                    ) : (
                      <BankOutlined style={{ color: accountAccent(a) }} />
                    )}
                    <b>{a.name}</b>
                    {a.is_default ? (
                      <Tag color="gold" icon={<StarFilled />}>
                        پیش‌فرض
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
                    <Button size="small" onClick={() => ledger.toggle(a)}>
                      {ledger.accountId === a.id ? 'بستن' : 'گردش'}
                    </Button>
                    <Dropdown
                      trigger={['click']}
                      menu={{
                        items: [
                          ...items.map((i) => ({
                            key: i.label,
                            label: `${i.label}: ${i.value}`,
                            onClick: () => void accounts.copy(i.value, i.label),
                          })),
                          ...(items.length ? [{ type: 'divider' as const }] : []),
                          {
                            key: 'all',
                            label: 'کپی همهٔ اطلاعات حساب',
                            onClick: () => void accounts.copy(copyAllText(items), 'اطلاعات حساب'),
                          },
                        ],
                      }}
                    >
                      <Button size="small" icon={<CopyOutlined />} title="کپی اطلاعات حساب" />
                    </Dropdown>
                    <Button
                      size="small"
                      icon={<EditOutlined />}
                      aria-label="ویرایش"
                      onClick={() => dialogs.setEditing(a)}
                    />
                    <Popconfirm
                      title="حذف این حساب؟"
                      description="فقط حساب‌های بدون گردش مالی قابل حذف‌اند."
                      okText="حذف"
                      cancelText="انصراف"
                      onConfirm={() => accounts.remove(a)}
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
      {ledger.open ? (
        <Card size="small" style={{ marginTop: 12 }} className="account-ledger">
          <div style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap', marginBottom: 8 }}>
            <b>{`گردش حساب: ${ledger.open.name}`}</b>
            <span>موجودی فعلی: {formatMoney(ledger.open.balance, money.currencyLabel, money.precision)}</span>
            <span style={{ flex: 1 }} />
            <Input
              allowClear
              size="small"
              placeholder="جستجو در گردش..."
              style={{ width: 200 }}
              value={ledger.search}
              onChange={(e) => ledger.setSearch(e.target.value)}
            />
            <Button size="small" disabled={ledger.loading} onClick={() => void ledger.print()}>
              چاپ
            </Button>
            <Button
              size="small"
              disabled={ledger.loading}
              loading={accounts.exporting === 'one'}
              onClick={() => void ledger.exportOne()}
            >
              خروجی اکسل
            </Button>
            <Button size="small" icon={<CloseOutlined />} aria-label="بستن گردش" onClick={ledger.close} />
          </div>
          {ledger.search.trim() ? (
            <Typography.Text type="secondary">{`${ledger.shown.length} ردیف از ${ledger.entries.length} نمایش داده می‌شود`}</Typography.Text>
          ) : null}
          <Table<AccountLedgerEntry>
            rowKey="id"
            size="small"
            loading={ledger.loading}
            dataSource={ledger.shown}
            pagination={{ pageSize: 20, showSizeChanger: false }}
            locale={{ emptyText: ledger.search.trim() ? 'نتیجه‌ای یافت نشد' : 'گردشی ثبت نشده' }}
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
                        description="موجودی هر دو حساب اصلاح می‌شود."
                        okText="لغو انتقال"
                        cancelText="انصراف"
                        onConfirm={() => ledger.cancelTransfer(e.source_id!)}
                      >
                        <Button size="small" type="link" danger>
                          لغو انتقال
                        </Button>
                      </Popconfirm>
                    );
                  }
                  if (action === 'delete')
                    return (
                      <Button size="small" type="link" danger onClick={() => dialogs.setRemoving(e)}>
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
      {dialogs.editing ? (
        <AccountModal
          account={dialogs.editing === 'new' ? null : dialogs.editing}
          money={money}
          onClose={() => dialogs.setEditing(null)}
        />
      ) : null}
      {dialogs.transferOpen ? (
        <TransferModal accounts={accounts.list} money={money} onClose={() => dialogs.setTransferOpen(false)} />
      ) : null}
      {dialogs.removing ? (
        <DeleteEntryDialog entry={dialogs.removing} money={money} onClose={() => dialogs.setRemoving(null)} />
      ) : null}
    </div>
  );
}

export default AccountsPage;
