// The width a screen reads from its box: the whole width for what scales with
// it, and only which side of a limit it is on for a layout that switches
// there, so that the box's other changes of width do not draw the screen
// again.
import { act, cleanup, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useBoxNarrowerThan, useBoxWidth } from '../../src/components/useBoxWidth';
import { holdResizes } from './heldResizes';

let resized: (() => void)[] = [];

beforeEach(() => {
  resized = holdResizes();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

// A box of `width` pixels and 10 of padding on each side, whose width the case changes.
function boxOf(width: number) {
  const box = document.createElement('div');
  box.style.paddingLeft = '10px';
  box.style.paddingRight = '10px';
  let current = width;
  Object.defineProperty(box, 'clientWidth', { get: () => current });
  return {
    box,
    resize: (next: number) => {
      current = next;
      act(() => resized.forEach((callback) => callback()));
    },
  };
}

function watch(box: HTMLElement) {
  const seen: { width: number; narrower: boolean }[] = [];
  function Screen() {
    const [el] = useState(box);
    const width = useBoxWidth(el, 900);
    const narrower = useBoxNarrowerThan(el, 900);
    seen.push({ width, narrower });
    return null;
  }
  render(<Screen />);
  return seen;
}

function NarrowerOnly({ box, renders }: { box: HTMLElement; renders: boolean[] }) {
  const narrower = useBoxNarrowerThan(box, 900);
  renders.push(narrower);
  return null;
}

describe('a box’s width', () => {
  it('is read inside the padding, and follows each resize', () => {
    const { box, resize } = boxOf(1220);
    const seen = watch(box);
    expect(seen.at(-1)).toEqual({ width: 1200, narrower: false });
    resize(700);
    expect(seen.at(-1)).toEqual({ width: 680, narrower: true });
    resize(1000);
    expect(seen.at(-1)).toEqual({ width: 980, narrower: false });
  });

  // case: the widths the box takes one after another, and what each render
  // of the screen saw (the first is the mount's own)
  it.each([
    ['a scroll bar coming and going on the wide side', [1220, 1205, 1220, 1000], [false]],
    ['the same on the narrow side', [700, 690, 712], [false, true]],
    ['a width of nothing (a hidden box) left unread', [1220, 0, 1220], [false]],
  ])('draws its screen again for no change within a side: %s', (_name, widths, expected) => {
    const [first, ...rest] = widths;
    const { box, resize } = boxOf(first);
    const renders: boolean[] = [];
    render(<NarrowerOnly box={box} renders={renders} />);
    for (const width of rest) resize(width);
    expect(renders).toEqual(expected);
  });

  it('follows the box across the limit and back', () => {
    const { box, resize } = boxOf(1220);
    const renders: boolean[] = [];
    render(<NarrowerOnly box={box} renders={renders} />);
    resize(880);
    expect(renders.at(-1)).toBe(true);
    resize(1220);
    expect(renders.at(-1)).toBe(false);
  });
});
