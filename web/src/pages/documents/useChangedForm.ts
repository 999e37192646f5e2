// Whether the document form holds changes, and the one question before leaving it.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { askBeforeLeaving, forgetLeaveQuestion, useLeaveGuard, type LeaveCheck } from '../../components/leaveGuard';
import { useKitApp } from '../../components/kitApp';
import { LEAVE_TEXTS } from './documentsLogic';

/**
 * Whether the user changed anything since the form was filled or saved, and
 * the question asked before leaving a changed form: by the page's own buttons,
 * by the shell's router (in a dialog too, which a navigation would unmount
 * with the page under it), by a dialog host, and by the window. Every asker
 * goes through the one question of leaveGuard, so a second request while it
 * is open waits for its answer instead of opening another one.
 */
export function useChangedForm(registerLeaveCheck?: (confirmLeave: (leave: () => void) => void) => void) {
  const { modal } = useKitApp();
  const changed = useRef(false);
  const markChanged = useCallback(() => {
    changed.current = true;
  }, []);

  // The open question, closed with the form: it must not stay over the next screen.
  const question = useRef<{ destroy: () => void } | null>(null);
  useEffect(
    () => () => {
      if (!question.current) return;
      question.current.destroy();
      question.current = null;
      forgetLeaveQuestion();
    },
    [],
  );
  const ask = useCallback(
    (leave: () => void, stay: () => void) => {
      question.current = modal.confirm({
        title: LEAVE_TEXTS.title,
        content: LEAVE_TEXTS.body,
        okText: LEAVE_TEXTS.ok,
        cancelText: LEAVE_TEXTS.cancel,
        className: 'document-leave-confirm',
        onOk: () => {
          question.current = null;
          changed.current = false;
          leave();
        },
        onCancel: () => {
          question.current = null;
          stay();
        },
      });
    },
    [modal],
  );

  /** Runs `leave` at once when nothing changed, else after the user agrees to drop the changes. */
  const confirmLeave = useCallback(
    (leave: () => void, stay?: () => void) => {
      if (!changed.current) leave();
      else askBeforeLeaving(ask, leave, stay);
    },
    [ask],
  );

  useEffect(() => {
    registerLeaveCheck?.(confirmLeave);
    const onUnload = (e: BeforeUnloadEvent) => {
      if (changed.current) e.preventDefault();
    };
    window.addEventListener('beforeunload', onUnload);
    return () => window.removeEventListener('beforeunload', onUnload);
  }, [registerLeaveCheck, confirmLeave]);

  const leaveCheck = useMemo<LeaveCheck>(() => ({ isChanged: () => changed.current, ask }), [ask]);
  useLeaveGuard(leaveCheck);
  return { changed, markChanged, confirmLeave };
}
