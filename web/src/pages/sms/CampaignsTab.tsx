// The campaigns with their progress, each opening its recipients.
import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import Progress from 'antd/es/progress';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import Pagination from 'antd/es/pagination';
import Space from 'antd/es/space';
import { useMemo, useState } from 'react';
import { useHeadFirst } from '../../components/afterPaint';
import { KitStyleWarmer } from '../../components/KitStyleWarmer';
import { useKitApp } from '../../components/kitApp';
import { RowActions } from '../../components/RowActions';
import { Sideways } from '../../components/Sideways';
import { SharedPopups } from '../../components/SharedPopups';
import { toJalaliFromUtc } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import type { SmsCampaign } from '../../services/sms';
import { useSmsStore } from '../../stores/smsStore';
import { CampaignRecipientsDialog } from './CampaignRecipientsDialog';
import { campaignStatus, progressLine, progressPercent, STAMP } from './smsLogic';

export function CampaignsTab({ onNewCampaign }: { onNewCampaign: () => void }) {
  const { message } = useKitApp();
  const campaigns = useSmsStore((s) => s.campaigns);
  const loading = useSmsStore((s) => s.loading);
  // The store's busy flag is shared by all its reads: the settings or the
  // templates answered first end it while the campaigns are still on the way,
  // so the empty state waits for the campaigns' own answer. Until then the
  // table stands (its components' styles made while the list is on the way).
  const read = useSmsStore((s) => s.campaignsRead);
  const waiting = !read && campaigns.length === 0;
  const [viewing, setViewing] = useState<SmsCampaign | null>(null);
  const [paging, setPaging] = useState({ current: 1, pageSize: 20 });
  // Of a newly read list, the rows in view are drawn first and the rest of
  // the page from the frame after.
  const lastPage = Math.max(1, Math.ceil(campaigns.length / paging.pageSize));
  const current = Math.min(paging.current, lastPage);
  const pageRows = useMemo(
    () => campaigns.slice((current - 1) * paging.pageSize, current * paging.pageSize),
    [campaigns, current, paging.pageSize],
  );
  const drawn = useHeadFirst(pageRows, campaigns, undefined);
  // Made once, so that a render of the tab (a dialog opened, the rest of a
  // page drawn) leaves the rows already drawn as they were.
  const columns = useMemo<ColumnsType<SmsCampaign>>(() => {
    const openRecipients = (c: SmsCampaign) => {
      setViewing(c);
      useSmsStore
        .getState()
        .fetchCampaignRecipients(c.id, null)
        .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری گیرندگان'));
    };
    return [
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
      { title: 'تاریخ', key: 'at', render: (_, c) => toJalaliFromUtc(c.created_at, STAMP) },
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
    ];
  }, [message]);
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
      {campaigns.length === 0 && !loading && read ? (
        <Empty description="کمپینی ثبت نشده" />
      ) : (
        <SharedPopups>
          <Sideways minWidth={720}>
            <Table<SmsCampaign>
              rowKey="id"
              size="small"
              className="sms-campaigns"
              dataSource={drawn}
              pagination={{
                current,
                pageSize: paging.pageSize,
                total: campaigns.length,
                showSizeChanger: true,
                onChange: (page, pageSize) => setPaging({ current: page, pageSize }),
              }}
              columns={columns}
            />
          </Sideways>
        </SharedPopups>
      )}
      {/* a row's tag, progress and buttons and the pager, while the campaigns are on the way */}
      <KitStyleWarmer active={waiting}>
        <Tag color="green" />
        <Progress percent={50} size="small" status="exception" />
        <Typography.Text type="secondary" />
        <Space>
          <Button size="small" type="primary" ghost />
          <Button size="small" type="text" danger />
        </Space>
        <Pagination size="small" total={1} showSizeChanger />
      </KitStyleWarmer>
      <CampaignRecipientsDialog campaign={viewing} onClose={closeRecipients} />
    </>
  );
}
