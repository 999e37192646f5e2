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
 * already painted draws every row at once. A page that fits the view (the
 * empty list a screen opens with, say) is drawn whole at once, and nothing is
 * drawn again after its paint: a table drawn again for nothing just as its
 * rows arrived held their first paint up.
 */
export function useHeadFirst<T, L>(rows: T[], list: L, viewHeight: number | undefined): T[] {
  const head = viewHeight ? Math.ceil(viewHeight / LEAST_ROW_HEIGHT) + 1 : DEFAULT_HEAD;
  const painted = usePaintedWhen(list, rows.length > head);
  return painted || rows.length <= head ? rows : rows.slice(0, head);
}

/**
 * How many rows of a table page to draw, for a table that cuts its page itself
 * (LightRows' `head`): while a newly arrived `list` has not been painted, as
 * many as useHeadFirst draws of a view of `viewHeight` pixels; from the frame
 * after, null (all of them). A list with nothing to cut (`cut` false: no rows
 * yet) counts as painted at once, and nothing is drawn again after its paint.
 */
export function useHeadCount<L>(list: L, viewHeight: number | undefined, cut = true): number | null {
  const painted = usePaintedWhen(list, cut);
  return painted ? null : viewHeight ? Math.ceil(viewHeight / LEAST_ROW_HEIGHT) + 1 : DEFAULT_HEAD;
}

/**
 * Whether the render for `key` has been painted, as usePainted, for work that
 * is only `needed` sometimes (a long list): while it is not, the answer is
 * true at once and nothing is drawn again after the paint. A key first drawn
 * while the work was not needed was drawn whole, and counts as painted when
 * the work is needed later (a longer page of the same list).
 */
export function usePaintedWhen<T>(key: T, needed: boolean): boolean {
  const [painted, setPainted] = useState<{ key: T } | null>(null);
  // the key last drawn without the work, kept without a render of its own
  const [whole] = useState<{ key?: T }>(() => ({}));
  if (!needed) whole.key = key;
  const done = !needed || (painted !== null && painted.key === key) || ('key' in whole && whole.key === key);
  useEffect(() => (done ? undefined : afterFirstPaint(() => setPainted({ key }))), [key, done]);
  return done;
}

/**
 * `value` once the render that brought `key` (a newly read list, say) has been
 * painted; until then the value it had when the key before was painted. A
 * screen draws what a first look needs of a new list at once, and the parts
 * around it (totals, a side panel) from the frame after. The first key counts
 * as painted: nothing is held or drawn again at the start.
 */
export function useHeldUntilPainted<T, K>(value: T, key: K): T {
  const [painted, setPainted] = useState(() => ({ key, value }));
  const fresh = painted.key === key;
  // the value shown last for the painted key: what is held once a new key comes
  if (fresh) painted.value = value;
  useEffect(() => (fresh ? undefined : afterFirstPaint(() => setPainted({ key, value }))), [fresh, key, value]);
  return fresh ? value : painted.value;
}
