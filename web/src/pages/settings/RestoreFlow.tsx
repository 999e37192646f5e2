// Making a backup file the live database: choose the file (the host's open
// dialog, or a typed path where the page runs in a browser and has none),
// have the native side check it, confirm, switch, and show the file now in
// use. The chosen file itself becomes the database; the current one stays
// where it is, which the confirmation says before anything changes.
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import { useState } from 'react';
import * as database from '../../services/database';
import { exitProgram, showOpenDialog } from '../../services/system';
import { errorText } from '../../formatting/errorText';
import { usesBrowserFiles } from '../../output/fileTransfer';
import { useBackupStore } from '../../stores/backupStore';
import { useConnectionStore } from '../../stores/connectionStore';
import { restoredHealthLine } from './dataToolsLogic';
import type { Notify } from './settingsLogic';
import { useKitApp } from '../../components/kitApp';

export const RESTORE_TEXTS = {
  typedTitle: 'بازیابی از فایل پشتیبان',
  typedLabel: 'مسیر کامل فایل پشتیبان روی این رایانه',
  typedHelp: 'برنامه در مرورگر باز است و پنجره انتخاب فایل ندارد؛ مسیر فایل پشتیبان (با پسوند db) را بنویسید.',
  typedRequired: 'مسیر فایل را وارد کنید',
  typedOk: 'بررسی و ادامه',
  confirmTitle: 'این فایل دیتابیس برنامه شود؟',
  confirmOk: 'بازیابی',
  cancel: 'انصراف',
  doneTitle: 'بازیابی با موفقیت انجام شد',
  doneContent: 'برای اعمال کامل تغییرات، لازم است برنامه بسته شود و مجدداً اجرا کنید.',
  nowInUse: 'دیتابیس در حال استفاده:',
  exit: 'بستن برنامه',
} as const;

const Path = ({ path }: { path: string }) => (
  <bdi dir="ltr" className="restore-path">
    {path}
  </bdi>
);

export function useRestoreFlow(notify: Notify) {
  const { modal } = useKitApp();
  const [typing, setTyping] = useState(false);
  const [typed, setTyped] = useState('');
  const [typedError, setTypedError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);

  const finish = async (source: string) => {
    const r = await useBackupStore.getState().restoreFromPath(source);
    if (!('success' in r) || !r.success) return;
    const inUse = useConnectionStore.getState().databasePath || source;
    const health = await restoredHealthLine();
    modal.success({
      centered: true,
      mask: { closable: false },
      keyboard: false,
      className: 'restore-done-dialog',
      title: RESTORE_TEXTS.doneTitle,
      content: (
        <>
          <p>{RESTORE_TEXTS.doneContent}</p>
          <p>
            {RESTORE_TEXTS.nowInUse} <Path path={inUse} />
          </p>
          {health ? <p className="restore-health">{health}</p> : null}
        </>
      ),
      okText: RESTORE_TEXTS.exit,
      onOk: async () => {
        try {
          await exitProgram();
        } catch (error) {
          notify.error(errorText(error) || 'بستن برنامه انجام نشد؛ لطفاً به‌صورت دستی برنامه را ببندید.');
        }
      },
    });
  };

  const confirm = (source: string) => {
    const current = useConnectionStore.getState().databasePath;
    modal.confirm({
      centered: true,
      className: 'restore-confirm-dialog',
      title: RESTORE_TEXTS.confirmTitle,
      content: (
        <>
          <p>
            از این پس برنامه با فایل <Path path={source} /> کار می‌کند و هر تغییری در همان فایل ذخیره می‌شود.
          </p>
          <p>فایل فعلی {current ? <Path path={current} /> : null} پاک نمی‌شود و در جای خود می‌ماند.</p>
        </>
      ),
      okText: RESTORE_TEXTS.confirmOk,
      cancelText: RESTORE_TEXTS.cancel,
      onOk: async () => {
        try {
          await finish(source);
        } catch (error) {
          notify.error(errorText(error));
        }
      },
    });
  };

  const start = async () => {
    if (usesBrowserFiles()) {
      setTyped('');
      setTypedError(null);
      setTyping(true);
      return;
    }
    try {
      const source = await showOpenDialog();
      if (!source) return;
      await database.checkRestoreFile(source);
      confirm(source);
    } catch (error) {
      notify.error(errorText(error));
    }
  };

  const checkTyped = async () => {
    const source = typed.trim();
    if (!source) {
      setTypedError(RESTORE_TEXTS.typedRequired);
      return;
    }
    setChecking(true);
    try {
      await database.checkRestoreFile(source);
      setTyping(false);
      confirm(source);
    } catch (error) {
      setTypedError(errorText(error));
    } finally {
      setChecking(false);
    }
  };

  const element = (
    <Modal
      open={typing}
      className="restore-path-dialog"
      title={RESTORE_TEXTS.typedTitle}
      okText={RESTORE_TEXTS.typedOk}
      cancelText={RESTORE_TEXTS.cancel}
      confirmLoading={checking}
      onOk={() => void checkTyped()}
      onCancel={() => setTyping(false)}
      destroyOnHidden
    >
      <label htmlFor="restore-typed-path">{RESTORE_TEXTS.typedLabel}</label>
      <Input
        id="restore-typed-path"
        dir="ltr"
        autoFocus
        value={typed}
        status={typedError ? 'error' : undefined}
        onChange={(e) => {
          setTyped(e.target.value);
          setTypedError(null);
        }}
        onPressEnter={() => void checkTyped()}
      />
      <div className={typedError ? 'restore-path-error' : 'restore-path-help'} role={typedError ? 'alert' : undefined}>
        {typedError ?? RESTORE_TEXTS.typedHelp}
      </div>
    </Modal>
  );

  return { start, element };
}
