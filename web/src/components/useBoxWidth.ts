import { useLayoutEffect, useState } from 'react';

/**
 * The width inside a box's padding, kept up as the box resizes: a dialog
 * gives way to a narrow window or a large zoom, and what it shows at a fixed
 * size (a page of paper) is scaled to the room left. Pass the element from a
 * callback ref, since a dialog mounts its body only when it opens.
 */
export function useBoxWidth(box: HTMLElement | null, fallback: number): number {
  const [width, setWidth] = useState(fallback);
  useLayoutEffect(() => {
    if (!box) return;
    const read = () => {
      const style = getComputedStyle(box);
      const inner = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (inner > 0) setWidth(inner);
    };
    read();
    const observer = new ResizeObserver(read);
    observer.observe(box);
    return () => observer.disconnect();
  }, [box]);
  return width;
}
