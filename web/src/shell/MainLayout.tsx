import { DatabaseOutlined, UserOutlined } from '../components/icons';
import Button from 'antd/es/button';
import Spin from 'antd/es/spin';
import theme from 'antd/es/theme';
import Tooltip from 'antd/es/tooltip';
import { Suspense, useEffect, useMemo, useState } from 'react';
import { Route, Routes, useLocation } from 'react-router';
import { SCREENS } from '../pages/screens';
import { AppHeader } from './AppHeader';
import { AppSidebar, hasScreen, SIDEBAR_FOLDED_WIDTH, SIDEBAR_WIDTH } from './AppSidebar';
import { EmptyScreen } from './EmptyScreen';
import { currentNetworkMode, getServerUrl } from '../transport/commandClient';
import { RedirectOnArrival, RequireGuard } from './guards';
import { LeaveGuard } from '../components/leaveGuard';
import { roleLabel } from '../formatting/labels';
import { landingPath, ROUTES, screenTitle } from '../routes';
import { accessOf, displayName, useSessionStore } from '../stores/sessionStore';
import { connectionStatusBuilt, useConnectionStore } from '../stores/connectionStore';
import { useSettingsStore } from '../stores/settingsStore';

function ScreenSpinner() {
  return (
    <div style={{ display: 'flex', justifyContent: 'center', padding: 48 }}>
      <Spin size="large" />
    </div>
  );
}

function Footer() {
  const session = useSessionStore((s) => s.session);
  const logout = useSessionStore((s) => s.logout);
  const databasePath = useConnectionStore((s) => s.databasePath);
  const dark = useSettingsStore((s) => s.theme) === 'dark';
  const client = currentNetworkMode() === 'client';
  const server = getServerUrl();
  // Without the status command the path is unknown, not missing: say nothing about it.
  const known = client || connectionStatusBuilt();
  const where = client ? `سرور: ${server || 'تنظیم نشده'}` : databasePath || 'پایگاه داده‌ای وصل نیست';
  const full = client ? server || '-' : databasePath || '-';
  return (
    <footer
      className="app-footer"
      style={{
        flex: 'none',
        padding: '6px 16px',
        borderTop: `1px solid ${dark ? '#303030' : '#f0f0f0'}`,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        gap: 12,
        fontSize: 12,
      }}
    >
      <span style={{ display: 'flex', alignItems: 'center', gap: 6, flex: 'none' }}>
        <UserOutlined />
        <span>{displayName(session)}</span>
        <span style={{ opacity: 0.65 }}>{(session?.roles ?? []).map(roleLabel).join('، ')}</span>
        <Button size="small" type="link" danger onClick={() => void logout()}>
          خروج
        </Button>
      </span>
      {known ? (
        <Tooltip title={full}>
          <span
            className="footer-database"
            dir="ltr"
            style={{ display: 'flex', alignItems: 'center', gap: 6, minWidth: 0, overflow: 'hidden' }}
          >
            <DatabaseOutlined />
            <span style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{where}</span>
          </span>
        </Tooltip>
      ) : null}
    </footer>
  );
}

export function MainLayout() {
  const [collapsed, setCollapsed] = useState(false);
  const { token } = theme.useToken();
  const dark = useSettingsStore((s) => s.theme) === 'dark';
  const margin = collapsed ? SIDEBAR_FOLDED_WIDTH : SIDEBAR_WIDTH;
  const routes = ROUTES.filter((route) => SCREENS[route.screen]);
  const session = useSessionStore((s) => s.session);
  const permissions = useSessionStore((s) => s.permissions);
  const landing = useMemo(() => landingPath(accessOf(session, permissions), hasScreen), [session, permissions]);
  const { pathname } = useLocation();
  useEffect(() => {
    document.title = screenTitle(pathname);
  }, [pathname]);
  return (
    <div style={{ height: 'var(--app-height)', overflow: 'hidden' }}>
      <LeaveGuard />
      <AppSidebar collapsed={collapsed} onToggle={() => setCollapsed((c) => !c)} />
      <div
        className="app-main-column"
        style={{
          marginInlineStart: margin,
          transition: 'margin 0.2s',
          height: '100%',
          display: 'flex',
          flexDirection: 'column',
          overflow: 'hidden',
        }}
      >
        <AppHeader />
        <main
          className="app-content"
          style={{
            flex: 1,
            minHeight: 0,
            overflow: 'auto',
            margin: '8px 8px 0',
            padding: '10px 12px',
            borderRadius: token.borderRadiusLG,
            background: dark ? '#141414' : token.colorBgContainer,
          }}
        >
          <Suspense fallback={<ScreenSpinner />}>
            <Routes>
              <Route
                index
                element={landing ? <RedirectOnArrival to={landing} /> : <EmptyScreen kind="nothing-open" home={null} />}
              />
              {routes.map((route) => {
                const Screen = SCREENS[route.screen]!;
                return (
                  <Route
                    key={route.path}
                    path={route.path}
                    element={
                      <RequireGuard guard={route.guard}>
                        <Screen />
                      </RequireGuard>
                    }
                  />
                );
              })}
              <Route path="*" element={<EmptyScreen kind="unknown-path" home={landing} />} />
            </Routes>
          </Suspense>
        </main>
        <Footer />
      </div>
    </div>
  );
}

export default MainLayout;
