import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { usePainted } from '../../src/components/afterPaint';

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
