// The summary cards over the receivables screen: each total opens the lines it
// adds up, and the balance says which side the business stands on.
import { InfoCircleOutlined } from '../../components/icons';
import Card from 'antd/es/card';
import Popover from 'antd/es/popover';
import Space from 'antd/es/space';
import Typography from 'antd/es/typography';
import type { ReceivableItem, ReceivablesSummary } from '../../services/receivables';
import { formatMoney } from '../../formatting/numberFormat';
import type { MoneyOpts } from '../../widgets/money/moneyOpts';
import { isOverdueOpen, popoverTitle, summaryBalance } from './receivablesLogic';

export function ReceivableCards({
  summary,
  receivables,
  payables,
  moneyOpts,
}: {
  summary: ReceivablesSummary | null;
  receivables: ReceivableItem[];
  payables: ReceivableItem[];
  moneyOpts: MoneyOpts;
}) {
  const money = (v: unknown) => formatMoney(v, '', moneyOpts.precision);
  const moneyLabel = (v: unknown) => formatMoney(v, moneyOpts.currencyLabel, moneyOpts.precision);
  const balance = summaryBalance(summary);

  const cards: { label: string; color: string; amount: number; title?: string; items?: ReceivableItem[] }[] = [
    {
      label: 'طلب‌ها:',
      color: '#fa8c16',
      amount: summary?.total_receivables ?? 0,
      title: 'جزئیات طلب‌ها',
      items: receivables,
    },
    {
      label: 'بدهی‌ها:',
      color: '#f5222d',
      amount: summary?.total_payables ?? 0,
      title: 'جزئیات بدهی‌ها',
      items: payables,
    },
    {
      label: 'طلب معوق:',
      color: '#cf1322',
      amount: summary?.overdue_receivables ?? 0,
      title: 'جزئیات طلب‌های معوق',
      items: receivables.filter(isOverdueOpen),
    },
    {
      label: 'بدهی معوق:',
      color: '#ff7a45',
      amount: summary?.overdue_payables ?? 0,
      title: 'جزئیات بدهی‌های معوق',
      items: payables.filter(isOverdueOpen),
    },
  ];

  const popover = (items: ReceivableItem[], color: string) =>
    items.length === 0 ? (
      <Typography.Text type="secondary">موردی یافت نشد</Typography.Text>
    ) : (
      <div style={{ maxWidth: 380, maxHeight: 360, overflow: 'auto' }}>
        {items.map((r) => (
          <div
            key={`${r.source_type}-${r.id}`}
            style={{
              display: 'flex',
              justifyContent: 'space-between',
              gap: 12,
              padding: '4px 0',
              borderBottom: '1px solid #f0f0f0',
            }}
          >
            <div>
              <div>{popoverTitle(r)}</div>
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                {r.contact_name || '—'}
              </Typography.Text>
            </div>
            <span style={{ color, whiteSpace: 'nowrap' }}>{money(r.remaining_amount)}</span>
          </div>
        ))}
      </div>
    );

  return (
    <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
      {cards.map((c) => (
        <Card key={c.label} size="small" style={{ flex: 1, minWidth: 160 }}>
          <Space>
            <span>{c.label}</span>
            <b style={{ color: c.color }} data-testid={`card-${c.label}`}>
              {moneyLabel(c.amount)}
            </b>
            <Popover trigger="click" title={c.title} content={popover(c.items ?? [], c.color)}>
              <InfoCircleOutlined style={{ cursor: 'pointer', color: c.color }} />
            </Popover>
          </Space>
        </Card>
      ))}
      <Card size="small" style={{ flex: 1, minWidth: 160 }}>
        <Space>
          <span>تراز:</span>
          <b style={{ color: balance.color }}>{`${moneyLabel(balance.amount)} ${balance.label}`}</b>
        </Space>
      </Card>
    </div>
  );
}
