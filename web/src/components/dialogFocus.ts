// The keyboard inside dialogs: Tab and Shift+Tab go round the topmost open
// dialog's own controls instead of leaving it for the page behind, and a
// dialog that opens takes the keyboard to its first field.
import { firstField, focusFirstField } from './focusFirstField';

const TABBABLE =
  'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), button:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

const visible = (el: HTMLElement) => el.offsetParent !== null || el.getClientRects().length > 0;

// A dialog whose close has begun stays drawn (and keeps the focus) until its
// closing animation ends; the kit marks its panel with the animation's
// "leave" classes meanwhile.
const CLOSING = '[class*="-leave"]';

/**
 * The dialogs open on the page, the topmost last: modal panels and drawers
 * that are shown and not closing. A dialog that is closing no longer counts,
 * though the focus may still lie in it until its animation ends.
 */
export function openDialogs(doc: Document = document): HTMLElement[] {
  const found: { panel: HTMLElement; z: number; order: number }[] = [];
  doc.querySelectorAll<HTMLElement>('.ant-modal-wrap, .ant-drawer.ant-drawer-open').forEach((root, order) => {
    if (root.style.display === 'none' || !visible(root)) return;
    const panel = root.querySelector<HTMLElement>(
      root.classList.contains('ant-drawer') ? '.ant-drawer-content-wrapper' : '.ant-modal',
    );
    if (!panel || panel.matches(CLOSING)) return;
    found.push({ panel, z: Number(getComputedStyle(root).zIndex) || 0, order });
  });
  return found.sort((a, b) => a.z - b.z || a.order - b.order).map((f) => f.panel);
}

/** The topmost open dialog, or null when none is open. */
export function topOpenDialog(doc: Document = document): HTMLElement | null {
  return openDialogs(doc).at(-1) ?? null;
}

export function tabbablesOf(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) => visible(el) && !el.closest('[aria-hidden="true"]') && el.tabIndex >= 0,
  );
}

// The dialog's own frame: what the kit focuses when a dialog opens (its panel,
// or its close button as the first control it holds).
const FRAME =
  '.ant-modal-wrap, .ant-modal, .ant-modal-container, .ant-modal-content, .ant-modal-close, ' +
  '.ant-drawer-content-wrapper, .ant-drawer-section, .ant-drawer-content, .ant-drawer-close';

/**
 * When the focus comes into a dialog from outside it and lands on the
 * dialog's frame rather than on a control of its body, it moves on to the
 * body's first field. Focus moving within the dialog (Shift+Tab back to the
 * close button) is left where the user put it.
 */
function onFocusIn(e: FocusEvent) {
  const target = e.target;
  if (!(target instanceof HTMLElement) || !target.matches(FRAME)) return;
  const dialog = target.closest<HTMLElement>('.ant-modal-wrap, .ant-drawer');
  if (!dialog) return;
  const from = e.relatedTarget;
  if (from instanceof Node && dialog.contains(from)) return;
  const body = () => dialog.querySelector('.ant-modal-body, .ant-drawer-body');
  const field = firstField(body());
  if (field) {
    field.focus();
    return;
  }
  // A body still loading (a form that reads its next number first) gets its
  // first field once it shows, unless the user has moved on meanwhile.
  const stillOnFrame = () => target.ownerDocument.activeElement === target;
  const observer = new MutationObserver(() => {
    if (!stillOnFrame()) return observer.disconnect();
    const shown = firstField(body());
    if (!shown) return;
    observer.disconnect();
    shown.focus();
  });
  observer.observe(dialog, { childList: true, subtree: true });
  setTimeout(() => {
    observer.disconnect();
    if (stillOnFrame()) focusFirstField(body());
  }, FIELD_WAIT_MS);
}

const FIELD_WAIT_MS = 3000;

/** Installs the rules on the document; answers their removal. */
export function installDialogFocus(doc: Document = document): () => void {
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Tab' || e.defaultPrevented) return;
    const dialog = topOpenDialog(doc);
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
  // The kit holds the focus inside the dialog it locked last, from a focus
  // listener on the window added when a dialog opens. A dialog opened over
  // another one does not always take that lock (it measures its frame before
  // its layer is in the page), and the kit then pulls the focus back into the
  // dialog beneath at every Tab. Focus that lands in the topmost open dialog
  // stays there: this listener, added first, keeps the kit's from hearing it.
  const onWindowFocusIn = (e: FocusEvent) => {
    const top = topOpenDialog(doc);
    if (top && e.target instanceof Node && top.contains(e.target)) e.stopImmediatePropagation();
  };
  // A dialog opened over another one does not always take the keyboard at
  // all: the kit may leave it on the control beneath that opened the dialog,
  // where no focus comes into the new frame for the rule above to move on.
  // Once the topmost dialog's opening animation has ended, a keyboard still
  // outside it goes to its first field.
  const onOpened = (e: Event) => {
    const top = topOpenDialog(doc);
    if (!top || e.target !== top) return;
    const active = doc.activeElement;
    if (active && top.contains(active)) return;
    focusFirstField(top.querySelector('.ant-modal-body, .ant-drawer-body'));
  };
  const win = doc.defaultView;
  doc.addEventListener('keydown', onKeyDown, true);
  doc.addEventListener('focusin', onFocusIn, true);
  doc.addEventListener('animationend', onOpened, true);
  doc.addEventListener('transitionend', onOpened, true);
  win?.addEventListener('focusin', onWindowFocusIn);
  return () => {
    doc.removeEventListener('keydown', onKeyDown, true);
    doc.removeEventListener('focusin', onFocusIn, true);
    doc.removeEventListener('animationend', onOpened, true);
    doc.removeEventListener('transitionend', onOpened, true);
    win?.removeEventListener('focusin', onWindowFocusIn);
  };
}
