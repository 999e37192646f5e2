import ConfigProvider from 'antd/es/config-provider';
import faIR from 'antd/es/locale/fa_IR';
import theme from 'antd/es/theme';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router';
import './index.css';
import { AppShell } from './shell/layout/AppShell';
import { loadNetworkMode } from './shell/transport/commandClient';
import { FontProvider } from './shell/layout/FontProvider';
import { initHostBridge } from './shell/transport/hostBridge';
import { FONT_TOKEN } from './shell/layout/theme';

initHostBridge();
loadNetworkMode();

createRoot(document.getElementById('root')!).render(
  <FontProvider>
    <ConfigProvider locale={faIR} direction="rtl" theme={{ algorithm: theme.defaultAlgorithm, token: { fontFamily: FONT_TOKEN } }}>
      <BrowserRouter>
        <AppShell />
      </BrowserRouter>
    </ConfigProvider>
  </FontProvider>,
);
