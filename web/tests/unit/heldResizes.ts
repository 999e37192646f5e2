// A ResizeObserver that only holds the callbacks of what it observes, so that
// a test says when a box is measured again.
import { vi } from 'vitest';

/** Puts the holding observer in place; the list fills as boxes are observed. */
export function holdResizes(): (() => void)[] {
  const resized: (() => void)[] = [];
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(private readonly callback: () => void) {}
      observe() {
        resized.push(this.callback);
      }
      unobserve() {}
      disconnect() {}
    },
  );
  return resized;
}
