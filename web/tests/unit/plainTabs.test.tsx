import ConfigProvider from 'antd/es/config-provider';
import Tabs from 'antd/es/tabs';
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PlainTabs, type PlainTab } from '../../src/components/PlainTabs';
import { canonical } from './canonicalMarkup';

afterEach(cleanup);

// Five tabs as the SMS screen has them: one pane kept with a class of its
// own, one drawn before it is chosen, the rest drawn when first chosen.
const items = (forced: boolean): PlainTab[] => [
  { key: 'one', label: 'یک', children: <p>pane one</p>, className: 'kept' },
  { key: 'two', label: 'دو', children: <p>pane two</p> },
  { key: 'three', label: 'سه', children: <p>pane three</p> },
  {
    key: 'four',
    label: 'چهار',
    children: <p>pane four</p>,
    forceRender: forced,
    className: forced ? 'warm' : undefined,
  },
  { key: 'five', label: 'پنج', children: <p>pane five</p> },
];

// Both strips in one tree, the same choices made on each.
function Pair({ forced, start }: { forced: boolean; start: string }) {
  const [kit, setKit] = useState(start);
  const [plain, setPlain] = useState(start);
  return (
    <>
      <div data-side="kit">
        <Tabs id="t" activeKey={kit} onChange={setKit} items={items(forced)} />
      </div>
      <div data-side="plain">
        <PlainTabs id="t" activeKey={plain} onChange={setPlain} items={items(forced)} />
      </div>
    </>
  );
}

const side = (c: HTMLElement, s: string) => c.querySelector<HTMLElement>(`[data-side="${s}"]`)!;
// The ink bar's place is set from measured boxes, which the test's document
// does not lay out; the kit stops the tab list's scrolling transition for a
// moment on focus, where the plain list, which always fits, never scrolls.
const markup = (el: HTMLElement) =>
  canonical(el.firstChild!)
    .replace(/<div class="ant-tabs-ink-bar ant-tabs-ink-bar-animated"[^>]*>/, '<ink>')
    .replace(' transition: none;', '');

describe('plain tabs', () => {
  it.each(['rtl', 'ltr'] as const)(
    'are the markup of the kit’s tabs as tabs are chosen and panes kept (%s)',
    (direction) => {
      const { container } = render(
        <ConfigProvider direction={direction}>
          <Pair forced start="one" />
        </ConfigProvider>,
      );
      const same = () => expect(markup(side(container, 'plain'))).toBe(markup(side(container, 'kit')));
      same();
      // chosen by a click on the tab's button and on the tab around it; back to a pane already drawn
      for (const [key, target] of [
        ['three', 'btn'],
        ['four', 'tab'],
        ['one', 'btn'],
        ['five', 'btn'],
      ] as const) {
        for (const s of ['kit', 'plain']) {
          const tab = side(container, s).querySelector<HTMLElement>(`[data-node-key="${key}"]`)!;
          fireEvent.click(target === 'btn' ? tab.querySelector('[role="tab"]')! : tab);
        }
        same();
        expect(side(container, 'plain').querySelector('[aria-selected="true"]')?.id).toBe(`t-tab-${key}`);
      }
      // never chosen, never forced: not drawn
      expect(side(container, 'plain').querySelector('#t-panel-two')).toBeNull();
    },
  );

  // Keys pressed on the focused tab, in a right-to-left strip, and where focus and the choice end up.
  const KEYS: { keys: string[]; focus: string; chosen: string }[] = [
    { keys: ['ArrowLeft'], focus: 'three', chosen: 'two' },
    { keys: ['ArrowRight'], focus: 'one', chosen: 'two' },
    { keys: ['ArrowRight', 'ArrowRight'], focus: 'five', chosen: 'two' },
    { keys: ['End'], focus: 'five', chosen: 'two' },
    { keys: ['End', 'ArrowLeft'], focus: 'one', chosen: 'two' },
    { keys: ['Home', 'ArrowLeft', 'Enter'], focus: 'two', chosen: 'two' },
    { keys: ['ArrowLeft', 'ArrowLeft', 'Enter'], focus: 'four', chosen: 'four' },
    { keys: ['End', 'Space'], focus: 'five', chosen: 'five' },
    { keys: ['ArrowUp', 'ArrowDown'], focus: 'two', chosen: 'two' },
  ];
  it.each(KEYS)('move focus and choose as the kit’s do: $keys', ({ keys, focus, chosen }) => {
    const { container } = render(
      <ConfigProvider direction="rtl">
        <Pair forced={false} start="two" />
      </ConfigProvider>,
    );
    // each strip's markup while it has focus: the focused tab is marked and announced
    const drawn: Record<string, string> = {};
    for (const s of ['kit', 'plain']) {
      const strip = side(container, s);
      // by attribute: both strips carry the same ids
      act(() => strip.querySelector<HTMLElement>('[id="t-tab-two"]')!.focus());
      for (const code of keys) fireEvent.keyDown(strip.ownerDocument.activeElement!, { code, key: code });
      expect(strip.ownerDocument.activeElement?.id, s).toBe(`t-tab-${focus}`);
      expect(strip.querySelector('[aria-selected="true"]')?.id, s).toBe(`t-tab-${chosen}`);
      expect(strip.querySelector('.ant-tabs-content-active')?.id, s).toBe(`t-panel-${chosen}`);
      drawn[s] = markup(strip);
    }
    expect(drawn.plain).toBe(drawn.kit);
  });

  it('tell of a choice only when it changes the tab, as the kit’s do', () => {
    const told = { kit: vi.fn(), plain: vi.fn() };
    const { container } = render(
      <ConfigProvider direction="rtl">
        <div data-side="kit">
          <Tabs id="t" activeKey="two" onChange={told.kit} items={items(false)} />
        </div>
        <div data-side="plain">
          <PlainTabs id="t" activeKey="two" onChange={told.plain} items={items(false)} />
        </div>
      </ConfigProvider>,
    );
    for (const s of ['kit', 'plain'] as const) {
      const strip = side(container, s);
      const shown = strip.querySelector<HTMLElement>('[id="t-tab-two"]')!;
      fireEvent.click(shown);
      act(() => shown.focus());
      fireEvent.keyDown(shown, { code: 'Enter', key: 'Enter' });
      expect(told[s], s).not.toHaveBeenCalled();
      fireEvent.click(strip.querySelector<HTMLElement>('[id="t-tab-five"]')!);
      expect(told[s].mock.calls, s).toEqual([['five']]);
    }
  });
});
