// The database file of this installation: copies, restores and emptying it.
import { invokeOutsideContract } from '../shell/transport/commandClient';

export async function backupDatabase(targetPath: string): Promise<void> {
  await invokeOutsideContract('backup_database', { targetPath });
}

export async function restoreDatabase(sourcePath: string): Promise<void> {
  await invokeOutsideContract('restore_database', { sourcePath });
}

export type TelegramBackup = { zipPath?: string; fileName?: string; folderPath?: string };

export async function prepareBackupForTelegram(): Promise<TelegramBackup> {
  const reply = await invokeOutsideContract('prepare_backup_for_telegram');
  return (reply && typeof reply === 'object' ? reply : {}) as TelegramBackup;
}

export async function getDatabasePath(): Promise<string> {
  const reply = await invokeOutsideContract('get_database_path');
  return typeof reply === 'string' ? reply : '';
}

export async function clearAllData(): Promise<void> {
  await invokeOutsideContract('clear_all_data');
}
