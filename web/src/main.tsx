import ConfigProvider from 'antd/es/config-provider';
import faIR from 'antd/es/locale/fa_IR';
import theme from 'antd/es/theme';
import { createRoot } from 'react-dom/client';
import { createBrowserRouter, RouterProvider } from 'react-router';
import './index.css';
import { AppShell } from './shell/AppShell';
import { loadNetworkMode } from './transport/commandClient';
import { FontProvider } from './shell/FontProvider';
import { initHostBridge } from './transport/hostBridge';
import { FONT_TOKEN } from './shell/theme';

initHostBridge();
loadNetworkMode();

// A data router, so that the shell can hold a navigation away from a screen
// with unsaved changes; the shell's own routes are matched inside it.
const router = createBrowserRouter([{ path: '*', element: <AppShell /> }]);

createRoot(document.getElementById('root')!).render(
  <FontProvider>
    <ConfigProvider
      locale={faIR}
      direction="rtl"
      theme={{ algorithm: theme.defaultAlgorithm, token: { fontFamily: FONT_TOKEN } }}
    >
      <RouterProvider router={router} />
    </ConfigProvider>
  </FontProvider>,
);
