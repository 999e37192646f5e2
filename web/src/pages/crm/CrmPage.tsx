// The customer-relations workspace: the contacts with their balances, and for
// the chosen one its interactions, the follow-up tasks and its SMS history.
import Card from 'antd/es/card';
import Space from 'antd/es/space';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import { useState } from 'react';
import { DocHelpLink } from '../../components/DocHelpLink';
import { normalizePhone } from '../../formatting/digits';
import { formatNumber } from '../../formatting/numberFormat';
import { useCrmStore } from '../../stores/crmStore';
import { ContactListCard } from './ContactListCard';
import { ContactSmsTab } from './ContactSmsTab';
import { phoneOf } from './crmLogic';
import { InteractionsTab } from './InteractionsTab';
import { ReminderCards } from './ReminderCards';
import { TasksTab } from './TasksTab';
import { useCrmPage } from './useCrmPage';

export function CrmPage() {
  const page = useCrmPage();
  const interactions = useCrmStore((s) => s.interactions);
  const [tab, setTab] = useState('interactions');
  const { selected } = page.selection;
  const phone = selected ? phoneOf(selected).trim() : '';

  return (
    <div className="crm-page">
      <ReminderCards page={page} />
      <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap' }}>
        <ContactListCard page={page} />
        <Card
          style={{ flex: '3 1 560px' }}
          title={
            selected ? (
              <Space>
                <strong>{selected.name}</strong>
                <bdi dir="ltr">{normalizePhone(phone) || phone}</bdi>
                {interactions.length > 0 && <Tag color="blue">{`${formatNumber(interactions.length)} تعامل`}</Tag>}
              </Space>
            ) : (
              'یک مخاطب از لیست انتخاب کنید'
            )
          }
          extra={<DocHelpLink slug="crm" iconOnly label="راهنمای CRM" />}
        >
          <Tabs
            activeKey={tab}
            onChange={setTab}
            items={[
              {
                key: 'interactions',
                label: 'تعاملات',
                children: <InteractionsTab selected={selected} today={page.today} />,
              },
              {
                key: 'tasks',
                label: 'پیگیری‌ها',
                children: <TasksTab contacts={page.contacts} selected={selected} today={page.today} />,
              },
              { key: 'sms', label: 'پیامک', children: <ContactSmsTab selected={selected} /> },
            ]}
          />
        </Card>
      </div>
    </div>
  );
}

export default CrmPage;
