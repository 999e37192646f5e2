import { act, cleanup, render, screen } from '@testing-library/react';
import { createMemoryRouter, Route, RouterProvider, Routes, useLocation } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { RequireGuard } from '../../src/shell/guards';
import { useSessionStore } from '../../src/stores/sessionStore';

afterEach(() => {
  cleanup();
  useSessionStore.setState({ session: null, permissions: [] });
});

// The shell's shape: one data route holding the screens' own routes.
function Shell() {
  const { pathname } = useLocation();
  return (
    <>
      <output>{pathname}</output>
      <Routes>
        <Route index element={<div>start</div>} />
        <Route
          path="/users"
          element={
            <RequireGuard guard="admin">
              <div>users</div>
            </RequireGuard>
          }
        />
      </Routes>
    </>
  );
}

function setup(initial: string) {
  useSessionStore.setState({
    session: { id: 2, username: 'sara', full_name: 'سارا', roles: ['cashier'] } as never,
    permissions: ['invoices.view'],
  });
  const router = createMemoryRouter([{ path: '*', element: <Shell /> }], { initialEntries: [initial] });
  render(<RouterProvider router={router} />);
  return router;
}

describe('a screen the user may not open', () => {
  it('sends the user to the start', async () => {
    setup('/users');
    await act(async () => undefined);
    expect(screen.getByRole('status').textContent).toBe('/');
    expect(screen.getByText('start')).toBeTruthy();
    expect(screen.queryByText('users')).toBeNull();
  });

  it('sends the user away again when they come back before the page is drawn', async () => {
    const router = setup('/');
    // The moment the redirect lands, the user is back on the path (the back
    // button at once): the page never draws the start in between.
    let back = true;
    router.subscribe((state) => {
      if (back && state.location.pathname === '/' && state.historyAction === 'REPLACE') {
        back = false;
        void router.navigate('/users');
      }
    });
    await act(async () => {
      await router.navigate('/users');
    });
    await act(async () => undefined);
    expect(back).toBe(false);
    expect(screen.getByRole('status').textContent).toBe('/');
    expect(screen.queryByText('users')).toBeNull();
  });
});
