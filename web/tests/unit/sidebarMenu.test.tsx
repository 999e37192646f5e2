import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { preloadMenuScreens, SCREENS } from '../../src/pages/screens';
import { SCREEN_GUARDS } from '../../src/transport/commands.gen';
import type { ScreenName } from '../../src/routes';
import { AppSidebar } from '../../src/shell/AppSidebar';
import { useSessionStore } from '../../src/stores/sessionStore';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  useSessionStore.setState({ session: null, permissions: [] });
});

function Shell() {
  const { pathname } = useLocation();
  return (
    <>
      <output>{pathname}</output>
      <AppSidebar collapsed={false} onToggle={() => {}} />
    </>
  );
}

describe('a screen opened from the side menu', () => {
  it.each<[label: string, path: string, opened: ScreenName]>([
    ['تقویم مالی', '/calendar', 'FinancialCalendarPage'],
    ['اشخاص', '/contacts', 'ContactList'],
    ['کمپین پیامک', '/sms-campaigns', 'SmsCampaignPage'],
  ])('asks for the chunk of %s with the click, before the address changes', async (label, path, opened) => {
    useSessionStore.setState({
      session: { id: 1, username: 'admin', full_name: 'مدیر', roles: ['admin'] } as never,
      permissions: [],
    });
    const router = createMemoryRouter([{ path: '*', element: <Shell /> }], { initialEntries: ['/dashboard'] });
    // Where the address was when each screen's chunk was asked for.
    const asked: [ScreenName, string][] = [];
    for (const [name, screenOf] of Object.entries(SCREENS) as [ScreenName, (typeof SCREENS)[ScreenName]][])
      vi.spyOn(screenOf!, 'preload').mockImplementation(() => {
        asked.push([name, router.state.location.pathname]);
        return Promise.resolve();
      });
    render(<RouterProvider router={router} />);
    fireEvent.click(screen.getByText(label));
    await act(async () => undefined);
    expect(screen.getByRole('status').textContent).toBe(path);
    expect(asked).toEqual([[opened, '/dashboard']]);
  });
});

describe('the screens of the menu, fetched ahead in idle moments', () => {
  afterEach(() => vi.useRealTimers());

  // Each screen's preload noted by name; each one ends only when the test says so.
  function spyPreloads() {
    const asked: ScreenName[] = [];
    const finish: (() => void)[] = [];
    for (const [name, screenOf] of Object.entries(SCREENS) as [ScreenName, (typeof SCREENS)[ScreenName]][])
      vi.spyOn(screenOf!, 'preload').mockImplementation(() => {
        asked.push(name);
        return new Promise<void>((resolve) => finish.push(resolve));
      });
    return { asked, finish };
  }
  // The page's next idle moment (a timer where the page has no idle callback).
  const idle = () => act(async () => void vi.advanceTimersByTime(2000));
  const finishLast = (finish: (() => void)[]) => act(async () => finish[finish.length - 1]());

  it('fetches one screen in each idle moment, in the menu order, each once the one before is in', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { asked, finish } = spyPreloads();
    preloadMenuScreens({ isAdmin: true, can: () => false });
    expect(asked).toEqual([]);
    await idle();
    expect(asked).toEqual(['DashboardPage']);
    await idle();
    expect(asked).toEqual(['DashboardPage']);
    await finishLast(finish);
    await idle();
    expect(asked).toEqual(['DashboardPage', 'DocumentList']);
    for (let i = 0; i < 40; i++) {
      await finishLast(finish);
      await idle();
    }
    // every menu screen once, and no screen that only a link or a form opens
    expect(new Set(asked).size).toBe(asked.length);
    expect(asked).toEqual(
      expect.arrayContaining(['ContactList', 'FinancialCalendarPage', 'SmsCampaignPage', 'Settings']),
    );
    expect(asked).not.toContain('DocumentForm');
    expect(asked).not.toContain('ContactLedgerPage');
  });

  it('fetches only the screens whose menu rows the user sees, and nothing once stopped', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { asked, finish } = spyPreloads();
    const contactsKey = SCREEN_GUARDS.contacts.anyOf[0];
    const stop = preloadMenuScreens({ isAdmin: false, can: (key) => key === contactsKey });
    for (let i = 0; i < 40; i++) {
      await idle();
      await finishLast(finish);
    }
    expect(asked).toContain('ContactList');
    expect(asked).not.toContain('UsersRolesPage');
    expect(asked).not.toContain('Settings');

    stop();

    // stopped before its first idle moment, and stopped while a screen is on its way
    asked.length = 0;
    preloadMenuScreens({ isAdmin: true, can: () => false })();
    await idle();
    expect(asked).toEqual([]);
    const stopMidway = preloadMenuScreens({ isAdmin: true, can: () => false });
    await idle();
    stopMidway();
    await finishLast(finish);
    await idle();
    expect(asked).toEqual(['DashboardPage']);
  });
});
