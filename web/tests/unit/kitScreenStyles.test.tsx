import { act, cleanup, render } from '@testing-library/react';
import App from 'antd/es/app';
import Card from 'antd/es/card';
import ConfigProvider from 'antd/es/config-provider';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import theme from 'antd/es/theme';
import Typography from 'antd/es/typography';
import type { ReactNode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { KitStylesAhead, KitStylesLater, wantScreenStyles } from '../../src/components/kitApp';
import { KIT_ICONS } from '../../src/components/icons';
import { removeSheets, sheets } from './kitSheets';

beforeAll(async () => {
  // the chunk the shell fetches once the sheets are wanted, here at hand
  await import('../../src/components/kitScreenStyles');
});
beforeEach(() => {
  // the page's timers, not the test runner's own: the sheets' chunk is fetched through those
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  removeSheets();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// The sheets of the components made ahead: a table's, a choice box's, a
// pager's, a tag's, a card's, a title's, tabs', a search box's and the
// compact rows' around its button (the rules and their variables).
const SCREEN_PARTS =
  /\.ant-(table|select|pagination|tag|card|typography|tabs|input-search|space-compact|btn-compact-item)\b/;
const screenSheets = () => [...sheets()].filter((text) => SCREEN_PARTS.test(text.slice(0, 300)));

// The kit's components as the contact list and the calendar draw them.
const DRAWN: [string, ReactNode][] = [
  [
    'the contact list’s search box and tag filter',
    <div key="t">
      <Input.Search allowClear placeholder="جستجو" enterButton="جستجو" style={{ width: 220 }} />
      <Select mode="multiple" allowClear placeholder="فیلتر برچسب" options={[]} style={{ minWidth: 180 }} />
    </div>,
  ],
  [
    'a small table with sorting, coloured tags and a pager with its size',
    <Table
      key="g"
      size="small"
      rowKey="id"
      dataSource={[{ id: 1, name: 'علی' }]}
      columns={[
        { title: 'نام', dataIndex: 'name', sorter: true },
        {
          title: 'برچسب',
          key: 'tag',
          render: () => (
            <>
              <Tag color="geekblue">—</Tag>
              <Tag color="success">پرداخت شده</Tag>
              <Tag>ساده</Tag>
            </>
          ),
        },
      ]}
      pagination={{ total: 50, pageSize: 20, size: 'small', showSizeChanger: true }}
    />,
  ],
  [
    'the calendar’s cards, titles and tabs',
    <Card key="c" size="small" title="جزئیات روز">
      <Typography.Title level={5}>آذر</Typography.Title>
      <Typography.Text type="secondary">امروز</Typography.Text>
      <Space>
        <Tabs size="small" items={[{ key: 'a', label: 'فروش', children: 'فروش' }]} />
      </Space>
    </Card>,
  ],
];

function shell(children: ReactNode, dark = false) {
  return (
    <ConfigProvider {...KIT_ICONS} direction="rtl">
      <ConfigProvider
        componentSize="middle"
        theme={{ algorithm: dark ? theme.darkAlgorithm : theme.defaultAlgorithm, token: { colorPrimary: '#4b6cb7' } }}
      >
        <App>
          <KitStylesAhead />
          <KitStylesLater />
          {children}
        </App>
      </ConfigProvider>
    </ConfigProvider>
  );
}

// Each step in an act of its own, so that what a step brings (the chunk, the
// next sheet) is drawn before the next.
const idle = async () => {
  for (let i = 0; i < 20; i += 1)
    await act(async () => {
      await vi.advanceTimersByTimeAsync(250);
      await vi.dynamicImportSettled();
    });
};

describe('the screens’ kit sheets made ahead', () => {
  // first: once asked, the sheets stay wanted for the page's life
  it('wait to be asked, are then made in the idle moments after, and draw nothing', async () => {
    const { container } = render(shell(null));
    await idle();
    expect(screenSheets()).toEqual([]);
    const drawn = container.innerHTML;
    act(() => void wantScreenStyles());
    await idle();
    expect(screenSheets().length).toBeGreaterThanOrEqual(12);
    expect(container.innerHTML).toBe(drawn);
  });

  it.each(DRAWN.flatMap(([what, node]) => [false, true].map((dark) => [what, dark, node] as const)))(
    'are the very sheets %s uses (dark %s): drawing it makes none of them',
    async (_, dark, node) => {
      const { rerender } = render(shell(null, dark));
      await idle();
      const before = sheets();
      rerender(shell(node, dark));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(50);
      });
      const made = [...sheets()].filter((text) => !before.has(text) && SCREEN_PARTS.test(text.slice(0, 300)));
      expect(made.map((text) => text.slice(0, 80))).toEqual([]);
    },
  );
});
