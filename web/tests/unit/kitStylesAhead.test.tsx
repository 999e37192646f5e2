import { act, cleanup, render } from '@testing-library/react';
import App from 'antd/es/app';
import Badge from 'antd/es/badge';
import Button from 'antd/es/button';
import ConfigProvider from 'antd/es/config-provider';
import Dropdown from 'antd/es/dropdown';
import Input from 'antd/es/input';
import Layout from 'antd/es/layout';
import Menu from 'antd/es/menu';
import Popover from 'antd/es/popover';
import Space from 'antd/es/space';
import theme from 'antd/es/theme';
import Tooltip from 'antd/es/tooltip';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { KitStylesAhead, useKitApp } from '../../src/components/kitApp';
import { KIT_ICONS, UserOutlined } from '../../src/components/icons';
import { removeSheets, sheets } from './kitSheets';

beforeEach(() => {
  vi.useFakeTimers();
  removeSheets();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// The sheets of the kit's component rules (not its variables).
const ruleSheets = () => [...sheets()].filter((text) => /^:where\(\.css-[^)]+\)\.ant-/.test(text));

function SignInMessage() {
  const { message } = useKitApp();
  useEffect(() => {
    message.success('ورود موفق');
  }, [message]);
  return null;
}

// The kit's components as the shell draws them.
const DRAWN: [string, ReactNode][] = [
  [
    'the folded sidebar and its menu',
    <Layout key="s">
      <Layout.Sider collapsed collapsedWidth={80} trigger={null}>
        <Menu mode="inline" selectedKeys={['/']} items={[{ key: '/', label: 'داشبورد', icon: <span /> }]} />
      </Layout.Sider>
    </Layout>,
  ],
  [
    'a button with its tip',
    <Tooltip key="b" title="پشتیبانی">
      <Button type="text">پشتیبانی</Button>
    </Tooltip>,
  ],
  ['the search box', <Input key="i" allowClear placeholder="جستجو" />],
  [
    'the header: spaced items, a badge under a popover, a drop-down',
    <Space key="h" size={4}>
      <Popover content="اعلان">
        <Badge count={3} size="small">
          <Button>اعلان</Button>
        </Badge>
      </Popover>
      <Dropdown menu={{ items: [{ key: 'out', label: 'خروج' }] }}>
        <Button>admin</Button>
      </Dropdown>
    </Space>,
  ],
  ['the sign-in message', <SignInMessage key="m" />],
];

function page(children: ReactNode, dark = false) {
  return render(
    <ConfigProvider {...KIT_ICONS} direction="rtl">
      <ConfigProvider
        componentSize="middle"
        theme={{ algorithm: dark ? theme.darkAlgorithm : theme.defaultAlgorithm, token: { colorPrimary: '#4b6cb7' } }}
      >
        <App>
          {/* the sign-in screen's own icons are drawn before the page is idle */}
          <UserOutlined />
          <KitStylesAhead />
          {children}
        </App>
      </ConfigProvider>
    </ConfigProvider>,
  );
}

const idle = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(2500);
  });

describe('the kit styles made ahead', () => {
  it('are made once the page is idle and draw nothing', async () => {
    const { container } = page(null);
    const early = ruleSheets().length;
    const drawn = container.innerHTML;
    await idle();
    expect(ruleSheets().length).toBeGreaterThan(early + 10);
    expect(container.innerHTML).toBe(drawn);
  });

  it.each(DRAWN.flatMap(([what, node]) => [false, true].map((dark) => [what, dark, node] as const)))(
    'are the very sheets %s uses (dark %s): drawing it makes or changes none',
    async (_, dark, node) => {
      const { rerender } = page(null, dark);
      await idle();
      const before = sheets();
      rerender(
        <ConfigProvider {...KIT_ICONS} direction="rtl">
          <ConfigProvider
            componentSize="middle"
            theme={{
              algorithm: dark ? theme.darkAlgorithm : theme.defaultAlgorithm,
              token: { colorPrimary: '#4b6cb7' },
            }}
          >
            <App>
              <UserOutlined />
              <KitStylesAhead />
              {node}
            </App>
          </ConfigProvider>
        </ConfigProvider>,
      );
      await act(async () => {
        await vi.advanceTimersByTimeAsync(50);
      });
      expect([...sheets()].filter((text) => !before.has(text))).toEqual([]);
    },
  );
});
