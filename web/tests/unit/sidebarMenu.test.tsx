import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SCREENS } from '../../src/pages/screens';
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
