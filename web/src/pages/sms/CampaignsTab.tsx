// The campaigns with their progress, each opening its recipients.
import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import Progress from 'antd/es/progress';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useState } from 'react';
import { useKitApp } from '../../components/kitApp';
import { RowActions } from '../../components/RowActions';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import type { SmsCampaign } from '../../services/sms';
import { useSmsStore } from '../../stores/smsStore';
import { CampaignRecipientsDialog } from './CampaignRecipientsDialog';
import { campaignStatus, progressLine, progressPercent, STAMP } from './smsLogic';

export function CampaignsTab({ onNewCampaign }: { onNewCampaign: () => void }) {
  const { message } = useKitApp();
  const campaigns = useSmsStore((s) => s.campaigns);
  const loading = useSmsStore((s) => s.loading);
  const [viewing, setViewing] = useState<SmsCampaign | null>(null);
  const openRecipients = (c: SmsCampaign) => {
    setViewing(c);
    useSmsStore
      .getState()
      .fetchCampaignRecipients(c.id, null)
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری گیرندگان'));
  };
  const closeRecipients = () => {
    setViewing(null);
    useSmsStore.getState().clearCampaignRecipients();
  };

  return (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>کمپین‌های پیامکی</strong>
        <Button type="primary" onClick={onNewCampaign}>
          کمپین جدید
        </Button>
      </div>
      {campaigns.length === 0 && !loading ? (
        <Empty description="کمپینی ثبت نشده" />
      ) : (
        <Table<SmsCampaign>
          rowKey="id"
          size="small"
          className="sms-campaigns"
          dataSource={campaigns}
          scroll={{ x: 720 }}
          pagination={{ pageSize: 20, showSizeChanger: true }}
          columns={[
            { title: 'عنوان', key: 'title', render: (_, c) => <strong>{c.title}</strong> },
            {
              title: 'وضعیت',
              key: 'status',
              render: (_, c) => <Tag color={campaignStatus(c.status).color}>{campaignStatus(c.status).label}</Tag>,
            },
            {
              title: 'پیشرفت',
              key: 'progress',
              width: 200,
              render: (_, c) => (
                <>
                  <Progress
                    percent={progressPercent(c)}
                    size="small"
                    status={c.status === 'failed' ? 'exception' : undefined}
                  />
                  <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                    {progressLine(c)}
                  </Typography.Text>
                </>
              ),
            },
            { title: 'تاریخ', key: 'at', render: (_, c) => toJalali(c.created_at, STAMP) },
            {
              title: 'عملیات',
              key: 'actions',
              render: (_, c) => (
                <RowActions
                  confirm="حذف این کمپین؟"
                  onDelete={() => useSmsStore.getState().deleteCampaign(c.id)}
                  before={
                    <Button size="small" type="primary" ghost onClick={() => openRecipients(c)}>
                      مشاهده گیرندگان
                    </Button>
                  }
                />
              ),
            },
          ]}
        />
      )}
      <CampaignRecipientsDialog campaign={viewing} onClose={closeRecipients} />
    </>
  );
}
