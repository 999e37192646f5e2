import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SubmitDialog } from '../../src/components/SubmitDialog';

afterEach(cleanup);

const draw = (busy: boolean) => {
  const onSubmit = vi.fn();
  const onClose = vi.fn();
  render(
    <SubmitDialog title="ثبت چک" busy={busy} submitText="ثبت چک" onSubmit={onSubmit} onClose={onClose}>
      <span>فرم</span>
    </SubmitDialog>,
  );
  const cancel = screen.getByRole('button', { name: 'انصراف' });
  const close = document.querySelector('.ant-modal-close') as HTMLElement;
  return { onSubmit, onClose, cancel, close };
};

describe('the dialog that sends what it holds', () => {
  it('sends from its action and leaves by its cancel button or close mark when idle', () => {
    const { onSubmit, onClose, cancel, close } = draw(false);
    fireEvent.click(screen.getByRole('button', { name: 'ثبت چک' }));
    expect(onSubmit).toHaveBeenCalledTimes(1);
    fireEvent.click(cancel);
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('cannot be left while its send runs, so the answer finds it open', () => {
    const { onClose, cancel, close } = draw(true);
    expect((cancel as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(cancel);
    fireEvent.click(close);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
  });
});
