// A table wider than its place scrolls sideways, as the kit's own `scroll.x`
// makes it do, with the kit's shadow at the side that has more to show, but
// without what the kit adds for it: a hidden row measuring every column of
// each new page of rows, a forced layout to read the scroll, and a second
// render of every row with the widths it measured (a table drawn in a tab not
// chosen yet measured nothing, and drew every row again once shown). The kit
// needs those widths only for columns pinned to a side, but for one: its last
// column pinned to the inline end stands at the end whatever the widths, and
// the kit pins it without its scroll (the table's row buttons). A table with
// any other pinned column keeps the kit's own scroll.
import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';

/** The classes that show the shadow at the start and at the end of the scroll. */
const SHADOW_START = 'sideways-shadow-start';
const SHADOW_END = 'sideways-shadow-end';

/**
 * Which shadows a sideways scroll shows, as the kit's table decides them: the
 * start's once scrolled away from it, the end's while more lies beyond the
 * view (the scroll position is negative in a right-to-left page).
 */
export function sidewaysShadows(scrollStart: number, scrollWidth: number, clientWidth: number) {
  if (scrollWidth === clientWidth) return { start: false, end: false };
  const from = Math.abs(scrollStart);
  return { start: from > 0, end: from < scrollWidth - clientWidth - 1 };
}

/**
 * Holds one kit table that scrolls sideways once its place is narrower than
 * `minWidth` CSS pixels, in place of `scroll={{ x: minWidth }}` on the table;
 * with no `minWidth`, once it is narrower than its columns at their narrowest,
 * in place of `scroll={{ x: true }}`.
 */
export function Sideways({ minWidth, children }: { minWidth?: number; children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const holder = box.current;
    if (!holder) return undefined;
    // The kit's scrolled box and its table stand as long as the table does.
    // The shadows follow the scroll and every change of the box's size or of
    // its table's, read when the layout is done anyway: in the resize
    // observer's turn of a frame, or after a scroll.
    const content = holder.querySelector('.ant-table-content');
    const update = () => {
      const shows = content
        ? sidewaysShadows(content.scrollLeft, content.scrollWidth, content.clientWidth)
        : { start: false, end: false };
      holder.classList.toggle(SHADOW_START, shows.start);
      holder.classList.toggle(SHADOW_END, shows.end);
    };
    const sizes = new ResizeObserver(update);
    if (content) for (const el of [content, ...content.children]) sizes.observe(el);
    holder.addEventListener('scroll', update, { capture: true, passive: true });
    return () => {
      sizes.disconnect();
      holder.removeEventListener('scroll', update, { capture: true });
    };
  }, []);
  return (
    <div
      ref={box}
      className="sideways-table"
      style={minWidth === undefined ? undefined : ({ '--sideways-min-width': `${minWidth}px` } as CSSProperties)}
    >
      {children}
    </div>
  );
}
