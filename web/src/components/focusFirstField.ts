// Dialogs open with the keyboard in their first field, so typing can start at once.
const FIELDS =
  'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), [role="combobox"], [role="switch"]:not([disabled])';
const CONTROLS = `${FIELDS}, button:not([disabled]), a[href], [tabindex="0"]`;

/** Focuses the first field inside `root`, else its first control; answers the element focused. */
export function focusFirstField(root: ParentNode | null): HTMLElement | null {
  if (!root) return null;
  const target = root.querySelector<HTMLElement>(FIELDS) ?? root.querySelector<HTMLElement>(CONTROLS);
  target?.focus();
  return target;
}

/** The `afterOpenChange` of a dialog with the given class name: focuses its first field once it shows. */
export function focusDialogField(className: string) {
  return (open: boolean) => {
    if (open) focusFirstField(document.querySelector(`.${className} .ant-modal-body`));
  };
}
