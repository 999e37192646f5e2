import { useEffect, useState } from 'react';

// Work a long list needs only once it is on screen (search texts, say) starts
// after its first paint: from the next frame, since timers set at once are
// due before it, and on a busy machine a slice of the work could run ahead of
// that paint. `start` begins the work and may answer how to stop it.
export function afterFirstPaint(start: () => (() => void) | void): () => void {
  let stop: (() => void) | void;
  const frame = requestAnimationFrame(() => (stop = start()));
  return () => {
    cancelAnimationFrame(frame);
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
