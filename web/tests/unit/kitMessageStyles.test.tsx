import { act, cleanup, render } from '@testing-library/react';
import App from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { KitMessageStyles, useKitApp } from '../../src/components/kitApp';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// The style elements holding the rules of the kit's messages (not their variables).
const messageSheets = () =>
  [...document.querySelectorAll('style')].filter((s) => /\)\.ant-message-css-var\{/.test(s.textContent ?? ''));

let shown: ReturnType<typeof useKitApp>['message'] | null = null;
function Messages() {
  shown = useKitApp().message;
  return null;
}

function page(warm: boolean) {
  return render(
    <ConfigProvider direction="rtl" theme={{ token: { colorPrimary: '#4b6cb7' } }}>
      <App>
        <Messages />
        {warm ? <KitMessageStyles /> : null}
      </App>
    </ConfigProvider>,
  );
}

describe('the message styles made at idle', () => {
  it('are made once the page is idle, before any message is shown, and only then', async () => {
    page(true);
    expect(messageSheets()).toHaveLength(0);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2500);
    });
    expect(messageSheets()).toHaveLength(1);
    expect(document.querySelector('.ant-message-notice')).toBeNull();
  });

  it('are the very sheet the first message uses: showing one makes no second', async () => {
    page(true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2500);
    });
    const before = messageSheets().map((s) => s.textContent);
    await act(async () => {
      shown!.success('ورود موفق');
      await vi.advanceTimersByTimeAsync(50);
    });
    expect(document.querySelector('.ant-message-notice')?.textContent).toContain('ورود موفق');
    expect(before).toHaveLength(1);
    expect(messageSheets().map((s) => s.textContent)).toEqual(before);
  });
});
