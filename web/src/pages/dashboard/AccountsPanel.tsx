// The money accounts by balance with each one's share of the total.
import { BankOutlined, WalletOutlined } from '../../components/icons';
import Button from 'antd/es/button';
import { useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { formatMoney, formatNumber } from '../../formatting/numberFormat';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import type { AccountRow } from './dashboardLogic';
import { readAccountsRowVisible, storeAccountsRowVisible } from './dashboardStorage';

type Props = {
  rows: AccountRow[];
  totalBalance: number;
  accountCount: number;
  money: MoneyOpts;
  compact?: boolean;
};

export function AccountsPanel({ rows, totalBalance, accountCount, money, compact }: Props) {
  const navigate = useNavigate();
  const [open, setOpen] = useState(compact ? true : readAccountsRowVisible);
  const m = (v: number) => formatMoney(v, money.currencyLabel, money.precision);
  const toggle = () => {
    storeAccountsRowVisible(!open);
    setOpen(!open);
  };
  const toggleLabel = open ? 'مخفی کردن حساب‌ها' : 'نمایش حساب‌ها';
  return (
    <div className={`dashboard-panel accounts-panel${compact ? ' is-compact' : ''}`} style={{ marginBottom: 16 }}>
      <div className="dashboard-panel-head">
        <span className="dashboard-panel-title">موجودی کل حساب‌ها</span>
        <b className="accounts-total">{m(totalBalance)}</b>
        <span className="dashboard-panel-sub">{`${formatNumber(accountCount)} حساب فعال`}</span>
        <span style={{ flex: 1 }} />
        <Link to="/accounts">مدیریت حساب‌ها</Link>
        {compact ? null : (
          <Button size="small" type="text" title={toggleLabel} onClick={toggle} className="accounts-toggle">
            {toggleLabel}
          </Button>
        )}
      </div>
      {open ? (
        rows.length === 0 ? (
          <div className="dashboard-empty">حسابی ثبت نشده</div>
        ) : (
          <div className="accounts-rows">
            {rows.map((a) => (
              <button
                type="button"
                key={a.id}
                className="account-row"
                style={{ borderInlineStartColor: a.color }}
                onClick={() => navigate('/accounts')}
              >
                <span style={{ color: a.color }}>{a.kind === 'cash' ? <WalletOutlined /> : <BankOutlined />}</span>
                <span className="account-name">{a.name}</span>
                <b className="account-balance">{m(a.balance)}</b>
                <span className="account-type">{a.typeLabel}</span>
                {a.isDefault ? <span className="account-default">پیش‌فرض</span> : null}
                <span className="account-share">{`${formatNumber(a.share)}٪`}</span>
                <span className="account-share-bar">
                  <span style={{ width: `${a.share}%`, background: a.color }} />
                </span>
              </button>
            ))}
          </div>
        )
      ) : null}
    </div>
  );
}
