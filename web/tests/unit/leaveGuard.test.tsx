import { act, cleanup, render, screen } from '@testing-library/react';
import { useMemo } from 'react';
import { createMemoryRouter, RouterProvider, useLocation, useNavigate } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { askBeforeLeaving, LeaveGuard, useLeaveGuard, type LeaveCheck } from '../../src/components/leaveGuard';

afterEach(cleanup);

// A screen at /form whose changes and answer the case sets; a "menu" that navigates anywhere.
// With the answer 'later', the question stays open until the case answers it through `answers`.
function setup(state: { changed: boolean; answer: 'leave' | 'stay' | 'later' }) {
  const answers: { leave: () => void; stay: () => void }[] = [];
  const ask = vi.fn((leave: () => void, stay: () => void) => {
    if (state.answer === 'later') answers.push({ leave, stay });
    else if (state.answer === 'leave') leave();
    else stay();
  });
  let go: (to: string) => void = () => undefined;
  function Form() {
    const check = useMemo<LeaveCheck>(() => ({ isChanged: () => state.changed, ask }), []);
    useLeaveGuard(check);
    return <div>form</div>;
  }
  function Shell() {
    const navigate = useNavigate();
    go = (to) => void navigate(to);
    const { pathname, search } = useLocation();
    return (
      <>
        <LeaveGuard />
        <output>{pathname + search}</output>
        {pathname === '/form' ? <Form /> : null}
      </>
    );
  }
  const router = createMemoryRouter([{ path: '*', element: <Shell /> }], { initialEntries: ['/form'] });
  render(<RouterProvider router={router} />);
  return {
    ask,
    answers,
    go: (to: string) => act(() => go(to)),
    at: () => screen.getByRole('status').textContent,
  };
}

describe('leaving a screen with unsaved changes', () => {
  it.each([
    ['nothing changed: goes without asking', { changed: false, answer: 'stay' as const }, '/contacts', 0, '/contacts'],
    ['changed, the user stays', { changed: true, answer: 'stay' as const }, '/contacts', 1, '/form'],
    ['changed, the user leaves', { changed: true, answer: 'leave' as const }, '/contacts', 1, '/contacts'],
    [
      'changed, only the query moves: not a leave',
      { changed: true, answer: 'stay' as const },
      '/form?tab=2',
      0,
      '/form?tab=2',
    ],
  ])('%s', async (_name, state, to, asked, where) => {
    const { ask, go, at } = setup(state);
    await go(to);
    expect(ask).toHaveBeenCalledTimes(asked);
    expect(at()).toBe(where);
  });

  it('asks again after a stay, and no longer once the screen is gone', async () => {
    const state = { changed: true, answer: 'stay' as 'leave' | 'stay' };
    const { ask, go, at } = setup(state);
    await go('/contacts');
    await go('/products');
    expect(ask).toHaveBeenCalledTimes(2);
    expect(at()).toBe('/form');
    state.answer = 'leave';
    await go('/products');
    expect(at()).toBe('/products');
    // the form is unmounted: its check, still reporting changes, guards nothing now
    await go('/contacts');
    expect(ask).toHaveBeenCalledTimes(3);
    expect(at()).toBe('/contacts');
  });

  it('asks once while its question is open, and the answer goes to the newest request', async () => {
    const { ask, answers, go, at } = setup({ changed: true, answer: 'later' });
    await go('/contacts');
    await go('/products');
    expect(ask).toHaveBeenCalledTimes(1);
    expect(at()).toBe('/form');
    await act(() => answers[0]!.leave());
    expect(at()).toBe('/products');
  });

  it("a navigation while the screen's own question is open waits for that question", async () => {
    const { ask, answers, go, at } = setup({ changed: true, answer: 'later' });
    const ownLeave = vi.fn();
    const ownStay = vi.fn();
    // the screen's own button asks through the same question
    askBeforeLeaving(ask, ownLeave, ownStay);
    await go('/contacts');
    expect(ask).toHaveBeenCalledTimes(1);
    expect(ownStay).toHaveBeenCalledTimes(1);
    expect(at()).toBe('/form');
    await act(() => answers[0]!.stay());
    expect(at()).toBe('/form');
    expect(ownLeave).not.toHaveBeenCalled();
    // the question is closed: the next navigation asks again
    await go('/contacts');
    expect(ask).toHaveBeenCalledTimes(2);
    await act(() => answers[1]!.leave());
    expect(at()).toBe('/contacts');
  });
});
