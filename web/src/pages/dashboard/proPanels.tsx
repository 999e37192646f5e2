// The pro layout's panels below the drawers, as rows of a table: a row of
// several panels stands side by side, a row of one stands alone, and a panel
// with a `shown` rule leaves its row when the rule says no.
import type { ReactNode } from 'react';
import { AccountsPanel } from './AccountsPanel';
import { CashflowChart, NO_CASHFLOW_TEXT } from './CashflowChart';
import {
  LatestInvoicesPanel,
  LowStockPanel,
  OverdueInstallmentsPanel,
  OverdueInvoicesPanel,
  UpcomingChequesPanel,
} from './ProListPanels';
import { Empty, Panel, type ProView } from './ProParts';
import { TopByAmountPanel, TopByCountPanel, TopProductsPanel } from './ProRankPanels';
import { SalesTrendCard } from './SalesTrendCard';

type ProPanel = { key: string; View: (view: ProView) => ReactNode; shown?: (view: ProView) => boolean };

function SalesTrendPanel({ data, current }: ProView) {
  return <SalesTrendCard figures={data.docs} current={current} money={data.money} isDark={data.isDark} compact />;
}

function CashflowPanel({ data, m }: ProView) {
  const { cash, money, isDark } = data;
  return (
    <Panel
      title="درآمد و هزینه"
      className="panel-cashflow"
      sub={
        <>
          ۶ ماه گذشته{' '}
          <span className={`net-tag${cash.monthNet < 0 ? ' is-negative' : ''}`}>{`خالص ماه: ${m(cash.monthNet)}`}</span>
        </>
      }
    >
      {cash.hasAmount ? (
        <CashflowChart figures={cash} money={money} isDark={isDark} height={240} />
      ) : (
        <Empty text={NO_CASHFLOW_TEXT} />
      )}
    </Panel>
  );
}

function AccountsBalancePanel({ data }: ProView) {
  return (
    <AccountsPanel
      rows={data.accounts.rows}
      totalBalance={data.accounts.totalBalance}
      accountCount={data.accounts.count}
      money={data.money}
      compact
    />
  );
}

export const PRO_PANEL_ROWS: ProPanel[][] = [
  [
    { key: 'top-products', View: TopProductsPanel },
    { key: 'top-amount', View: TopByAmountPanel },
    { key: 'top-count', View: TopByCountPanel },
  ],
  [
    { key: 'latest', View: LatestInvoicesPanel },
    { key: 'installments', View: OverdueInstallmentsPanel },
    { key: 'overdue-invoices', View: OverdueInvoicesPanel },
  ],
  [{ key: 'sales-trend', View: SalesTrendPanel }],
  [{ key: 'cashflow', View: CashflowPanel }],
  [
    { key: 'low-stock', View: LowStockPanel },
    { key: 'cheques', View: UpcomingChequesPanel },
    { key: 'accounts', View: AccountsBalancePanel, shown: ({ data }) => data.accounts.shown },
  ],
];

const WIDTHS: Record<number, string> = { 2: 'two', 3: 'three' };

export function ProPanelRows(view: ProView) {
  return PRO_PANEL_ROWS.map((row) => {
    const shown = row.filter((panel) => panel.shown?.(view) ?? true);
    const panels = shown.map(({ key, View }) => <View key={key} {...view} />);
    if (shown.length === 1) return panels[0];
    return (
      <div key={row[0].key} className={`pro-row ${WIDTHS[shown.length]}`}>
        {panels}
      </div>
    );
  });
}
