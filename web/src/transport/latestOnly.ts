// "Latest reply wins" for lists a screen reloads: when a newer call of the same
// request has started, an older call's reply (or failure) is no longer wanted.

export const STALE: unique symbol = Symbol('stale reply');
export type Stale = typeof STALE;

/**
 * Wraps a request so that only the latest call's outcome reaches its caller:
 * an older call resolves to STALE, whether its reply arrived or it failed.
 */
export function latestOnly<A extends unknown[], R>(request: (...args: A) => Promise<R>) {
  let latest = 0;
  return async (...args: A): Promise<R | Stale> => {
    const mine = ++latest;
    try {
      const reply = await request(...args);
      return mine === latest ? reply : STALE;
    } catch (error) {
      if (mine !== latest) return STALE;
      throw error;
    }
  };
}
