import { useEffect, useReducer, useState } from 'react';

/**
 * For a component that draws a kit table before its list has come (`waiting`
 * in its first render): one more render of it, right after the table is
 * first drawn, while the list is still on the way.
 *
 * On being drawn, the kit's table and its spinner set some of their state to
 * the value it already holds. React keeps such a change queued at the
 * priority it was made with, and the render that brings a list read from a
 * store, of a higher priority, leaves it queued and has a render of its own
 * follow at once for it: the table drawn again, with nothing changed, between
 * the list's arrival and its paint. A render of the table while the list is
 * on the way takes those changes in the wait instead.
 */
export function useKitTableSettled(waiting: boolean): void {
  const [drawnWaiting] = useState(waiting);
  const [, settle] = useReducer((n: number) => n + 1, 0);
  // A parent's effects follow its children's: the table's own changes are
  // queued by now, and this render takes them.
  useEffect(() => {
    if (drawnWaiting) settle();
  }, [drawnWaiting]);
}
