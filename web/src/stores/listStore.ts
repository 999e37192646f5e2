// The shape every store of a domain's lists shares. A store is a configuration
// of this factory: the lists it reads, the writes that change them and
// whatever else it does. Each list is read latest-reply-wins, every write reads
// its list again once the write succeeded (so a screen never holds a stale copy,
// and a refusal leaves the list as it was), and one loading flag and one error
// text cover all the store's reads and writes. A read the signed-in user may
// not make is not asked for: its fields stand empty and the store is denied,
// which its screens show as their no-access state rather than as an error.
import { create } from 'zustand';
import { errorText } from '../formatting/errorText';
import type { CommandName } from '../transport/commands.gen';
import { latestOnly, STALE } from '../transport/latestOnly';
import { DENIED, readIfAllowed } from './readRights';

export type LoadState = { loading: boolean; error: string | null; denied: boolean };

/** A write whose command answers null (its plain "done") resolves to nothing. */
export type Written<R> = R extends null ? void : R;

/** A write: the command's arguments, resolving to its reply once the list was read again. */
export type Write<A extends unknown[], R> = (...args: A) => Promise<Written<R>>;

export type Read<T> = {
  /** Reads again; a reply that arrives after a newer read started is dropped. */
  fetch: () => Promise<T>;
  /**
   * The read on the way, when there is one and no write of the store has
   * succeeded since it began; otherwise a new read. A screen opened while the
   * sign-in loads are still arriving then waits for them instead of asking for
   * the same long lists a second time. Given `since` (a `performance.now()`
   * time), the latest read, answered, is taken too when it began since then
   * and no write succeeded since: the sign-in loads, given the time the session
   * began, take the lists the screen has read in this session, however long
   * before them it got its answer, and never a read of an earlier session.
   */
  join: (since?: number) => Promise<T>;
  /**
   * Wraps a command as a write of this read: tracked like every change, and
   * once the command succeeded the read runs again, then `after` (a second
   * thing the write touches, given the command's reply and arguments).
   */
  write: <A extends unknown[], R>(
    command: (...args: A) => Promise<R>,
    after?: (reply: R, ...args: A) => unknown,
  ) => Write<A, R>;
};

export type ReadOptions = {
  /**
   * A quiet read keeps a failure's text in the store's error but does not pass
   * the failure on, to the writes that run it either: its screen shows the list
   * as it was, and a write that succeeded is not reported as failed.
   */
  quiet?: boolean;
  /** The commands the read runs: when the user may not run them all, the read is denied. */
  rights?: readonly CommandName[];
};

type ListKey<S> = { [K in keyof S]: S[K] extends readonly unknown[] ? K : never }[keyof S];

export type ListKit<S extends LoadState> = {
  set: (partial: Partial<S>) => void;
  get: () => S;
  /**
   * The one error wrapper: the busy flag is raised and the error cleared; a
   * failure clears the flag, keeps the text the user would be shown and is
   * passed on to the caller, which decides how to show it.
   */
  tracked: <T>(work: () => Promise<T>) => Promise<T>;
  /** A list held under `key`; a reply that is not a list reads as empty. Fetch resolves to the list held after it. */
  list: <K extends ListKey<S>>(
    key: K,
    request: () => Promise<S[K] | null | undefined>,
    options?: ReadOptions,
  ) => Read<S[K]>;
  /** A read of several fields at once (a list with its totals), put into the store by `apply`. */
  read: <R>(
    request: () => Promise<R>,
    apply: (reply: R) => Partial<S>,
    options?: ReadOptions & { whenDenied?: Partial<S> },
  ) => Read<void>;
};

/**
 * Makes a list store. `configure` returns the store's own state and actions
 * (the initial lists among them); the factory adds `loading` and `error`.
 */
export function listStore<S extends LoadState>(configure: (kit: ListKit<S>) => Omit<S, keyof LoadState>) {
  return create<S>()((setState, get) => {
    const set = (partial: Partial<S>) => setState(partial);
    // Writes of this store that have succeeded: a read begun before one of
    // them may hold what it changed, so a later join no longer takes it.
    let writesDone = 0;

    // `fetch` with the join that shares the latest of its reads still on the way.
    function joinable<T>(fetch: () => Promise<T>): Pick<Read<T>, 'fetch' | 'join'> {
      type Entry = { reply: Promise<T>; writes: number; begun: number };
      let onTheWay: Entry | null = null;
      // the latest read once it succeeded
      let answered: Entry | null = null;
      const started = () => {
        const entry = { reply: fetch(), writes: writesDone, begun: performance.now() };
        onTheWay = entry;
        answered = null;
        const clear = () => {
          if (onTheWay === entry) onTheWay = null;
        };
        entry.reply.then(() => {
          if (onTheWay === entry) answered = entry;
          clear();
        }, clear);
        return entry.reply;
      };
      const join = (since?: number) => {
        if (onTheWay && onTheWay.writes === writesDone) return onTheWay.reply;
        if (since !== undefined && answered && answered.writes === writesDone && answered.begun >= since)
          return answered.reply;
        return started();
      };
      return { fetch: started, join };
    }

    async function tracked<T>(work: () => Promise<T>): Promise<T> {
      set({ loading: true, error: null } as Partial<S>);
      try {
        const value = await work();
        set({ loading: false } as Partial<S>);
        return value;
      } catch (error) {
        set({ loading: false, error: errorText(error) } as Partial<S>);
        throw error;
      }
    }

    function writesOf(fetch: () => Promise<unknown>): Read<unknown>['write'] {
      return (command, after) =>
        (...args) =>
          tracked(async () => {
            const reply = await command(...args);
            writesDone++;
            await fetch();
            if (after) await after(reply, ...args);
            return (reply === null ? undefined : reply) as Written<typeof reply>;
          });
    }

    function read<R>(
      request: () => Promise<R>,
      apply: (reply: R) => Partial<S>,
      options?: ReadOptions & { whenDenied?: Partial<S> },
    ): Read<void> {
      const latest = latestOnly(request);
      const rights = options?.rights;
      const ask = rights ? () => readIfAllowed(rights, latest) : latest;
      const loud = () =>
        tracked(async () => {
          const reply = await ask();
          if (reply === DENIED) set({ ...options?.whenDenied, denied: true } as Partial<S>);
          // the reply and the end of loading in one change, so that a screen
          // draws its rows once rather than again as its spinner stops
          else if (reply !== STALE)
            set({ ...apply(reply), ...(rights ? { denied: false } : {}), loading: false } as Partial<S>);
        });
      const reads = joinable(options?.quiet ? () => loud().catch(() => undefined) : loud);
      return { ...reads, write: writesOf(reads.fetch) };
    }

    function list<K extends ListKey<S>>(
      key: K,
      request: () => Promise<S[K] | null | undefined>,
      options?: ReadOptions,
    ): Read<S[K]> {
      const inner = read(request, (reply) => ({ [key]: Array.isArray(reply) ? reply : [] }) as Partial<S>, {
        ...options,
        whenDenied: { [key]: [] } as Partial<S>,
      });
      const held = () => get()[key];
      const fetch = () => inner.fetch().then(held);
      return { fetch, join: (since) => inner.join(since).then(held), write: writesOf(fetch) };
    }

    return { loading: false, error: null, denied: false, ...configure({ set, get, tracked, list, read }) } as S;
  });
}
