import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import { isAdmin, useSessionStore } from '../../stores/sessionStore';

export function RequirePermission({ anyOf, children }: { anyOf: string[]; children: ReactNode }) {
  const session = useSessionStore((s) => s.session);
  const permissions = useSessionStore((s) => s.permissions);
  if (!session) return null;
  if (isAdmin(session) || anyOf.some((key) => permissions.includes(key))) return <>{children}</>;
  return <Navigate to="/" replace />;
}

export function RequireAdmin({ children }: { children: ReactNode }) {
  const session = useSessionStore((s) => s.session);
  if (!session) return null;
  if (isAdmin(session)) return <>{children}</>;
  return <Navigate to="/" replace />;
}
