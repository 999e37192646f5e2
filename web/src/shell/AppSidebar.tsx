import { CustomerServiceOutlined, MenuFoldOutlined, MenuUnfoldOutlined } from '../components/icons';
import Button from 'antd/es/button';
import Layout from 'antd/es/layout';
import Menu from 'antd/es/menu';
import Modal from 'antd/es/modal';
import Tooltip from 'antd/es/tooltip';
import { useMemo, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import logoDark from '../../assets/OrvandiMaxDark.png';
import logoLight from '../../assets/OrvandiMax.png';
import { preloadScreenAt, SCREENS } from '../pages/screens';
import { openExternal } from '../transport/commandClient';
import {
  APP_VERSION,
  DOCS_CATEGORY_URL,
  DOWNLOAD_URL,
  PRODUCT_NAME,
  SUPPORT_TICKET_URL,
  TAGLINE,
} from '../formatting/constants';
import { toPersianDigits } from '../formatting/digits';
import { MENU_ICONS } from './menuIcons';
import { selectedMenuKey, visibleMenu, type ScreenName } from '../routes';
import { accessOf, useSessionStore } from '../stores/sessionStore';
import { useSettingsStore } from '../stores/settingsStore';
import { useKitApp } from '../components/kitApp';

export const SIDEBAR_WIDTH = 200;
export const SIDEBAR_FOLDED_WIDTH = 80;

export function hasScreen(screen: ScreenName): boolean {
  return !!SCREENS[screen];
}

export function useOpenExternal() {
  const { message } = useKitApp();
  return (url: string) => {
    openExternal(url).catch((error) => message.error(error instanceof Error ? error.message : String(error)));
  };
}

function SupportDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const openUrl = useOpenExternal();
  return (
    <Modal open={open} title="پشتیبانی" footer={null} onCancel={onClose} destroyOnHidden>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        <Button block onClick={() => openUrl(DOCS_CATEGORY_URL)}>
          مستندات و راهنما
        </Button>
        <Button block onClick={() => openUrl(DOWNLOAD_URL)}>
          دانلود و بررسی به‌روزرسانی
        </Button>
        <Button block onClick={() => openUrl(SUPPORT_TICKET_URL)}>
          ارسال تیکت
        </Button>
      </div>
    </Modal>
  );
}

export function AppSidebar({ collapsed, onToggle }: { collapsed: boolean; onToggle: () => void }) {
  const navigate = useNavigate();
  const location = useLocation();
  const session = useSessionStore((s) => s.session);
  const permissions = useSessionStore((s) => s.permissions);
  const theme = useSettingsStore((s) => s.theme);
  const [supportOpen, setSupportOpen] = useState(false);

  const rows = useMemo(() => visibleMenu(accessOf(session, permissions), hasScreen), [session, permissions]);
  const logo = theme === 'dark' ? logoDark : logoLight;
  const version = `نسخه ${toPersianDigits(APP_VERSION)}`;

  return (
    <Layout.Sider
      className="app-sidebar"
      theme="light"
      collapsed={collapsed}
      width={SIDEBAR_WIDTH}
      collapsedWidth={SIDEBAR_FOLDED_WIDTH}
      trigger={null}
      style={{
        position: 'fixed',
        insetInlineStart: 0,
        top: 0,
        bottom: 0,
        height: 'var(--app-height)',
        zIndex: 100,
        overflow: 'hidden',
      }}
    >
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
        <div
          style={{
            height: collapsed ? 64 : 72,
            display: 'flex',
            flexDirection: 'column',
            alignItems: 'center',
            justifyContent: 'center',
            flex: 'none',
          }}
        >
          <img src={logo} alt={PRODUCT_NAME} width={collapsed ? 36 : 48} height={collapsed ? 36 : 48} />
          {collapsed ? null : <div style={{ fontSize: 11, opacity: 0.7 }}>{TAGLINE}</div>}
        </div>
        <div style={{ textAlign: 'center', flex: 'none' }}>
          <Button
            type="text"
            aria-label={collapsed ? 'باز کردن منو' : 'جمع کردن منو'}
            icon={collapsed ? <MenuUnfoldOutlined /> : <MenuFoldOutlined />}
            onClick={onToggle}
          />
        </div>
        <div style={{ flex: 1, overflowY: 'auto', overflowX: 'hidden' }}>
          <Menu
            className="app-sidebar-menu"
            mode="inline"
            theme="light"
            selectedKeys={[selectedMenuKey(location.pathname)]}
            items={rows.map((row) => ({ key: row.path, icon: MENU_ICONS[row.icon], label: row.label }))}
            onClick={({ key }) => {
              // The screen's chunk is asked for with the click: left to the
              // render, it was asked for only once the shell around it had
              // been drawn again for the new address, and the screen then
              // waited for it before it could send its own reads.
              void preloadScreenAt(String(key));
              navigate(String(key));
            }}
          />
        </div>
        <div style={{ flex: 'none', padding: 8, textAlign: 'center', borderTop: '1px solid rgba(128,128,128,0.15)' }}>
          {collapsed ? (
            <>
              <div style={{ fontSize: 11, opacity: 0.7, marginBottom: 4 }}>{version}</div>
              <Tooltip title="پشتیبانی">
                <Button aria-label="پشتیبانی" icon={<CustomerServiceOutlined />} onClick={() => setSupportOpen(true)} />
              </Tooltip>
            </>
          ) : (
            <>
              <Button block icon={<CustomerServiceOutlined />} onClick={() => setSupportOpen(true)}>
                پشتیبانی
              </Button>
              <div style={{ fontSize: 11, opacity: 0.7, marginTop: 4 }}>{version}</div>
            </>
          )}
        </div>
      </div>
      <SupportDialog open={supportOpen} onClose={() => setSupportOpen(false)} />
    </Layout.Sider>
  );
}
