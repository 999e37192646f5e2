// Dialogs open with the keyboard in their first field, so typing can start at once.
const FIELDS =
  'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), [role="combobox"], [role="switch"]:not([disabled])';
const CONTROLS = `${FIELDS}, button:not([disabled]), a[href], [tabindex="0"]`;

// A form's hidden items keep their inputs in the page (not drawn, so they
// cannot take the focus).
const shown = (el: HTMLElement) => el.getClientRects().length > 0 && !el.closest('[aria-hidden="true"]');

function firstOf(root: ParentNode | null, selector: string): HTMLElement | null {
  if (!root) return null;
  for (const el of root.querySelectorAll<HTMLElement>(selector)) if (shown(el)) return el;
  return null;
}

/** The first field inside `root` that is drawn, if it has one yet. */
export function firstField(root: ParentNode | null): HTMLElement | null {
  return firstOf(root, FIELDS);
}

/** Focuses the first field inside `root`, else its first control; answers the element focused. */
export function focusFirstField(root: ParentNode | null): HTMLElement | null {
  const target = firstOf(root, FIELDS) ?? firstOf(root, CONTROLS);
  target?.focus();
  return target;
}

/**
 * The `afterOpenChange` of a dialog with the given class name: focuses its first
 * field once it shows, unless the keyboard is already in one of its fields (the
 * dialog may have focused its first field itself, and the user may have moved on
 * while it was still opening: a late focus must not take them back).
 */
export function focusDialogField(className: string) {
  return (open: boolean) => {
    if (!open) return;
    const body = document.querySelector(`.${className} .ant-modal-body`);
    const active = document.activeElement;
    if (body && active instanceof HTMLElement && body.contains(active) && active.matches(CONTROLS)) return;
    focusFirstField(body);
  };
}
