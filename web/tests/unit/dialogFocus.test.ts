// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { installDialogFocus } from '../../src/components/dialogFocus';

// jsdom draws nothing, so every element is given one client rect to count as shown.
function shown() {
  for (const el of document.querySelectorAll<HTMLElement>('*'))
    el.getClientRects = () => [{}] as unknown as DOMRectList;
}

// An invoice dialog with its button that opens a second dialog over it.
function nested() {
  document.body.innerHTML = `
    <div class="ant-modal-wrap" style="z-index: 1000"><div class="ant-modal" id="invoice">
      <div class="ant-modal-body"><input id="customer"><button id="new">جدید</button></div></div></div>
    <div class="ant-modal-wrap" style="z-index: 1010"><div class="ant-modal" id="contact">
      <div class="ant-modal-body"><input id="name"><input id="phone"></div></div></div>`;
  shown();
}

const end = (id: string, type = 'animationend') =>
  document.getElementById(id)!.dispatchEvent(new Event(type, { bubbles: true }));

describe('a dialog opened over another takes the keyboard when its opening ends', () => {
  let remove: () => void;
  beforeEach(() => (remove = installDialogFocus()));
  afterEach(() => {
    remove();
    document.body.innerHTML = '';
  });

  test('the keyboard left on the button beneath moves to the new dialog’s first field', () => {
    nested();
    document.getElementById('new')!.focus();
    end('contact');
    expect(document.activeElement?.id).toBe('name');
  });

  test('a user already in one of its fields stays there, and the dialog beneath ending changes nothing', () => {
    nested();
    document.getElementById('phone')!.focus();
    end('contact', 'transitionend');
    expect(document.activeElement?.id).toBe('phone');
    document.getElementById('new')!.focus();
    end('invoice');
    expect(document.activeElement?.id).toBe('new');
  });
});
