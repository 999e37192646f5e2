// The import of an older product's backup: choosing the file, its preview and
// the import itself, which runs on this machine only.
import { currentNetworkMode, invokeCommand, type ReplyOf } from '../transport/commandClient';

export type ImportPreview = ReplyOf<'preview_import'>;
export type ImportReport = ReplyOf<'run_import'>;
export type ImportMode = 'merge' | 'replace';
export type ImportProgress = ReplyOf<'get_import_progress'>;

export async function pickImportFile(): Promise<string | null> {
  return invokeCommand('pick_import_file');
}

export async function previewImport(sourcePath: string): Promise<ImportPreview> {
  return invokeCommand('preview_import', { sourcePath });
}

export async function runImport(sourcePath: string, mode: ImportMode): Promise<ImportReport> {
  return invokeCommand('run_import', { sourcePath, mode });
}

/** How far the import under way has come; it answers at once, whatever the import holds. */
export async function importProgress(): Promise<ImportProgress> {
  return invokeCommand('get_import_progress');
}

/** A client installation has no database of its own to import into. */
export function importRunsHere(): boolean {
  return currentNetworkMode() !== 'client';
}
