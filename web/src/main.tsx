import ConfigProvider from 'antd/es/config-provider';
import faIR from 'antd/es/locale/fa_IR';
import theme from 'antd/es/theme';
import { createRoot } from 'react-dom/client';
import { KIT_ICONS } from './components/icons';
import { createBrowserRouter, RouterProvider } from 'react-router';
import './index.css';
import { AppShell } from './shell/AppShell';
import { currentNetworkMode, loadNetworkMode } from './transport/commandClient';
import { FontProvider } from './shell/FontProvider';
import { initHostBridge } from './transport/hostBridge';
import { startEarlyRead } from './transport/earlyRead';
import { FONT_TOKEN } from './shell/theme';

initHostBridge();
loadNetworkMode();
// A page opened on the document list asks this machine for it at once
// (transport/earlyRead.ts); a client installation asks its server only once signed in.
if (window.location.pathname === '/documents' && currentNetworkMode() !== 'client') startEarlyRead('get_documents');

// The kit's Persian locale has no name for the clear button of selects and
// pickers, which then falls back to the English "Clear".
const locale = { ...faIR, global: { ...faIR.global, clear: 'پاک کردن' } };

// A data router, so that the shell can hold a navigation away from a screen
// with unsaved changes; the shell's own routes are matched inside it.
const router = createBrowserRouter([{ path: '*', element: <AppShell /> }]);

createRoot(document.getElementById('root')!).render(
  <FontProvider>
    <ConfigProvider
      {...KIT_ICONS}
      locale={locale}
      direction="rtl"
      theme={{ algorithm: theme.defaultAlgorithm, token: { fontFamily: FONT_TOKEN } }}
    >
      <RouterProvider router={router} />
    </ConfigProvider>
  </FontProvider>,
);
