// The keyboard inside dialogs: Tab and Shift+Tab go round the topmost open
// dialog's own controls instead of leaving it for the page behind.

const TABBABLE =
  'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), button:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

const visible = (el: HTMLElement) => el.offsetParent !== null || el.getClientRects().length > 0;

function topDialog(): HTMLElement | null {
  const open = [...document.querySelectorAll<HTMLElement>('.ant-modal-wrap')].filter(
    (w) => w.style.display !== 'none' && visible(w),
  );
  const wrap = open[open.length - 1];
  return wrap ? wrap.querySelector<HTMLElement>('.ant-modal') : null;
}

export function tabbablesOf(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) => visible(el) && !el.closest('[aria-hidden="true"]') && el.tabIndex >= 0,
  );
}

/** Installs the rule on the document; answers its removal. */
export function installDialogFocus(doc: Document = document): () => void {
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Tab' || e.defaultPrevented) return;
    const dialog = topDialog();
    if (!dialog) return;
    const items = tabbablesOf(dialog);
    if (items.length === 0) return;
    const active = doc.activeElement as HTMLElement | null;
    const at = active ? items.indexOf(active) : -1;
    const inside = !!active && dialog.contains(active);
    if (!inside || (e.shiftKey && at === 0) || (!e.shiftKey && at === items.length - 1)) {
      e.preventDefault();
      (e.shiftKey ? items[items.length - 1] : items[0]).focus();
    }
  };
  doc.addEventListener('keydown', onKeyDown, true);
  return () => {
    doc.removeEventListener('keydown', onKeyDown, true);
  };
}
