import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PastelIconButton, PastelRowButton } from '../../src/components/PastelIconButton';
import { SharedPopups, TIP_ATTRIBUTE, TIP_PART_ATTRIBUTE, useSharedPopups } from '../../src/components/SharedPopups';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Asking({ onConfirm }: { onConfirm: () => void }) {
  const shared = useSharedPopups();
  return (
    <PastelIconButton
      variant="delete"
      title="حذف"
      icon={<span />}
      onClick={(e) =>
        shared?.confirm(e.currentTarget, { title: 'مطمئنید؟', okText: 'بله', cancelText: 'خیر', onConfirm })
      }
    />
  );
}

function table(onConfirm = () => undefined) {
  render(
    <>
      <SharedPopups>
        <PastelIconButton title="ویرایش" icon={<span />} />
        <PastelIconButton title="تسویه" tooltip="تسویه این فاکتور" icon={<span />} />
        <PastelRowButton title="مشاهده" tooltip="مشاهده فاکتور" icon={<span />} />
        <Asking onConfirm={onConfirm} />
      </SharedPopups>
      <p>بیرون</p>
    </>,
  );
}
const tooltip = () => document.querySelector('.ant-tooltip:not(.ant-tooltip-hidden)')?.textContent ?? null;
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe('one tooltip and one confirmation for the rows of a table', () => {
  it('resting on a button shows its text, moving off it hides it', async () => {
    table();
    fireEvent.mouseOver(screen.getByRole('button', { name: 'ویرایش' }));
    await wait(150);
    expect(tooltip()).toBe('ویرایش');
    fireEvent.mouseMove(screen.getByText('بیرون'));
    await wait(500);
    expect(tooltip()).toBeNull();
  });

  it('a pointer that passes over a button without stopping shows nothing', async () => {
    table();
    const edit = screen.getByRole('button', { name: 'ویرایش' });
    fireEvent.mouseOver(edit);
    fireEvent.mouseOut(edit, { relatedTarget: screen.getByText('بیرون') });
    await wait(500);
    expect(document.querySelectorAll('.ant-tooltip')).toHaveLength(0);
  });

  it.each([
    ['the kit button', 'تسویه', 'تسویه این فاکتور'],
    ['the plain row button', 'مشاهده', 'مشاهده فاکتور'],
  ])('a tooltip text other than the button name is the one shown, on %s', async (_, name, text) => {
    table();
    fireEvent.mouseOver(screen.getByRole('button', { name }));
    await wait(150);
    expect(tooltip()).toBe(text);
  });

  it('the confirmation runs the action only on yes, and closes either way', async () => {
    const onConfirm = vi.fn();
    table(onConfirm);
    fireEvent.click(screen.getByRole('button', { name: 'حذف' }));
    await wait(50);
    fireEvent.click(screen.getByRole('button', { name: 'خیر' }));
    await wait(500);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(screen.queryByText('مطمئنید؟')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'حذف' }));
    await wait(50);
    fireEvent.click(screen.getByRole('button', { name: 'بله' }));
    await wait(500);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.queryByText('مطمئنید؟')).toBeNull();
  });
});

describe('a tooltip for a part of its element', () => {
  // A sortable table header: the cell names the tip, its sort title is what the tip is for.
  function header() {
    render(
      <SharedPopups>
        <table>
          <thead>
            <tr>
              <th {...{ [TIP_ATTRIBUTE]: 'مرتب‌سازی', [TIP_PART_ATTRIBUTE]: '.sorters' }} data-testid="cell">
                <div className="sorters">
                  <span>نام</span>
                </div>
                <span data-testid="filter">فیلتر</span>
              </th>
            </tr>
          </thead>
        </table>
      </SharedPopups>,
    );
  }

  it('opens over the part, on the part and not elsewhere in the cell', async () => {
    header();
    fireEvent.mouseOver(screen.getByTestId('filter'));
    await wait(150);
    expect(tooltip()).toBeNull();
    fireEvent.mouseOver(screen.getByText('نام'));
    await wait(150);
    expect(tooltip()).toBe('مرتب‌سازی');
  });

  it('closes when the pointer goes from the part to the rest of the cell', async () => {
    header();
    fireEvent.mouseOver(screen.getByText('نام'));
    await wait(150);
    expect(tooltip()).toBe('مرتب‌سازی');
    fireEvent.mouseMove(screen.getByTestId('filter'));
    await wait(500);
    expect(tooltip()).toBeNull();
  });
});

describe('the plain row button', () => {
  it('shows its text through the shared tooltip inside a table, and through its own outside one', async () => {
    render(
      <>
        <SharedPopups>
          <PastelRowButton variant="blue" title="حساب و تراکنش‌ها" icon={<span />} />
        </SharedPopups>
        <PastelRowButton title="تنها" icon={<span />} />
      </>,
    );
    fireEvent.mouseOver(screen.getByRole('button', { name: 'حساب و تراکنش‌ها' }));
    await wait(150);
    expect(tooltip()).toBe('حساب و تراکنش‌ها');
    fireEvent.mouseMove(screen.getByRole('button', { name: 'تنها' }));
    fireEvent.mouseEnter(screen.getByRole('button', { name: 'تنها' }));
    await wait(500);
    expect(tooltip()).toBe('تنها');
  });

  it.each([
    { state: 'ready', loading: false, disabled: false, clicks: 1, spinner: false },
    { state: 'busy', loading: true, disabled: false, clicks: 0, spinner: true },
    { state: 'disabled', loading: false, disabled: true, clicks: 0, spinner: false },
  ])('a $state button takes $clicks clicks', ({ loading, disabled, clicks, spinner }) => {
    const onClick = vi.fn();
    render(
      <SharedPopups>
        <PastelRowButton
          variant="green"
          title="خروجی"
          icon={<span className="own-icon" />}
          loading={loading}
          disabled={disabled}
          onClick={onClick}
        />
      </SharedPopups>,
    );
    const button = screen.getByRole('button', { name: 'خروجی' });
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledTimes(clicks);
    expect(button.querySelector('.anticon-loading') !== null).toBe(spinner);
    expect(button.querySelector('.own-icon') !== null).toBe(!spinner);
  });
});
