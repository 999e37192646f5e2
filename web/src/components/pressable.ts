import type { KeyboardEvent } from 'react';

/**
 * Props that make a clickable box (a card that opens a popover, a row of a
 * list) a button for the keyboard: it takes the focus by Tab, and Enter or
 * Space click it as the mouse does.
 */
export const PRESSABLE = {
  role: 'button',
  tabIndex: 0,
  onKeyDown: (e: KeyboardEvent<HTMLElement>) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    e.currentTarget.click();
  },
} as const;
