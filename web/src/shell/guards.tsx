import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import { isAdmin, useSessionStore } from '../stores/sessionStore';
import { passesGuard, type Guard } from '../routes';

/** Shows the route's screen when the signed-in user passes its guard, else goes to the start. */
export function RequireGuard({ guard, children }: { guard: Guard; children: ReactNode }) {
  const session = useSessionStore((s) => s.session);
  const permissions = useSessionStore((s) => s.permissions);
  if (guard === null) return <>{children}</>;
  if (!session) return null;
  if (passesGuard(guard, { isAdmin: isAdmin(session), can: (key) => permissions.includes(key) }))
    return <>{children}</>;
  return <Navigate to="/" replace />;
}
