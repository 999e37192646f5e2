// Leaving a screen with unsaved changes: a screen that holds changes reports
// them here while it is shown, and the shell's router holds every navigation
// away from its path (the side menu, the header, the browser's history) until
// the screen's own question is answered.
import { useEffect, useRef } from 'react';
import { useBlocker } from 'react-router';

export type LeaveCheck = {
  isChanged: () => boolean;
  /** Asks the user; `leave` lets the navigation go on, `stay` drops it. */
  ask: (leave: () => void, stay: () => void) => void;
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

/** Mounted once inside the router: holds a navigation to another path while a screen reports changes. */
export function LeaveGuard() {
  const blocker = useBlocker(
    ({ currentLocation, nextLocation }) => currentLocation.pathname !== nextLocation.pathname && !!changedScreen(),
  );
  // One question per held navigation, however often the shell draws meanwhile.
  const asking = useRef(false);
  useEffect(() => {
    if (blocker.state !== 'blocked' || asking.current) return;
    const check = changedScreen();
    if (!check) {
      blocker.proceed();
      return;
    }
    asking.current = true;
    check.ask(
      () => {
        asking.current = false;
        blocker.proceed();
      },
      () => {
        asking.current = false;
        blocker.reset();
      },
    );
  }, [blocker]);
  return null;
}
