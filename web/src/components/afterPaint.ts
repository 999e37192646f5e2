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
