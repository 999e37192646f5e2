import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ChequeDrawing } from '../../src/pages/cheques/print/ChequeDrawing';
import { defaultItems, fieldTexts, normalizePrintProfile, printItems } from '../../src/pages/cheques/print/chequePrint';

afterEach(cleanup);

const texts = fieldTexts({
  amount: 2500000,
  payee_name: 'شرکت نمونه',
  payee_national_id: null,
  description: 'بابت اجاره',
  sayadi_number: null,
  jalaliDue: '۱۴۰۵/۰۱/۰۱',
});
const cheque = { width: 170, height: 85 };

function draw(mode: 'print' | 'preview', items: ReturnType<typeof printItems>, profile = {}) {
  const { container } = render(
    <ChequeDrawing
      mode={mode}
      profile={normalizePrintProfile(profile)}
      page={cheque}
      cheque={cheque}
      items={items}
      texts={texts}
    />,
  );
  const field = (key: string) => container.querySelector<HTMLElement>(`[data-field="${key}"]`);
  return { container, field };
}

describe('the cheque drawing', () => {
  it('prints each visible field at its pixels from the right and top, and leaves out hidden and empty ones', () => {
    const items = defaultItems();
    items.receiver = { ...items.receiver, x: 0, y: 7 };
    items.amount_digit_english.visible = true;
    const { field, container } = draw('print', items);
    expect(field('receiver')?.style.right).toBe('0px');
    expect(field('receiver')?.style.top).toBe('7px');
    expect(field('receiver')?.textContent).toBe('شرکت نمونه');
    expect(field('date_text')?.textContent).toBe('اول فروردین سال یک هزار و چهارصد و پنج');
    expect(field('amount_digit_english')?.className).toBe('cheque-amount-english');
    expect(field('national_id')).toBeNull(); // hidden, and the cheque has none
    expect(field('sayadi_id')).toBeNull();
    expect((container.querySelector('.cheque-page') as HTMLElement).style.width).toBe('170mm');
  });

  it('scales the preview: millimetres to 3.78 px times the zoom, pixels times the zoom', () => {
    const items = defaultItems();
    const { field, container } = draw('preview', items, { previewZoom: 0.5 });
    expect(field('amount_text')?.style.right).toBe('50px');
    expect(field('amount_text')?.style.fontSize).toBe('7px');
    expect((container.querySelector('.cheque-page') as HTMLElement).style.width).toBe(`${170 * 3.78 * 0.5}px`);
  });

  it('falls back to the four fixed texts when the template has no readable items', () => {
    const { field, container } = draw('print', printItems('{broken'));
    expect([...container.querySelectorAll('[data-field]')].map((e) => e.getAttribute('data-field'))).toEqual([
      'date_digit',
      'amount_digit',
      'receiver',
      'amount_text',
    ]);
    expect(field('receiver')?.style.right).toBe('24mm');
    expect(field('amount_digit')?.style.left).toBe('8mm');
    expect(field('amount_text')?.textContent).toBe('دو میلیون و پانصد هزار');
  });

  it('draws the guide grid and the layer border only when the grid is on', () => {
    expect(draw('print', null).container.querySelector('svg')).toBeNull();
    cleanup();
    const { container } = draw('print', null, { showTestGrid: true });
    expect(container.querySelector('svg pattern')).not.toBeNull();
    expect((container.querySelector('.cheque-layer') as HTMLElement).style.border).toBe('2px solid rgb(37, 99, 235)');
  });
});
