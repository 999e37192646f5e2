// Leaving a screen with unsaved changes: a screen that holds changes reports
// them here while it is shown, and the shell's router holds every navigation
// away from its path (the side menu, the header, the browser's history) until
// the screen's own question is answered. A form shown in a dialog reports its
// changes too: a navigation would unmount it with the page under it.
//
// Only one such question is open at a time. A request to leave made while it
// is open (the browser's back button pressed while the form's own «انصراف»
// asks, a second click) does not open another one over it: the open question
// answers for the newest request, and the earlier one is dropped. Two
// questions would otherwise stack, and answering the top one would carry the
// user to the next screen with the other still open over it.
import { useEffect, useRef } from 'react';
import { useBlocker } from 'react-router';

type Ask = (leave: () => void, stay: () => void) => void;

export type LeaveCheck = {
  isChanged: () => boolean;
  /** Asks the user; `leave` lets the navigation go on, `stay` drops it. */
  ask: Ask;
};

const checks = new Set<LeaveCheck>();

/** The first shown screen that reports unsaved changes, if any. */
export function changedScreen(): LeaveCheck | undefined {
  for (const check of checks) if (check.isChanged()) return check;
  return undefined;
}

/** Registers `check` while the calling screen is shown; null registers nothing. */
export function useLeaveGuard(check: LeaveCheck | null) {
  useEffect(() => {
    if (!check) return undefined;
    checks.add(check);
    return () => {
      checks.delete(check);
    };
  }, [check]);
}

type Request = { leave: () => void; stay: () => void };

// The request the open question answers; null while no question is open.
let held: Request | null = null;

const nothing = () => undefined;

/**
 * Asks `ask`'s question before `leave` runs, unless a question is open
 * already: then that question answers for this request instead of the one it
 * was opened for, whose `stay` runs at once.
 */
export function askBeforeLeaving(ask: Ask, leave: () => void, stay: () => void = nothing) {
  if (held) {
    const earlier = held;
    held = { leave, stay };
    earlier.stay();
    return;
  }
  held = { leave, stay };
  const answer = (goes: boolean) => () => {
    const request = held;
    held = null;
    if (request) (goes ? request.leave : request.stay)();
  };
  ask(answer(true), answer(false));
}

/**
 * Drops the held request once its question is gone unanswered (its form left
 * the page): a navigation held for it is let go of, so that the next one is
 * asked about again.
 */
export function forgetLeaveQuestion() {
  const request = held;
  held = null;
  request?.stay();
}

/** Mounted once inside the router: holds a navigation to another path while a screen reports changes. */
export function LeaveGuard() {
  const blocker = useBlocker(
    ({ currentLocation, nextLocation }) => currentLocation.pathname !== nextLocation.pathname && !!changedScreen(),
  );
  // A navigation held again while the question is open replaces the held
  // one in the router: the answer goes to the router's newest blocked state.
  const latest = useRef(blocker);
  const holding = useRef(false);
  useEffect(() => {
    latest.current = blocker;
    if (blocker.state !== 'blocked' || holding.current) return;
    const check = changedScreen();
    if (!check) {
      blocker.proceed();
      return;
    }
    holding.current = true;
    askBeforeLeaving(
      check.ask,
      () => {
        holding.current = false;
        latest.current.proceed?.();
      },
      () => {
        holding.current = false;
        latest.current.reset?.();
      },
    );
  }, [blocker]);
  return null;
}
