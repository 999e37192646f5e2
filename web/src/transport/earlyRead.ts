// A long list the page opens on is asked for as the page starts, beside the
// session check, instead of after the session, the layout and the screen's
// chunks have loaded one after another: with a long list, the answer's
// transfer is most of the wait for its first row, and it then overlaps the
// rest of the start. The native side checks the session and the rights of
// this call as of any other; a refusal (nobody signed in yet, a user without
// the right) or a failure is dropped, and the screen's own read asks again.
// An answer serves the first read of its command only; every later read asks
// afresh, so nothing written after the page started is missed.
import { invokeCommand, type ArgsOf, type CommandName, type ReplyOf } from './commandClient';

/** The commands that take no arguments: only those are asked for before anything else is known. */
export type PlainRead = { [K in CommandName]: {} extends ArgsOf<K> ? K : never }[CommandName]; // eslint-disable-line @typescript-eslint/no-empty-object-type

const FAILED: unique symbol = Symbol('failed');
const started = new Map<CommandName, Promise<unknown>>();

/** Sends `name` now; its answer waits for the first `takeEarlyRead` of the same name. */
export function startEarlyRead(name: PlainRead): void {
  if (started.has(name)) return;
  started.set(
    name,
    (invokeCommand as (n: CommandName) => Promise<unknown>)(name).catch(() => FAILED),
  );
}

/**
 * The early answer of `name`, once: null when none was started or it was
 * already taken; a refused or failed early call is asked again here.
 */
export function takeEarlyRead<K extends PlainRead>(name: K): Promise<ReplyOf<K>> | null {
  const pending = started.get(name);
  if (!pending) return null;
  started.delete(name);
  return pending.then((value) =>
    value === FAILED ? (invokeCommand as (n: CommandName) => Promise<unknown>)(name) : value,
  ) as Promise<ReplyOf<K>>;
}

/** Forgets every early call not yet taken: a sign-in or sign-out makes their answers another user's. */
export function forgetEarlyReads() {
  started.clear();
}
