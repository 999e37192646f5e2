import { useEffect, useState } from 'react';

// Work a long list needs only once it is on screen (search texts, say) starts
// after its first paint: in a task after the next frame, since timers set at
// once are due before it, and work begun in the frame itself runs before that
// frame is painted. `start` begins the work and may answer how to stop it.
export function afterFirstPaint(start: () => (() => void) | void): () => void {
  let stop: (() => void) | void;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(() => (stop = start()));
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    stop?.();
  };
}

/**
 * Whether the render for `key` (a list, say) has been painted: false in the
 * render that first shows it, true from the frame after. A screen draws the
 * visible head of a long list first and the rest once that is on screen.
 */
export function usePainted<T>(key: T): boolean {
  const [painted, setPainted] = useState<{ key: T } | null>(null);
  useEffect(() => afterFirstPaint(() => setPainted({ key })), [key]);
  return painted !== null && painted.key === key;
}

/** The least height of a row of a small kit table, so that a head of rows counted from it fills the view. */
const LEAST_ROW_HEIGHT = 32;
/** The head drawn when the table's height is not known yet. */
const DEFAULT_HEAD = 12;

/**
 * The rows of a table page to draw: while a newly arrived `list` has not been
 * painted, only those that fit the table's view of `viewHeight` pixels, the
 * rest from the frame after. A change of the page or the filter over a list
 * already painted draws every row at once.
 */
export function useHeadFirst<T, L>(rows: T[], list: L, viewHeight: number | undefined): T[] {
  const painted = usePainted(list);
  const head = viewHeight ? Math.ceil(viewHeight / LEAST_ROW_HEIGHT) + 1 : DEFAULT_HEAD;
  return painted || rows.length <= head ? rows : rows.slice(0, head);
}
