import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Suspense, useState, type ComponentType, type ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { preloadable } from '../../src/components/preloadable';
import { preloadScreenAt, SCREENS } from '../../src/pages/screens';

afterEach(cleanup);

// A chunk whose arrival the case decides; `fetched` counts the fetches.
function chunk(text: string) {
  let arrive: () => void = () => undefined;
  const load = vi.fn(
    () =>
      new Promise<{ default: () => ReactElement }>((resolve) => {
        arrive = () => resolve({ default: () => <div>{text}</div> });
      }),
  );
  return { load, arrive: () => arrive() };
}

const shell = (Screen: ComponentType) => (
  <Suspense fallback={<div>در حال بارگذاری</div>}>
    <Screen />
  </Suspense>
);

describe('a preloadable component', () => {
  it('draws a fetched chunk at once, with nothing to suspend, and fetches it once', async () => {
    const { load, arrive } = chunk('صفحه');
    const Screen = preloadable(load);
    const preloading = Screen.preload();
    arrive();
    await preloading;
    render(shell(Screen));
    // no fallback in between: the first render already holds the screen
    expect(screen.getByText('صفحه')).toBeTruthy();
    expect(screen.queryByText('در حال بارگذاری')).toBeNull();
    await Screen.preload();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('suspends when drawn before its chunk arrives, then shows it', async () => {
    const { load, arrive } = chunk('صفحه');
    const Screen = preloadable(load);
    render(shell(Screen));
    expect(screen.getByText('در حال بارگذاری')).toBeTruthy();
    await act(async () => arrive());
    expect(await screen.findByText('صفحه')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('keeps a screen drawn before its chunk came, with its state, when the page draws again', async () => {
    let arrive: () => void = () => undefined;
    function Counter() {
      const [n, setN] = useState(0);
      return <button onClick={() => setN(n + 1)}>{`شمار ${n}`}</button>;
    }
    const Screen = preloadable(
      () =>
        new Promise<{ default: ComponentType }>((resolve) => {
          arrive = () => resolve({ default: Counter });
        }),
    );
    const { rerender } = render(shell(Screen));
    await act(async () => arrive());
    fireEvent.click(await screen.findByText('شمار 0'));
    expect(screen.getByText('شمار 1')).toBeTruthy();
    rerender(shell(Screen));
    expect(screen.getByText('شمار 1')).toBeTruthy();
  });

  it('asks again after a failed fetch, and its preload does not fail', async () => {
    const load = vi
      .fn<() => Promise<{ default: () => ReactElement }>>()
      .mockRejectedValueOnce(new Error('chunk fetch failed'))
      .mockResolvedValue({ default: () => <div>دوباره</div> });
    const Screen = preloadable(load);
    await expect(Screen.preload()).resolves.toBeUndefined();
    await Screen.preload();
    render(shell(Screen));
    expect(screen.getByText('دوباره')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
  });
});

describe('the screen of an address', () => {
  it('fetches the screen a route path opens, and nothing for an unknown one', async () => {
    const cashflow = vi.spyOn(SCREENS.CashflowPage!, 'preload').mockResolvedValue(undefined);
    const detail = vi.spyOn(SCREENS.DocumentDetail!, 'preload').mockResolvedValue(undefined);
    await preloadScreenAt('/cashflow');
    await preloadScreenAt('/documents/detail/12');
    await preloadScreenAt('/no-such-screen');
    expect(cashflow).toHaveBeenCalledTimes(1);
    expect(detail).toHaveBeenCalledTimes(1);
  });
});
