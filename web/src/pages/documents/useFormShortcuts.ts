// The document form's keyboard shortcuts: Insert or Ctrl+Shift+A adds a row,
// Ctrl+S saves, unless a dialog, an open list or a multi-line field has them.
import type { FormInstance } from 'antd/es/form';
import { useEffect, useRef } from 'react';
import { topOpenDialog } from '../../components/dialogFocus';

// The form's handle with the element it draws, to tell whether a dialog lies over it.
type FormRef = FormInstance & { nativeElement?: HTMLElement };

/**
 * A key press that a form shortcut must leave alone: while a dialog lies over
 * the form (a new contact's or product's dialog, a question), or inside an
 * open pop-up or a multi-line or editable field. What lies over the form is
 * judged by the dialogs open now, not by where the focus is: a dialog that
 * has just closed keeps the focus until its closing animation ends, and a
 * save pressed meanwhile belongs to the form.
 */
function isShortcutBlocked(target: EventTarget | null, form: HTMLElement | null | undefined): boolean {
  if (!form) return true;
  const top = topOpenDialog();
  if (top ? !top.contains(form) : form.closest('.ant-modal')) return true;
  const el = target instanceof HTMLElement ? target : null;
  if (!el) return false;
  if (el.closest('.ant-select-dropdown, .ant-picker-dropdown, .ant-select-open')) return true;
  if (el instanceof HTMLTextAreaElement || el.isContentEditable) return true;
  return false;
}

/** Listens for the shortcuts while the form is shown; returns the handle the form is drawn with. */
export function useFormShortcuts(addRow: () => void, save: () => unknown) {
  // Insert or Ctrl+Shift+A adds a row; Ctrl+S saves. Heard before the field
  // under the focus: the contact and product boxes would otherwise take Insert
  // as a key that opens their list, and then count as an open list.
  const saveRef = useRef(save);
  saveRef.current = save;
  const formRef = useRef<FormRef>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const ctrl = e.ctrlKey || e.metaKey;
      const add = e.key === 'Insert' || (ctrl && e.shiftKey && e.key.toLowerCase() === 'a');
      const keep = ctrl && !e.shiftKey && e.key.toLowerCase() === 's';
      if (!(add || keep) || isShortcutBlocked(e.target, formRef.current?.nativeElement)) return;
      e.preventDefault();
      e.stopPropagation();
      if (add) addRow();
      else void saveRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [addRow]);
  return formRef;
}
