import { useLayoutEffect, useState } from 'react';

// Hands `take` the width inside the box's padding now and at each resize;
// returns the function that stops it.
function watchInnerWidth(box: HTMLElement, take: (width: number) => void): () => void {
  const read = () => {
    const style = getComputedStyle(box);
    const inner = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (inner > 0) take(inner);
  };
  read();
  const observer = new ResizeObserver(read);
  observer.observe(box);
  return () => observer.disconnect();
}

/**
 * The width inside a box's padding, kept up as the box resizes: a dialog
 * gives way to a narrow window or a large zoom, and what it shows at a fixed
 * size (a page of paper) is scaled to the room left. Pass the element from a
 * callback ref, since a dialog mounts its body only when it opens.
 */
export function useBoxWidth(box: HTMLElement | null, fallback: number): number {
  const [width, setWidth] = useState(fallback);
  useLayoutEffect(() => (box ? watchInnerWidth(box, setWidth) : undefined), [box]);
  return width;
}

/**
 * Whether the width inside a box's padding is below `limit`, kept up as the
 * box resizes, for a layout that only changes at that width (a table that
 * folds its columns): the box's other changes of width, a scroll bar coming
 * or going, leave its screen as it was instead of drawing it again.
 */
export function useBoxNarrowerThan(box: HTMLElement | null, limit: number): boolean {
  const [narrower, setNarrower] = useState(false);
  useLayoutEffect(() => {
    if (!box) return undefined;
    // told only when the side changes: told the same again, the screen was
    // drawn once more before its unchanged state was noticed
    let last: boolean | null = null;
    return watchInnerWidth(box, (width) => {
      const next = width < limit;
      if (next === last) return;
      last = next;
      setNarrower(next);
    });
  }, [box, limit]);
  return narrower;
}
