// The campaigns with their progress, each opening its recipients.
import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import useTypographyStyle from 'antd/es/typography/style';
import { ConfigContext } from 'antd/es/config-provider';
import Pagination from 'antd/es/pagination';
import { memo, useCallback, useContext, useMemo, useState } from 'react';
import { PLAIN_ICONS } from '../../components/icons';
import { useHeadFirst } from '../../components/afterPaint';
import { KitStyleWarmer } from '../../components/KitStyleWarmer';
import { useKitTableSettled } from '../../components/kitSettled';
import { usePlainProgress } from '../../components/PlainProgress';
import { usePlainTags } from '../../components/PlainTag';
import { LIGHT_BODY, LIGHT_ROWS_CLASS, LightRows } from '../../components/LightRows';
import { useKitApp } from '../../components/kitApp';
import { deleteWithNotice } from '../../components/RowActions';
import { usePlainButtons, type PlainButtons } from '../../components/PlainButtons';
import { Sideways } from '../../components/Sideways';
import { SharedPopups, useSharedPopups } from '../../components/SharedPopups';
import { toJalaliFromUtc } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import type { SmsCampaign } from '../../services/sms';
import { useSmsStore } from '../../stores/smsStore';
import { CampaignRecipientsDialog } from './CampaignRecipientsDialog';
import { campaignStatus, progressLine, progressPercent, STAMP } from './smsLogic';

const SMALL_TEXT = { fontSize: 12 };

// The closed dialog is left as it was when the tab draws a newly read list.
const RecipientsDialog = memo(CampaignRecipientsDialog);

/** The class list of the kit's secondary text (Typography.Text type="secondary"). */
function useSecondaryTextClass(): string {
  const { getPrefixCls, direction } = useContext(ConfigContext);
  const prefix = getPrefixCls('typography');
  const [hashId, cssVarCls] = useTypographyStyle(prefix);
  return `${prefix}${direction === 'rtl' ? ` ${prefix}-rtl` : ''} ${prefix}-secondary ${hashId} ${cssVarCls}`;
}

/** A campaign row's recipients button and its delete, asked through the table's one shared confirmation. */
const CampaignActions = memo(function CampaignActions({
  campaign,
  buttons,
  onRecipients,
}: {
  campaign: SmsCampaign;
  buttons: PlainButtons;
  onRecipients: (c: SmsCampaign) => void;
}) {
  const { message } = useKitApp();
  const shared = useSharedPopups();
  return buttons.space([
    buttons.ghost('مشاهده گیرندگان', () => onRecipients(campaign)),
    buttons.dangerIcon(PLAIN_ICONS.delete, 'حذف', (e) =>
      shared?.confirm(e.currentTarget, {
        title: 'حذف این کمپین؟',
        okText: 'بله',
        cancelText: 'خیر',
        onConfirm: () => void deleteWithNotice(() => useSmsStore.getState().deleteCampaign(campaign.id), message),
      }),
    ),
  ]);
});

export function CampaignsTab({ onNewCampaign }: { onNewCampaign: () => void }) {
  const { message } = useKitApp();
  const campaigns = useSmsStore((s) => s.campaigns);
  // The store's busy flag is shared by all its reads: the settings or the
  // templates answered first end it while the campaigns are still on the way,
  // so the empty state waits for the campaigns' own answer. Until then the
  // table stands (its components' styles made while the list is on the way).
  // The flag is read only as part of that: each of the other reads started
  // and ended drew the tab and its table again while the list's slices came.
  const read = useSmsStore((s) => s.campaignsRead);
  const empty = useSmsStore((s) => s.campaigns.length === 0 && !s.loading && s.campaignsRead);
  const waiting = !read && campaigns.length === 0;
  // the table drawn once more while the list is on the way, not between its arrival and its paint
  useKitTableSettled(waiting);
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
  // A row's tag, bar and count line are plain elements with the kit's
  // classes, resolved once here: the kit's own made most of a page's time.
  const tags = usePlainTags();
  const tagClass = tags.classOf;
  const progress = usePlainProgress();
  const secondary = useSecondaryTextClass();
  const buttons = usePlainButtons();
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
        render: (_, c) => (
          <span className={tagClass(campaignStatus(c.status).color)}>{campaignStatus(c.status).label}</span>
        ),
      },
      {
        title: 'پیشرفت',
        key: 'progress',
        width: 200,
        render: (_, c) => (
          <>
            {progress(progressPercent(c), c.status === 'failed' ? 'exception' : undefined)}
            <span className={secondary} style={SMALL_TEXT}>
              {progressLine(c)}
            </span>
          </>
        ),
      },
      { title: 'تاریخ', key: 'at', render: (_, c) => toJalaliFromUtc(c.created_at, STAMP) },
      {
        title: 'عملیات',
        key: 'actions',
        render: (_, c) => <CampaignActions campaign={c} buttons={buttons} onRecipients={openRecipients} />,
      },
    ];
  }, [message, tagClass, progress, secondary, buttons]);
  const closeRecipients = useCallback(() => {
    setViewing(null);
    useSmsStore.getState().clearCampaignRecipients();
  }, []);
  // The heading and its button made once: a newly read list leaves them as they were.
  const heading = useMemo(
    () => (
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>کمپین‌های پیامکی</strong>
        <Button type="primary" onClick={onNewCampaign}>
          کمپین جدید
        </Button>
      </div>
    ),
    [onNewCampaign],
  );

  return (
    <>
      {heading}
      {empty ? (
        <Empty description="کمپینی ثبت نشده" />
      ) : (
        <SharedPopups>
          {tags.styles}
          <Sideways minWidth={720}>
            <LightRows columns={columns} sortedKey={null}>
              <Table<SmsCampaign>
                rowKey="id"
                size="small"
                className={`sms-campaigns ${LIGHT_ROWS_CLASS}`}
                components={LIGHT_BODY}
                dataSource={drawn}
                pagination={
                  // under the rest of the page: drawn with it, after the rows in view
                  drawn.length < pageRows.length
                    ? false
                    : {
                        current,
                        pageSize: paging.pageSize,
                        total: campaigns.length,
                        showSizeChanger: true,
                        onChange: (page, pageSize) => setPaging({ current: page, pageSize }),
                      }
                }
                columns={columns}
              />
            </LightRows>
          </Sideways>
        </SharedPopups>
      )}
      {/* the pager under the rows (the rows' own tags, bars and buttons bring
          their styles with the tab), until the first rows are painted: gone in
          the same render as the rows came, its styles were dropped and made again */}
      <KitStyleWarmer active={waiting || drawn.length < pageRows.length}>{WARMED_PAGER}</KitStyleWarmer>
      <RecipientsDialog campaign={viewing} onClose={closeRecipients} />
    </>
  );
}

// The warmer's pager, made once: the render that brings the list then leaves
// it as it was instead of drawing the pager and its size choice again.
const WARMED_PAGER = <Pagination size="small" total={1} showSizeChanger />;
