import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { afterFirstPaint, useHeadFirst, usePainted } from '../../src/components/afterPaint';

afterEach(cleanup);

// A list that draws its first two rows until the render for its rows was painted.
function Rows({ rows }: { rows: string[] }) {
  const painted = usePainted(rows);
  return <div data-testid="rows">{(painted ? rows : rows.slice(0, 2)).join(' ')}</div>;
}

const frame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve))));

describe('the head of a list first', () => {
  it('draws the head of each new list, and the whole of it from the frame after', async () => {
    const first = ['الف', 'ب', 'پ', 'ت'];
    const { rerender } = render(<Rows rows={first} />);
    expect(screen.getByTestId('rows').textContent).toBe('الف ب');
    await frame();
    expect(screen.getByTestId('rows').textContent).toBe('الف ب پ ت');

    // The same list drawn again stays whole; a new one starts from its head.
    rerender(<Rows rows={first} />);
    expect(screen.getByTestId('rows').textContent).toBe('الف ب پ ت');
    rerender(<Rows rows={['ث', 'ج', 'چ']} />);
    expect(screen.getByTestId('rows').textContent).toBe('ث ج');
    await frame();
    expect(screen.getByTestId('rows').textContent).toBe('ث ج چ');
  });
});

describe('work after the first paint', () => {
  it('starts in a task after the frame, not in the frame before it is painted, and not at all once stopped', async () => {
    const started = vi.fn();
    afterFirstPaint(started);
    const inFrame = await new Promise<boolean>((resolve) =>
      requestAnimationFrame(() => resolve(started.mock.calls.length > 0)),
    );
    expect(inFrame).toBe(false);
    await new Promise((resolve) => setTimeout(resolve));
    expect(started).toHaveBeenCalledTimes(1);

    const never = vi.fn();
    afterFirstPaint(never)();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    await new Promise((resolve) => setTimeout(resolve));
    expect(never).not.toHaveBeenCalled();
  });
});

// A page of a table's rows out of a list read at once.
function PageOfRows({ list, page, view }: { list: string[]; page: number; view?: number }) {
  const rows = list.slice((page - 1) * 20, page * 20);
  return <div data-testid="page">{useHeadFirst(rows, list, view).length}</div>;
}

describe('the rows in view first', () => {
  const list = Array.from({ length: 50 }, (_, i) => `ردیف ${i}`);
  const drawn = () => Number(screen.getByTestId('page').textContent);

  it('draws the rows that fit the view of a new list, the whole page from the frame after', async () => {
    // 200 pixels hold at most seven rows of the least height, and one more partly
    const { rerender } = render(<PageOfRows list={list} page={1} view={200} />);
    expect(drawn()).toBe(8);
    await frame();
    expect(drawn()).toBe(20);

    // another page of a list already painted is drawn whole at once
    rerender(<PageOfRows list={list} page={2} view={200} />);
    expect(drawn()).toBe(20);
    // a list read again starts from its head
    rerender(<PageOfRows list={[...list]} page={2} view={200} />);
    expect(drawn()).toBe(8);
    await frame();
    expect(drawn()).toBe(20);
  });

  it('draws a page shorter than the head whole, and a head of its own while the view is not measured', async () => {
    render(<PageOfRows list={list.slice(0, 5)} page={1} view={200} />);
    expect(drawn()).toBe(5);
    cleanup();
    render(<PageOfRows list={list} page={1} />);
    expect(drawn()).toBeGreaterThan(0);
    expect(drawn()).toBeLessThan(20);
    await frame();
    expect(drawn()).toBe(20);
  });
});
