import { describe, expect, it } from 'vitest';
import { sidewaysShadows } from '../../src/components/Sideways';

describe('the shadows of a table scrolled sideways', () => {
  // scroll position, scrolled width, visible width: a right-to-left page
  // scrolls from 0 towards negative positions
  it.each([
    { case: 'all of it in view', at: 0, width: 700, view: 700, start: false, end: false },
    { case: 'at its start, more beyond', at: 0, width: 980, view: 700, start: false, end: true },
    { case: 'half way, right to left', at: -140, width: 980, view: 700, start: true, end: true },
    { case: 'half way, left to right', at: 140, width: 980, view: 700, start: true, end: true },
    { case: 'at its end', at: -280, width: 980, view: 700, start: true, end: false },
    {
      case: 'a pixel short of its end (a zoomed page rounds)',
      at: -279.4,
      width: 980,
      view: 700,
      start: true,
      end: false,
    },
    { case: 'drawn out of sight', at: 0, width: 0, view: 0, start: false, end: false },
  ])('$case', ({ at, width, view, start, end }) => {
    expect(sidewaysShadows(at, width, view)).toEqual({ start, end });
  });
});
