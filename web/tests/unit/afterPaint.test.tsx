import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import {
  afterFirstPaint,
  useHeadCount,
  useHeadFirst,
  useHeldUntilPainted,
  usePainted,
  usePaintedWhen,
} from '../../src/components/afterPaint';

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

  // The empty list a screen opens with, drawn again after its paint for
  // nothing, held up the first paint of the rows that arrived meanwhile.
  it('does not draw a page that fits the view again after its paint, and a longer page of it at once', async () => {
    const renders = vi.fn();
    function Counted({ list, size }: { list: string[]; size: number }) {
      renders();
      return <div data-testid="page">{useHeadFirst(list.slice(0, size), list, 200).length}</div>;
    }
    const { rerender } = render(<Counted list={[]} size={20} />);
    await frame();
    expect(renders).toHaveBeenCalledTimes(1);
    expect(drawn()).toBe(0);

    // a list drawn whole on a short page counts as painted on a longer one
    rerender(<Counted list={list} size={5} />);
    await frame();
    rerender(<Counted list={list} size={20} />);
    expect(drawn()).toBe(20);
    await frame();
    expect(renders).toHaveBeenCalledTimes(3);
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

describe('a count of rows to draw for a table that cuts its page itself', () => {
  function Count({ list, view }: { list: string[]; view?: number }) {
    return <div data-testid="count">{String(useHeadCount(list, view))}</div>;
  }
  const count = () => screen.getByTestId('count').textContent;

  it('is the head of a new list until it is painted, then all of it', async () => {
    const list = ['الف'];
    const { rerender } = render(<Count list={list} view={200} />);
    expect(count()).toBe('8');
    await frame();
    expect(count()).toBe('null');
    rerender(<Count list={['ب']} />);
    expect(Number(count())).toBeGreaterThan(0);
    await frame();
    expect(count()).toBe('null');
  });

  it('is all of a list with nothing to cut at once, with no render after its paint', async () => {
    const renders = vi.fn();
    function Counted({ list }: { list: string[] }) {
      renders();
      return <div data-testid="count">{String(useHeadCount(list, 200, list.length > 0))}</div>;
    }
    const { rerender } = render(<Counted list={[]} />);
    expect(count()).toBe('null');
    await frame();
    expect(renders).toHaveBeenCalledTimes(1);
    // the rows arriving are cut as any new list's
    rerender(<Counted list={['الف']} />);
    expect(count()).toBe('8');
    await frame();
    expect(count()).toBe('null');
  });
});

describe('work after the first paint only when it is needed', () => {
  function Long({ list, needed, onRender }: { list: string[]; needed: boolean; onRender: () => void }) {
    const painted = usePaintedWhen(list, needed);
    onRender();
    return <div data-testid="long">{String(painted)}</div>;
  }

  it('answers painted at once, and draws nothing again, when the work is not needed', async () => {
    const renders = vi.fn();
    const { rerender } = render(<Long list={['الف']} needed={false} onRender={renders} />);
    expect(screen.getByTestId('long').textContent).toBe('true');
    await frame();
    expect(renders).toHaveBeenCalledTimes(1);

    // needed: not painted in the render that brings the list, painted from the frame after
    rerender(<Long list={['ب']} needed onRender={renders} />);
    expect(screen.getByTestId('long').textContent).toBe('false');
    await frame();
    expect(screen.getByTestId('long').textContent).toBe('true');
  });
});

describe('a value held until the render of a new key is painted', () => {
  function Held({ value, keyOf }: { value: string; keyOf: string[] }) {
    return <div data-testid="held">{useHeldUntilPainted(value, keyOf)}</div>;
  }
  const held = () => screen.getByTestId('held').textContent;

  it('shows the first value at once, the value of a new key from the frame after, and a new value of the same key at once', async () => {
    const first = ['الف'];
    const renders = vi.fn();
    function Counted(props: { value: string; keyOf: string[] }) {
      renders();
      return <Held {...props} />;
    }
    const { rerender } = render(<Counted value="یک" keyOf={first} />);
    expect(held()).toBe('یک');
    await frame();
    // the first key counts as painted: nothing drawn again
    expect(renders).toHaveBeenCalledTimes(1);
    expect(held()).toBe('یک');

    rerender(<Counted value="دو" keyOf={first} />);
    expect(held()).toBe('دو');

    const second = ['ب'];
    rerender(<Counted value="سه" keyOf={second} />);
    expect(held()).toBe('دو');
    await frame();
    expect(held()).toBe('سه');
  });

  it('takes the value the key has when its render is painted', async () => {
    function Changing() {
      const [key, setKey] = useState(['الف']);
      const [value, setValue] = useState('یک');
      return (
        <>
          <Held value={value} keyOf={key} />
          <button
            type="button"
            onClick={() => {
              setKey(['ب']);
              setValue('دو');
            }}
          >
            بعدی
          </button>
          <button type="button" onClick={() => setValue('سه')}>
            دیگر
          </button>
        </>
      );
    }
    render(<Changing />);
    act(() => screen.getByText('بعدی').click());
    expect(held()).toBe('یک');
    // a later value of the new key, before its paint, is the one shown after it
    act(() => screen.getByText('دیگر').click());
    expect(held()).toBe('یک');
    await frame();
    expect(held()).toBe('سه');
  });
});
