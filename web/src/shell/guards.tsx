import type { ReactNode } from 'react';
import { Navigate, useLocation } from 'react-router';
import { accessOf, useSessionStore } from '../stores/sessionStore';
import { passesGuard, type Guard } from '../routes';

/**
 * Goes to `to` once for every arrival at the current path. A redirect only
 * moves when it is first shown; if the router leaves and comes back to the
 * same path before the page is drawn again (a back button pressed at once, a
 * sign-in landing on the path the last user left), the one still shown would
 * stay put with an empty screen. Keyed by the arrival, it is shown anew.
 */
export function RedirectOnArrival({ to }: { to: string }) {
  const { key } = useLocation();
  return <Navigate key={key} to={to} replace />;
}

/** Shows the route's screen when the signed-in user passes its guard, else goes to the start. */
export function RequireGuard({ guard, children }: { guard: Guard; children: ReactNode }) {
  const session = useSessionStore((s) => s.session);
  const permissions = useSessionStore((s) => s.permissions);
  if (guard === null) return <>{children}</>;
  if (!session) return null;
  if (passesGuard(guard, accessOf(session, permissions))) return <>{children}</>;
  return <RedirectOnArrival to="/" />;
}
