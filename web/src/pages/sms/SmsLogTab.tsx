// Every message sent, a page at a time, searchable by number or text.
import Input from 'antd/es/input';
import Table from 'antd/es/table';
import { Sideways } from '../../components/Sideways';
import { toJalaliFromUtc } from '../../formatting/dates';
import { useSmsStore } from '../../stores/smsStore';
import { SmsLogStatusTag } from '../../widgets/sms/SmsLogStatusTag';
import { loadLog } from './smsLogPages';
import { LOG_PAGE_ROWS, STAMP } from './smsLogic';

export function SmsLogTab() {
  const smsLog = useSmsStore((s) => s.smsLog);
  const smsLogTotal = useSmsStore((s) => s.smsLogTotal);
  const { page: logPage, search: logSearch } = useSmsStore((s) => s.smsLogQuery);

  return (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>{`سابقه پیامک‌ها (${smsLogTotal} رکورد)`}</strong>
        <Input
          allowClear
          style={{ width: 250 }}
          placeholder="جستجو در شماره یا پیام..."
          value={logSearch}
          onChange={(e) => loadLog(1, e.target.value)}
        />
      </div>
      <Sideways minWidth={800}>
        <Table
          rowKey="id"
          size="small"
          className="sms-log"
          dataSource={smsLog}
          locale={{ emptyText: 'سابقه‌ای وجود ندارد' }}
          pagination={{
            current: logPage,
            pageSize: LOG_PAGE_ROWS,
            showSizeChanger: false,
            total: smsLogTotal,
            showTotal: (n) => `مجموع ${n} رکورد`,
            onChange: (p) => loadLog(p, logSearch),
          }}
          columns={[
            { title: 'مخاطب', key: 'contact', render: (_, r) => r.contact_name || '—' },
            { title: 'شماره', dataIndex: 'phone' },
            { title: 'پیام', dataIndex: 'message', ellipsis: true },
            {
              title: 'وضعیت',
              key: 'status',
              render: (_, r) => <SmsLogStatusTag status={r.status} />,
            },
            { title: 'کمپین', key: 'campaign', render: (_, r) => r.campaign_title || 'مستقیم' },
            { title: 'تاریخ', key: 'at', render: (_, r) => toJalaliFromUtc(r.sent_at, STAMP) },
          ]}
        />
      </Sideways>
    </>
  );
}
