// This machine: ending the program, its file dialogs and reading its files.
import { invokeCommand } from '../transport/commandClient';

/**
 * Ends the program. The native side answers nothing and the process goes away,
 * so a connection that breaks while waiting means the exit happened.
 */
/** Sent on the window once the program has ended; the page then stops talking to it. */
export const PROGRAM_ENDED_EVENT = 'orvandimax-program-ended';

export async function exitProgram(): Promise<void> {
  try {
    await invokeCommand('force_exit');
  } catch (error) {
    // The program ends before it answers: the dropped connection is the sign.
    if (!(error instanceof TypeError)) throw error;
  }
  window.dispatchEvent(new Event(PROGRAM_ENDED_EVENT));
}

export const pickImageFile = () => invokeCommand('pick_image_file');

/** The chosen path of a save dialog, or null when it was cancelled. */
export async function showSaveDialog(defaultPath: string): Promise<string | null> {
  const reply = await invokeCommand('show_save_dialog', { defaultPath });
  return typeof reply === 'string' && reply !== '' ? reply : null;
}

export async function showOpenDialog(): Promise<string | null> {
  const reply = await invokeCommand('show_open_dialog');
  return typeof reply === 'string' && reply !== '' ? reply : null;
}

export const readFileBytes = (path: string) => invokeCommand('read_file_bytes', { path });
export const showOpenDirectoryDialog = () => invokeCommand('show_open_directory_dialog');
export const openFolderInFileManager = (path: string) => invokeCommand('open_folder_in_file_manager', { path });
export const showFileInFileManager = (path: string) => invokeCommand('show_file_in_file_manager', { path });
export const openTelegram = () => invokeCommand('open_telegram');
