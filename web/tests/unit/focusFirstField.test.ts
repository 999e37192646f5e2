// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import { focusDialogField } from '../../src/components/focusFirstField';

// jsdom draws nothing, so every element is given one client rect to count as shown.
function dialog(): HTMLInputElement[] {
  document.body.innerHTML =
    '<button id="outside">x</button><div class="d"><div class="ant-modal-body"><input id="a"><input id="b"></div></div>';
  for (const el of document.querySelectorAll<HTMLElement>('input, button'))
    el.getClientRects = () => [{}] as unknown as DOMRectList;
  return [...document.querySelectorAll<HTMLInputElement>('input')];
}

describe('a dialog focuses its first field once it shows', () => {
  afterEach(() => (document.body.innerHTML = ''));

  test('from outside the dialog the keyboard lands in the first field', () => {
    const [a] = dialog();
    document.getElementById('outside')!.focus();
    focusDialogField('d')(true);
    expect(document.activeElement).toBe(a);
  });

  test('a user already in a later field is not taken back to the first', () => {
    const [, b] = dialog();
    b.focus();
    focusDialogField('d')(true);
    expect(document.activeElement).toBe(b);
  });
});
