// What the signed-in user may read. A store asks before it loads a list: a list
// the native side would refuse is never asked for, and a refusal that comes
// back anyway (the user's grants changed since sign-in) counts the same. Either
// way the store stands empty and marks itself denied, and its screens show
// their no-access state instead of an error.
import { mayRun } from '../routes';
import { ACCESS_REFUSALS, type CommandName } from '../transport/commands.gen';
import { errorText } from '../formatting/errorText';
import { isAdmin, useSessionStore } from './sessionStore';

/** A read the user may not make: the store shows nothing and says why. */
export const DENIED: unique symbol = Symbol('denied');

/** Whether the signed-in user may run every one of the commands. */
export function mayRead(commands: readonly CommandName[]): boolean {
  const { session, permissions } = useSessionStore.getState();
  const access = { isAdmin: isAdmin(session), can: (key: string) => !!session && permissions.includes(key) };
  return commands.every((command) => mayRun(command, access));
}

/** The native side's refusal of a command the user may not run. */
export function isRefusal(error: unknown): boolean {
  return ACCESS_REFUSALS.includes(errorText(error));
}

/** Runs `read` when the user may run its commands; DENIED when not, or when the native side refuses it. */
export async function readIfAllowed<T>(
  commands: readonly CommandName[],
  read: () => Promise<T>,
): Promise<T | typeof DENIED> {
  if (!mayRead(commands)) return DENIED;
  try {
    return await read();
  } catch (error) {
    if (isRefusal(error)) return DENIED;
    throw error;
  }
}

/** Whether the signed-in user may run every one of the commands; follows the session as it changes. */
export function useMayRun(commands: readonly CommandName[]): boolean {
  const session = useSessionStore((s) => s.session);
  const permissions = useSessionStore((s) => s.permissions);
  const access = { isAdmin: isAdmin(session), can: (key: string) => !!session && permissions.includes(key) };
  return commands.every((command) => mayRun(command, access));
}
