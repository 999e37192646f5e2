// The host's file facilities that printing and exporting need: its save and
// open dialogs and the bytes of a file on this machine. They sit with the
// transport, under the services, because the output folder (at the ground)
// saves and reads files through them.
import { invokeCommand } from './commandClient';

export type SaveDialog = 'save_pdf_file_dialog' | 'save_excel_file_dialog' | 'save_text_file_dialog';

export const showSaveFileDialog = (dialog: SaveDialog, defaultPath: string) => invokeCommand(dialog, { defaultPath });
export const writeFileBase64 = (path: string, base64Data: string) =>
  invokeCommand('write_file_base64', { path, base64Data });
export const pickExcelFile = () => invokeCommand('pick_excel_file');
export const readFileBytes = (path: string) => invokeCommand('read_file_bytes', { path });
