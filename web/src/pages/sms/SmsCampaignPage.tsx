// Text messages to the contacts: campaigns with their progress and
// recipients, new campaigns, templates, the full log and the gateway settings.
// The address "/sms-campaigns/log" opens the screen on its log.
import Card from 'antd/es/card';
import { memo, useEffect, useMemo, useState } from 'react';
import { useLocation } from 'react-router';
import { afterFirstPaint, usePaintedWhen } from '../../components/afterPaint';
import { useKitApp } from '../../components/kitApp';
import { PlainTabs } from '../../components/PlainTabs';
import { useContactStore } from '../../stores/contactStore';
import { useSmsStore } from '../../stores/smsStore';
import { CampaignsTab } from './CampaignsTab';
import { GatewaySettingsTab } from './GatewaySettingsTab';
import { NewCampaignTab } from './NewCampaignTab';
import { SmsLogTab } from './SmsLogTab';
import { loadLog } from './smsLogPages';
import { TemplatesTab } from './TemplatesTab';

const ignore = () => undefined;

// The counts above the tabs. Each number reads the store itself, and the
// cards around them are made once: a newly read list redraws its number
// alone, not the cards nor the tab bar, and a choice of tab leaves them all
// as they were.
const CampaignCount = memo(function CampaignCount() {
  return <strong style={{ color: '#1677ff' }}>{useSmsStore((s) => s.campaigns.length)}</strong>;
});
const CompletedCount = memo(function CompletedCount() {
  const campaigns = useSmsStore((s) => s.campaigns);
  const completed = useMemo(() => campaigns.filter((c) => c.status === 'completed').length, [campaigns]);
  return <strong style={{ color: '#52c41a' }}>{completed}</strong>;
});
const TemplateCount = memo(function TemplateCount() {
  return <strong style={{ color: '#722ed1' }}>{useSmsStore((s) => s.templates.length)}</strong>;
});
const SMS_COUNTS = (
  <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
    <Card size="small" style={{ flex: '1 1 180px' }}>
      کمپین‌ها: <CampaignCount />
    </Card>
    <Card size="small" style={{ flex: '1 1 180px' }}>
      تکمیل‌شده: <CompletedCount />
    </Card>
    <Card size="small" style={{ flex: '1 1 180px' }}>
      قالب‌ها: <TemplateCount />
    </Card>
  </div>
);

/** The tab an address opens the screen on: "/sms-campaigns/log" the log, any other the campaigns. */
export function smsTabOf(pathname: string): string {
  return pathname.replace(/\/+$/, '') === '/sms-campaigns/log' ? 'sms_log' : 'campaigns';
}

/**
 * The tabs and their panes, with the tab chosen kept here: a choice redraws
 * the strip and shows its pane, and leaves the card around them as it was.
 */
const SmsTabs = memo(function SmsTabs({ first }: { first: string }) {
  const [tab, setTab] = useState(first);
  // The log tab is drawn out of sight once the campaigns the screen opens on
  // are painted, so that choosing it only shows it: drawn on the click, its
  // table held up the tab's first paint many times over the log's own reads.
  const [logDrawn, setLogDrawn] = useState(false);
  // Until then nothing waits for a paint: the screen is not drawn again for it.
  const logKept = usePaintedWhen(logDrawn, logDrawn) && logDrawn;

  useEffect(() => {
    const s = useSmsStore.getState();
    let stop: (() => void) | undefined;
    let gone = false;
    useContactStore.getState().fetchContacts().catch(ignore);
    s.fetchSettings().catch(ignore);
    s.fetchTemplates().catch(ignore);
    s.fetchCampaigns()
      .catch(ignore)
      .then(() => {
        if (!gone) stop = afterFirstPaint(() => setLogDrawn(true));
      });
    loadLog(1, '');
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

  // Each tab's content made once: choosing a tab then redraws the tab bar and
  // shows its pane, and leaves the panes already drawn as they were.
  const panes = useMemo(
    () => ({
      campaigns: <CampaignsTab onNewCampaign={() => setTab('new_campaign')} />,
      newCampaign: <NewCampaignTab onSent={() => setTab('campaigns')} />,
      templates: <TemplatesTab />,
      log: <SmsLogTab />,
      settings: <GatewaySettingsTab />,
    }),
    [],
  );

  return (
    <PlainTabs
      id="sms-tabs"
      activeKey={tab}
      onChange={setTab}
      items={[
        { key: 'campaigns', label: 'کمپین‌ها', children: panes.campaigns, className: 'tab-pane-kept' },
        { key: 'new_campaign', label: 'کمپین جدید', children: panes.newCampaign },
        { key: 'templates', label: 'قالب‌ها', children: panes.templates },
        {
          key: 'sms_log',
          label: 'سابقه پیامک',
          children: panes.log,
          forceRender: logDrawn,
          className: logDrawn ? (logKept ? 'tab-pane-kept' : 'tab-pane-warming') : undefined,
        },
        { key: 'settings', label: 'تنظیمات', children: panes.settings },
      ]}
    />
  );
});

export function SmsCampaignPage() {
  const { message } = useKitApp();
  const { pathname } = useLocation();
  const sendResult = useSmsStore((s) => s.sendResult);

  // A send started elsewhere reports here how it went.
  useEffect(() => {
    if (!sendResult) return;
    if (sendResult.success) message.success(sendResult.message);
    else message.error(sendResult.message);
    useSmsStore.getState().clearSendResult();
  }, [sendResult, message]);

  return (
    <div className="sms-page">
      {SMS_COUNTS}
      <Card title="مدیریت پیامک و کمپین‌ها">
        {/* the router keeps the screen from one of its addresses to the other:
            a new address builds the tabs afresh on the tab it names */}
        <SmsTabs key={pathname} first={smsTabOf(pathname)} />
      </Card>
    </div>
  );
}

export default SmsCampaignPage;
