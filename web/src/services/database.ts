// The database file of this installation: copies, restores and emptying it.
import { invokeCommand } from '../transport/commandClient';

export async function backupDatabase(targetPath: string): Promise<void> {
  await invokeCommand('backup_database', { targetPath });
}

export async function restoreDatabase(sourcePath: string): Promise<void> {
  await invokeCommand('restore_database', { sourcePath });
}

export type TelegramBackup = { zipPath?: string; fileName?: string; folderPath?: string };

export async function prepareBackupForTelegram(): Promise<TelegramBackup> {
  return invokeCommand('prepare_backup_for_telegram');
}

export async function getDatabasePath(): Promise<string> {
  return invokeCommand('get_database_path');
}

export async function clearAllData(): Promise<void> {
  await invokeCommand('clear_all_data');
}

/** A checked copy of the database as Base64 text, for a browser's download. */
export async function backupDatabaseCopy(): Promise<string> {
  return invokeCommand('backup_database_copy');
}

/** Refuses, with its text, a file that could not become the live database. */
export async function checkRestoreFile(sourcePath: string): Promise<void> {
  await invokeCommand('check_restore_file', { sourcePath });
}
