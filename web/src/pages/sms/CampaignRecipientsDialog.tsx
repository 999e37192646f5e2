// One campaign's recipients: its counts, a filter by outcome, a search and the
// shown rows' export. The filter and the search start afresh each time it opens.
import Button from 'antd/es/button';
import Checkbox from 'antd/es/checkbox';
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
  resendContactIds,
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
      {campaign && <Recipients viewing={campaign} onClose={onClose} />}
    </Modal>
  );
}

function Recipients({ viewing, onClose }: { viewing: SmsCampaign; onClose: () => void }) {
  const { message, modal } = useKitApp();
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
  // A closed campaign's failures go out again as a campaign of their own; the
  // recipients whose outcome is unknown only when the user asks for them.
  const resendFailures = (c: SmsCampaign) => {
    let includeUnknown = false;
    modal.confirm({
      title: 'ارسال دوباره به گیرندگان ناموفق',
      content: (
        <Space direction="vertical">
          <span>{`${counts.failed + counts.pending} گیرنده ناموفق دوباره پیامک می‌گیرند.`}</span>
          {counts.unknown > 0 && (
            <Checkbox onChange={(e) => (includeUnknown = e.target.checked)}>
              {`${counts.unknown} گیرنده نامعلوم هم فرستاده شوند (شاید پیامک را دو بار بگیرند)`}
            </Checkbox>
          )}
        </Space>
      ),
      okText: 'ارسال',
      cancelText: 'انصراف',
      onOk: async () => {
        const ids = resendContactIds(campaignRecipients, includeUnknown);
        if (ids.length === 0) return void message.warning('گیرنده‌ای برای ارسال دوباره نمانده است');
        try {
          await useSmsStore.getState().createCampaign({
            title: `${c.title} (ارسال دوباره)`,
            template_id: c.template_id ?? null,
            message_text: c.message_text ?? '',
            contact_ids: ids,
          });
          message.success('ارسال دوباره انجام شد');
          onClose();
        } catch (e) {
          message.error(errorText(e) || 'خطا در ایجاد کمپین');
        }
      },
    });
  };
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
        {viewing.unknown_count > 0 && (
          <Descriptions.Item label="نامعلوم">
            <span style={{ color: '#faad14' }}>{viewing.unknown_count}</span>
          </Descriptions.Item>
        )}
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
            ...(counts.unknown > 0 ? [{ value: 'unknown' as const, label: `نامعلوم (${counts.unknown})` }] : []),
            ...(counts.pending > 0 ? [{ value: 'pending' as const, label: `در انتظار (${counts.pending})` }] : []),
          ]}
        />
        <Input
          allowClear
          placeholder="جستجو نام یا شماره..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <Button
          className="sms-resend-failures"
          disabled={viewing.status === 'sending' || counts.failed + counts.pending + counts.unknown === 0}
          onClick={() => resendFailures(viewing)}
        >
          ارسال دوباره به ناموفق‌ها
        </Button>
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
