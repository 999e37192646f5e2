import {
  BellOutlined,
  LeftOutlined,
  CheckCircleFilled,
  CheckOutlined,
  ClearOutlined,
  CloseCircleFilled,
  DeleteOutlined,
  ExclamationCircleFilled,
  InfoCircleFilled,
  MoonOutlined,
  SearchOutlined,
  SunOutlined,
  SyncOutlined,
  UserOutlined,
  ZoomInOutlined,
  ZoomOutOutlined,
} from '../components/icons';
import Badge from 'antd/es/badge';
import Button from 'antd/es/button';
import Dropdown from 'antd/es/dropdown';
import Empty from 'antd/es/empty';
import Popover from 'antd/es/popover';
import Space from 'antd/es/space';
import Tooltip from 'antd/es/tooltip';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { SCREENS } from '../pages/screens';
import { longJalali, toJalaliFromUtc } from '../formatting/dates';
import { toPersianDigits } from '../formatting/digits';
import { GlobalSearch } from './GlobalSearch';
import { roleLabel } from '../formatting/labels';
import {
  announcementsBuilt,
  linkifyRuns,
  notificationsBuilt,
  useNotificationStore,
  type NotificationItem,
} from '../stores/notificationStore';
import { displayName, useSessionStore } from '../stores/sessionStore';
import { useOpenExternal } from './AppSidebar';
import { DASHBOARD_LAYOUTS, normalizeDashboardLayout, useSettingsStore } from '../stores/settingsStore';
import { useKitApp } from '../components/kitApp';

function LevelIcon({ level }: { level?: string | null }) {
  if (level === 'success') return <CheckCircleFilled style={{ color: '#52c41a' }} />;
  if (level === 'error') return <CloseCircleFilled style={{ color: '#ff4d4f' }} />;
  if (level === 'warning') return <ExclamationCircleFilled style={{ color: '#faad14' }} />;
  return <InfoCircleFilled style={{ color: '#1677ff' }} />;
}

function NotificationMessage({ text }: { text: string }) {
  const openUrl = useOpenExternal();
  return (
    <div className="notification-message">
      {linkifyRuns(text).map((run, i) =>
        run.url ? (
          <a
            key={i}
            href={run.url}
            dir="ltr"
            onClick={(event) => {
              event.preventDefault();
              event.stopPropagation();
              openUrl(run.url as string);
            }}
          >
            {run.text}
          </a>
        ) : (
          <span key={i}>{run.text}</span>
        ),
      )}
    </div>
  );
}

// The bell holds the program's own messages and the maker's announcements
// only; what the user schedules is kept on its own screens, and the empty
// panel says where, so that nobody waits here for a reminder.
const NO_NOTIFICATIONS = 'اعلانی نیست';
const WHERE_REMINDERS_ARE = 'یادآورها در «تقویم مالی» و پیگیری‌ها و وظایف در «CRM» دیده می‌شوند.';

function NotificationsPanel() {
  const { message } = useKitApp();
  const store = useNotificationStore();
  const sync = async () => {
    const count = await store.syncRemoteAnnouncements();
    if (count === undefined) message.error('بررسی اعلان‌ها ناموفق بود. اتصال اینترنت را بررسی کنید.');
    else if (count > 0) message.success(`${toPersianDigits(count)} اعلان جدید دریافت شد`);
    else message.info('اعلان جدیدی موجود نیست');
  };
  const entry = (n: NotificationItem) => (
    <div
      key={n.id}
      className="notification-entry"
      onClick={() => {
        if (!n.is_read) void store.markAsRead(n.id);
      }}
      style={{
        display: 'flex',
        gap: 8,
        padding: 8,
        borderRadius: 6,
        cursor: n.is_read ? 'default' : 'pointer',
        background: n.is_read ? undefined : 'var(--orv-primary-bg)',
      }}
    >
      <span style={{ paddingTop: 2 }}>
        <LevelIcon level={n.level} />
      </span>
      <div style={{ flex: 1, minWidth: 0 }}>
        <div style={{ fontWeight: n.is_read ? 400 : 700 }}>{n.title}</div>
        {n.message ? <NotificationMessage text={n.message} /> : null}
        <div style={{ fontSize: 11, opacity: 0.6 }}>{toJalaliFromUtc(n.created_at) || n.created_at}</div>
      </div>
      <Button
        size="small"
        type="text"
        aria-label="حذف"
        icon={<DeleteOutlined />}
        onClick={(event) => {
          event.stopPropagation();
          void store.deleteNotification(n.id);
        }}
      />
    </div>
  );
  return (
    <div style={{ width: 340 }}>
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>اعلان‌ها</strong>
        <Space size={4}>
          {announcementsBuilt() ? (
            <Tooltip title="بررسی اعلان جدید">
              <Button
                size="small"
                type="text"
                aria-label="بررسی اعلان جدید"
                disabled={store.syncingAnnouncements}
                icon={<SyncOutlined spin={store.syncingAnnouncements} />}
                onClick={() => void sync()}
              />
            </Tooltip>
          ) : null}
          {store.notifications.length > 0 ? (
            <>
              <Tooltip title="علامت‌گذاری همه به‌عنوان خوانده‌شده">
                <Button
                  size="small"
                  type="text"
                  aria-label="علامت‌گذاری همه به‌عنوان خوانده‌شده"
                  icon={<CheckOutlined />}
                  onClick={() => void store.markAllAsRead()}
                />
              </Tooltip>
              <Tooltip title="پاک کردن همه">
                <Button
                  size="small"
                  type="text"
                  aria-label="پاک کردن همه"
                  icon={<ClearOutlined />}
                  onClick={() => void store.clearAll()}
                />
              </Tooltip>
            </>
          ) : null}
        </Space>
      </div>
      {store.notifications.length === 0 ? (
        <Empty
          className="notifications-empty"
          image={Empty.PRESENTED_IMAGE_SIMPLE}
          description={
            <>
              <div>{NO_NOTIFICATIONS}</div>
              <div style={{ fontSize: 12, opacity: 0.75 }}>{WHERE_REMINDERS_ARE}</div>
            </>
          }
        />
      ) : (
        <div style={{ maxHeight: 360, overflowY: 'auto' }}>{store.notifications.map(entry)}</div>
      )}
    </div>
  );
}

function useToday(): string {
  const [today, setToday] = useState(() => longJalali(new Date()));
  useEffect(() => {
    const timer = setInterval(() => setToday(longJalali(new Date())), 60_000);
    return () => clearInterval(timer);
  }, []);
  return today;
}

// The kit's arrow of a submenu in a drop-down names itself "left"; the same
// arrow, quiet, keeps "طرح داشبورد" the item's whole name.
const SUBMENU_ARROW = (
  <span className="ant-dropdown-menu-submenu-arrow">
    <LeftOutlined className="ant-dropdown-menu-submenu-arrow-icon" />
  </span>
);

export function AppHeader() {
  const navigate = useNavigate();
  const today = useToday();
  const unreadCount = useNotificationStore((s) => s.unreadCount);
  const session = useSessionStore((s) => s.session);
  const logout = useSessionStore((s) => s.logout);
  const theme = useSettingsStore((s) => s.theme);
  const uiZoom = useSettingsStore((s) => s.uiZoom);
  const dashboardLayout = useSettingsStore((s) => s.dashboardLayout);
  const [searchOpen, setSearchOpen] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);
  // The user menu and its layout submenu, held here so that a choice closes
  // both: the submenu would otherwise stay open over the screen while the
  // pointer rests on it.
  const [menuOpen, setMenuOpen] = useState(false);
  const [submenus, setSubmenus] = useState<string[]>([]);
  const settings = useSettingsStore.getState;

  const name = displayName(session);
  const roles = (session?.roles ?? []).map(roleLabel).join('، ');
  const dark = theme === 'dark';

  const toggleTheme = () => {
    const next = dark ? 'light' : 'dark';
    void settings().setSetting('theme', next);
  };

  const menuItems = [
    {
      key: 'who',
      disabled: true,
      label: (
        <div>
          <div>{name}</div>
          <div style={{ fontSize: 12 }}>{roles}</div>
        </div>
      ),
    },
    { type: 'divider' as const },
    {
      key: 'dashboard-layout',
      label: 'طرح داشبورد',
      children: DASHBOARD_LAYOUTS.map((layout) => ({
        key: `layout:${layout.id}`,
        label: layout.title,
        disabled: layout.id === dashboardLayout,
      })),
    },
    ...(SCREENS.Settings ? [{ key: 'appearance', label: 'تنظیمات ظاهر' }] : []),
    { type: 'divider' as const },
    { key: 'logout', label: 'خروج از سیستم', danger: true },
  ];

  const onMenu = ({ key }: { key: string }) => {
    setMenuOpen(false);
    setSubmenus([]);
    if (key.startsWith('layout:')) {
      const layout = key.slice('layout:'.length);
      void settings().setSetting('dashboardLayout', normalizeDashboardLayout(layout));
    } else if (key === 'appearance') {
      navigate('/settings');
    } else if (key === 'logout') {
      void logout();
    }
  };

  return (
    <header
      className="app-header"
      style={{
        position: 'sticky',
        top: 0,
        zIndex: 10,
        padding: '0 24px',
        height: 56,
        flex: 'none',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        background: dark ? '#1f1f1f' : '#ffffff',
        boxShadow: '0 1px 4px rgba(0,0,0,0.08)',
      }}
    >
      <Space size={16} align="center">
        <span className="header-date" style={{ fontSize: 18, fontWeight: 700 }}>
          {today}
        </span>
        {notificationsBuilt() ? (
          <Popover
            trigger="click"
            placement="bottomRight"
            open={panelOpen}
            onOpenChange={setPanelOpen}
            content={<NotificationsPanel />}
          >
            {/* the tooltip gives way to the open panel, whose heading it would cover */}
            <Tooltip
              title={unreadCount > 0 ? `${toPersianDigits(unreadCount)} اعلان جدید` : 'اعلان‌ها'}
              open={panelOpen ? false : undefined}
            >
              <Badge count={unreadCount} size="small">
                <Button type="text" aria-label="اعلان‌ها" icon={<BellOutlined style={{ fontSize: 18 }} />} />
              </Badge>
            </Tooltip>
          </Popover>
        ) : null}
      </Space>
      <Space size={4} align="center">
        <Tooltip title="کوچک کردن نوشته‌ها و آیتم‌ها">
          <Button
            type="text"
            aria-label="کوچک کردن نوشته‌ها و آیتم‌ها"
            disabled={uiZoom <= 70}
            icon={<ZoomOutOutlined />}
            onClick={() => settings().setUiZoom(settings().uiZoom - 10)}
          />
        </Tooltip>
        <Tooltip title="بزرگ کردن نوشته‌ها و آیتم‌ها">
          <Button
            type="text"
            aria-label="بزرگ کردن نوشته‌ها و آیتم‌ها"
            disabled={uiZoom >= 150}
            icon={<ZoomInOutlined />}
            onClick={() => settings().setUiZoom(settings().uiZoom + 10)}
          />
        </Tooltip>
        <Tooltip title="جستجو">
          <Button type="text" aria-label="جستجو" icon={<SearchOutlined />} onClick={() => setSearchOpen(true)} />
        </Tooltip>
        <Tooltip title={dark ? 'حالت روشن' : 'حالت تاریک'}>
          <Button
            type="text"
            aria-label={dark ? 'حالت روشن' : 'حالت تاریک'}
            icon={dark ? <SunOutlined /> : <MoonOutlined />}
            onClick={toggleTheme}
          />
        </Tooltip>
        <Dropdown
          menu={{
            items: menuItems,
            onClick: onMenu,
            expandIcon: SUBMENU_ARROW,
            openKeys: submenus,
            // the pointer resting on the closing submenu would open it again
            onOpenChange: (keys) => setSubmenus(menuOpen ? keys : []),
          }}
          trigger={['click']}
          destroyOnHidden
          open={menuOpen}
          onOpenChange={(open) => {
            setMenuOpen(open);
            if (!open) setSubmenus([]);
          }}
        >
          <Button type="text" className="user-menu" icon={<UserOutlined />}>
            {name}
          </Button>
        </Dropdown>
      </Space>
      <GlobalSearch open={searchOpen} onClose={() => setSearchOpen(false)} />
    </header>
  );
}
