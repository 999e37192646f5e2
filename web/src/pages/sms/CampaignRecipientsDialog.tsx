// One campaign's recipients: its counts, a filter by outcome, a search and the
// shown rows' export. The filter and the search start afresh each time it opens.
import Button from 'antd/es/button';
import Descriptions from 'antd/es/descriptions';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Segmented from 'antd/es/segmented';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useMemo, useState } from 'react';
import { useKitApp } from '../../components/kitApp';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { buildStyledWorkbook, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import type { SmsCampaign } from '../../services/sms';
import { useSmsStore } from '../../stores/smsStore';
import {
  exportFileName,
  filterRecipients,
  recipientCounts,
  recipientStatus,
  STAMP,
  type RecipientFilter,
} from './smsLogic';

export function CampaignRecipientsDialog({ campaign, onClose }: { campaign: SmsCampaign | null; onClose: () => void }) {
  return (
    <Modal
      open={campaign !== null}
      title={`گیرندگان کمپین: ${campaign?.title ?? ''}`}
      width={760}
      footer={null}
      onCancel={onClose}
      destroyOnHidden
    >
      {campaign && <Recipients viewing={campaign} />}
    </Modal>
  );
}

function Recipients({ viewing }: { viewing: SmsCampaign }) {
  const { message } = useKitApp();
  const campaignRecipients = useSmsStore((s) => s.campaignRecipients);
  const loading = useSmsStore((s) => s.loading);
  const [filter, setFilter] = useState<RecipientFilter>('all');
  const [search, setSearch] = useState('');
  const [exporting, setExporting] = useState(false);
  const shownRecipients = useMemo(
    () => filterRecipients(campaignRecipients, filter, search),
    [campaignRecipients, filter, search],
  );
  const counts = recipientCounts(campaignRecipients);
  const exportRecipients = async () => {
    if (shownRecipients.length === 0) {
      message.warning('رکوردی برای خروجی وجود ندارد');
      return;
    }
    setExporting(true);
    try {
      const bytes = await buildStyledWorkbook([
        {
          name: 'گیرندگان-کمپین',
          title: `گیرندگان کمپین پیامک — ${shownRecipients.length.toLocaleString('en-US')} نفر`,
          titleTone: 'info',
          columns: [
            { header: 'مخاطب', key: 'contact' },
            { header: 'شماره', key: 'phone', align: 'left' },
            { header: 'وضعیت', key: 'status', align: 'center' },
            { header: 'زمان ارسال', key: 'sent_at', type: 'date' },
            { header: 'خطا', key: 'error', wrap: true },
          ],
          rows: shownRecipients.map((r) => ({
            contact: r.contact_name ?? '',
            phone: r.phone,
            status: recipientStatus(r.status).label,
            sent_at: r.sent_at ?? '',
            error: r.error_message ?? '',
          })),
          emptyText: 'گیرنده‌ای برای نمایش وجود ندارد',
        },
      ]);
      const path = await saveWorkbookWithDialog(bytes, exportFileName(viewing?.title, todayStamp()));
      if (path) message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا در خروجی اکسل');
    } finally {
      setExporting(false);
    }
  };

  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Descriptions bordered size="small" column={3}>
        <Descriptions.Item label="کل گیرندگان">{viewing.recipient_count}</Descriptions.Item>
        <Descriptions.Item label="موفق">
          <span style={{ color: '#52c41a' }}>{viewing.sent_count}</span>
        </Descriptions.Item>
        <Descriptions.Item label="ناموفق">
          <span style={{ color: '#ff4d4f' }}>{viewing.failed_count}</span>
        </Descriptions.Item>
      </Descriptions>
      <Space wrap>
        <Segmented<RecipientFilter>
          aria-label="نمایش گیرندگان"
          value={filter}
          onChange={setFilter}
          options={[
            { value: 'all', label: `همه (${counts.all})` },
            { value: 'sent', label: `موفق (${counts.sent})` },
            { value: 'failed', label: `ناموفق (${counts.failed})` },
            ...(counts.pending > 0 ? [{ value: 'pending' as const, label: `در انتظار (${counts.pending})` }] : []),
          ]}
        />
        <Input
          allowClear
          placeholder="جستجو نام یا شماره..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <Button loading={exporting} disabled={shownRecipients.length === 0} onClick={() => void exportRecipients()}>
          خروجی اکسل
        </Button>
      </Space>
      <Table
        rowKey="id"
        size="small"
        className="sms-recipients"
        dataSource={shownRecipients}
        loading={loading}
        scroll={{ x: 640, y: 360 }}
        pagination={{ pageSize: 20 }}
        locale={{ emptyText: 'گیرنده‌ای یافت نشد' }}
        columns={[
          { title: 'مخاطب', key: 'contact', render: (_, r) => r.contact_name || '—' },
          { title: 'شماره', dataIndex: 'phone' },
          {
            title: 'وضعیت',
            key: 'status',
            render: (_, r) => <Tag color={recipientStatus(r.status).color}>{recipientStatus(r.status).label}</Tag>,
          },
          { title: 'زمان ارسال', key: 'at', render: (_, r) => (r.sent_at ? toJalali(r.sent_at, STAMP) : '—') },
          {
            title: 'خطا',
            key: 'error',
            render: (_, r) =>
              r.status === 'failed' && r.error_message ? (
                <Typography.Text type="danger">{r.error_message}</Typography.Text>
              ) : (
                '—'
              ),
          },
        ]}
      />
    </Space>
  );
}
