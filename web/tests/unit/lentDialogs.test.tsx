import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { borrowDialog, lendDialogs, preloadLentDialogs, type QuickFormProps } from '../../src/registry/lentDialogs';

afterEach(cleanup);

function QuickForm({ initialName, onCancel }: QuickFormProps) {
  return (
    <button type="button" onClick={onCancel}>
      فرم {initialName}
    </button>
  );
}

const unused = async () => () => null;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('dialogs lent between screens', () => {
  it('keeps the borrowing screen on show while the lent form is fetched, then shows it with the props given', async () => {
    const chunk = deferred<typeof QuickForm>();
    lendDialogs({
      contactForm: () => chunk.promise,
      productForm: unused,
      documentFormDialog: unused,
      financialCalendar: unused,
    });
    const ContactForm = borrowDialog('contactForm');
    const cancel = vi.fn();
    render(
      <section>
        <p>فاکتور</p>
        <ContactForm modalMode initialName="مشتری تازه" onSuccess={() => undefined} onCancel={cancel} />
      </section>,
    );
    expect(screen.getByText('فاکتور')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();

    await act(async () => chunk.resolve(QuickForm));
    const form = await screen.findByRole('button', { name: 'فرم مشتری تازه' });
    form.click();
    expect(cancel).toHaveBeenCalledTimes(1);
    expect(screen.getByText('فاکتور')).toBeTruthy();
  });

  it('fetches a lender once, whether preloaded, borrowed again or shown twice', async () => {
    const load = vi.fn(async () => QuickForm);
    lendDialogs({ contactForm: unused, productForm: load, documentFormDialog: unused, financialCalendar: unused });
    preloadLentDialogs('productForm');
    preloadLentDialogs('productForm');
    expect(borrowDialog('productForm')).toBe(borrowDialog('productForm'));
    const ProductForm = borrowDialog('productForm');
    render(
      <>
        <ProductForm modalMode initialName="میز" onSuccess={() => undefined} onCancel={() => undefined} />
        <ProductForm modalMode initialName="صندلی" onSuccess={() => undefined} onCancel={() => undefined} />
      </>,
    );
    await screen.findByText('فرم میز');
    await screen.findByText('فرم صندلی');
    expect(load).toHaveBeenCalledTimes(1);
  });
});
