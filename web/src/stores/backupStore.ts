// Copies of the database: by hand, for Telegram, on a schedule and at exit,
// and connecting another database file. The preferences behind them are
// settings rows (auto_backup_*, close_backup_prompt_enabled).
import { create } from 'zustand';
import * as database from '../services/database';
import { showOpenDialog, showSaveDialog } from '../services/system';
import { runStartupLoads } from '../registry/dataSources';
import { base64ToBytes, saveBytesInBrowser, usesBrowserFiles } from '../output/fileTransfer';
import { errorText } from '../formatting/errorText';
import { localFileStamp } from '../formatting/dates';
import { currentNetworkMode, isBuilt } from '../transport/commandClient';
import { useConnectionStore } from './connectionStore';
import { useSettingsStore } from './settingsStore';

export const AUTO_BACKUP_INTERVAL_MS = 30 * 60 * 1000;

export type BackupResult =
  | { success: true; path?: string; silent?: boolean; zipPath?: string; fileName?: string; folderPath?: string }
  | { success: false; message: string }
  | { skipped: true; reason: string; error?: string };

function pad2(n: number) {
  return String(n).padStart(2, '0');
}

function localStamp(date = new Date()): string {
  return `${date.getFullYear()}${pad2(date.getMonth() + 1)}${pad2(date.getDate())}_${pad2(date.getHours())}${pad2(
    date.getMinutes(),
  )}${pad2(date.getSeconds())}`;
}

/** The folder of a file path, or '' when the path has no folder part. */
export function folderOf(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  const cut = Math.max(trimmed.lastIndexOf('\\'), trimmed.lastIndexOf('/'));
  if (cut <= 0) return '';
  return trimmed.slice(0, cut);
}

export function joinPath(folder: string, name: string): string {
  const separator = folder.includes('\\') ? '\\' : '/';
  return `${folder.replace(/[\\/]+$/, '')}${separator}${name}`;
}

export function isAutoBackupDue(interval: string, lastRun: string, now = Date.now()): boolean {
  if (!interval || interval === 'off') return false;
  if (!lastRun) return true;
  const last = Date.parse(lastRun);
  if (Number.isNaN(last)) return true;
  const span = interval === 'weekly' ? 7 * 86_400_000 : 86_400_000;
  return now - last >= span;
}

const preferences = () => useSettingsStore.getState();

const DATABASE_FILE = { ext: '.db', mime: 'application/vnd.sqlite3', label: 'SQLite' };

/**
 * Whether a copy can be taken at exit: the backup command, and a save dialog
 * unless a backup folder is set. Until then the exit prompt stays off, since
 * its main button could only fail.
 */
export function exitBackupAvailable(): boolean {
  return isBuilt('backup_database') && (!!preferences().autoBackupPath || isBuilt('show_save_dialog'));
}
const noteBackup = () => preferences().adopt({ lastBackup: new Date().toISOString() });

async function databaseFolder(): Promise<string> {
  const { autoBackupPath } = preferences();
  if (autoBackupPath) return autoBackupPath;
  const path = useConnectionStore.getState().databasePath || (await database.getDatabasePath());
  return folderOf(path);
}

let autoBackupTimer: ReturnType<typeof setInterval> | null = null;

type BackupState = {
  backupDatabase: () => Promise<BackupResult>;
  telegramBackupDatabase: () => Promise<BackupResult>;
  runAutoBackupIfDue: (silent?: boolean) => Promise<BackupResult>;
  runExitBackup: () => Promise<BackupResult>;
  connectToDatabase: () => Promise<BackupResult>;
  restoreDatabase: () => Promise<BackupResult>;
  /** Makes the chosen file the live database; the caller has checked and confirmed it. */
  restoreFromPath: (source: string) => Promise<BackupResult>;
  clearAllData: () => Promise<void>;
  startAutoBackupScheduler: () => void;
  stopAutoBackupScheduler: () => void;
};

export const useBackupStore = create<BackupState>()((_set, get) => ({
  async backupDatabase() {
    const name = `orvandimax_backup_${localFileStamp()}.db`;
    try {
      if (usesBrowserFiles()) {
        // No save dialog here: the checked copy goes through the browser's download.
        const bytes = base64ToBytes(await database.backupDatabaseCopy());
        const saved = await saveBytesInBrowser(bytes, name, DATABASE_FILE);
        if (!saved.saved) return { success: false, message: 'مسیر ذخیره‌سازی انتخاب نشد' };
        noteBackup();
        return { success: true, path: saved.path ?? name };
      }
      const target = await showSaveDialog(name);
      if (!target) return { success: false, message: 'مسیر ذخیره‌سازی انتخاب نشد' };
      await database.backupDatabase(target);
      noteBackup();
      return { success: true, path: target };
    } catch (error) {
      throw new Error(`خطا در پشتیبان‌گیری: ${errorText(error)}`);
    }
  },
  async telegramBackupDatabase() {
    try {
      const reply = await database.prepareBackupForTelegram();
      noteBackup();
      return { success: true, zipPath: reply.zipPath, fileName: reply.fileName, folderPath: reply.folderPath };
    } catch (error) {
      throw new Error(`خطا در آماده‌سازی پشتیبان تلگرام: ${errorText(error)}`);
    }
  },
  async runAutoBackupIfDue(silent = true) {
    const s = preferences();
    if (!s.autoBackupEnabled) return { skipped: true, reason: 'disabled' };
    // A client installation would copy its own unused database, not the shared one.
    if (currentNetworkMode() === 'client') return { skipped: true, reason: 'client_mode' };
    if (!isAutoBackupDue(s.autoBackupInterval, s.autoBackupLastRun)) return { skipped: true, reason: 'not_due' };
    try {
      const folder = await databaseFolder();
      if (!folder) return { skipped: true, reason: 'path_missing' };
      const target = joinPath(folder, `orvandimax_auto_backup_${localStamp()}.db`);
      await database.backupDatabase(target);
      const now = new Date().toISOString();
      preferences().adopt({ lastBackup: now });
      await preferences().setSetting('autoBackupLastRun', now);
      return silent ? { success: true, silent: true } : { success: true, path: target };
    } catch (error) {
      if (silent) return { skipped: true, reason: 'failed', error: errorText(error) };
      throw new Error(`خطا در پشتیبان‌گیری خودکار: ${errorText(error)}`);
    }
  },
  async runExitBackup() {
    try {
      const name = `OrvandiMax_${localStamp()}.db`;
      const folder = preferences().autoBackupPath;
      let target: string;
      if (folder) {
        target = joinPath(folder, name);
      } else {
        const chosen = await showSaveDialog(name);
        if (!chosen) return { skipped: true, reason: 'cancelled' };
        target = chosen;
      }
      await database.backupDatabase(target);
      noteBackup();
      return { success: true, path: target };
    } catch (error) {
      return { skipped: true, reason: 'failed', error: errorText(error) };
    }
  },
  async connectToDatabase() {
    const source = await showOpenDialog();
    if (!source) return { success: false, message: 'فایل انتخاب نشد' };
    return get().restoreFromPath(source);
  },
  async restoreFromPath(source) {
    try {
      await database.restoreDatabase(source);
      const link = useConnectionStore.getState();
      await link.refreshConnectionStatus();
      await link.sendConnectionHeartbeat();
      await runStartupLoads(['products', 'contacts', 'documents']);
      return { success: true };
    } catch (error) {
      throw new Error(`خطا در اتصال دیتابیس: ${errorText(error)}`);
    }
  },
  restoreDatabase() {
    return get().connectToDatabase();
  },
  async clearAllData() {
    try {
      await database.clearAllData();
    } catch (error) {
      throw new Error(`خطا در پاک‌سازی اطلاعات: ${errorText(error)}`);
    }
    window.location.reload();
  },
  startAutoBackupScheduler() {
    if (autoBackupTimer || !isBuilt('backup_database')) return;
    const run = () => {
      get()
        .runAutoBackupIfDue(true)
        .catch((error) => console.error(error));
    };
    autoBackupTimer = setInterval(run, AUTO_BACKUP_INTERVAL_MS);
    run();
  },
  stopAutoBackupScheduler() {
    if (autoBackupTimer) clearInterval(autoBackupTimer);
    autoBackupTimer = null;
  },
}));
