// The kit makes a component's styles the first time one is drawn, and for a
// list that first time is the render of its rows, just when they are awaited.
// While a screen's data is on the way it draws the components its rows use
// here, out of sight, so that the styles are ready and the first render of the
// rows only adds them. Nothing is drawn once `active` ends.
import type { ReactNode } from 'react';

export function KitStyleWarmer({ active, children }: { active: boolean; children: ReactNode }) {
  if (!active) return null;
  return (
    <div hidden aria-hidden="true" className="kit-style-warmer">
      {children}
    </div>
  );
}
