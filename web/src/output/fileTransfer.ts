// Moving bytes between the page and files on this machine.
//
// In the program's window a save goes through the native save dialog and
// `write_file_base64`, and a pick through the native open dialog and
// `read_file_bytes`. In browser mode the host shows no dialog, so the page
// uses the browser's own: the save-file picker where the browser has one,
// else a download, and a file input for picking. Callers never branch on
// the mode: they call saveBytes / pickFileBytes and get the same results.
import { hostCarrier } from '../transport/hostBridge';
import {
  pickExcelFile,
  readFileBytes,
  showSaveFileDialog,
  writeFileBase64,
  type SaveDialog,
} from '../transport/hostFiles';

export type SaveKind = 'pdf' | 'excel' | 'text';
export type SaveResult = { saved: boolean; cancelled: boolean; path?: string };

const KINDS: Record<
  SaveKind,
  {
    dialog: SaveDialog;
    ext: string;
    mime: string;
    label: string;
  }
> = {
  pdf: { dialog: 'save_pdf_file_dialog', ext: '.pdf', mime: 'application/pdf', label: 'PDF' },
  excel: {
    dialog: 'save_excel_file_dialog',
    ext: '.xlsx',
    mime: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
    label: 'Excel',
  },
  text: { dialog: 'save_text_file_dialog', ext: '.txt', mime: 'text/plain', label: 'Text' },
};

const CHUNK = 32768;

/** Standard Base64 text back to its bytes. */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

/**
 * Standard Base64. The bytes are turned into characters in chunks (spreading
 * a whole file into one call would overflow the stack) and encoded once, so
 * that no padding lands in the middle of the text.
 */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  }
  return btoa(binary);
}

/** ".pdf" (any case) is kept; a path without it gets it. */
export function withExtension(path: string, ext: string): string {
  return path.toLowerCase().endsWith(ext.toLowerCase()) ? path : `${path}${ext}`;
}

/** Whether saving and picking go through the browser rather than native dialogs. */
export function usesBrowserFiles(): boolean {
  return hostCarrier() !== 'window';
}

type PickerWindow = Window & {
  showSaveFilePicker?: (options: unknown) => Promise<{
    name: string;
    createWritable: () => Promise<{ write: (b: Blob) => Promise<void>; close: () => Promise<void> }>;
  }>;
};

function offerDownload(blob: Blob, name: string) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.rel = 'noopener';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

/**
 * Saves bytes as a file of the kind; the name is proposed, the extension is
 * added when the chosen path lacks it. A native refusal is thrown as its text.
 */
export async function saveBytes(kind: SaveKind, bytes: Uint8Array, defaultName: string): Promise<SaveResult> {
  const k = KINDS[kind];
  if (!usesBrowserFiles()) {
    const chosen = await showSaveFileDialog(k.dialog, defaultName);
    if (!chosen) return { saved: false, cancelled: true };
    const path = withExtension(chosen, k.ext);
    await writeFileBase64(path, bytesToBase64(bytes));
    return { saved: true, cancelled: false, path };
  }
  return saveBytesInBrowser(bytes, defaultName, k);
}

export type BrowserFileKind = { ext: string; mime: string; label: string };

/** The browser's own save: its save-file picker where it has one, else a download. */
export async function saveBytesInBrowser(
  bytes: Uint8Array,
  defaultName: string,
  k: BrowserFileKind,
): Promise<SaveResult> {
  const name = withExtension(defaultName, k.ext);
  const blob = new Blob([bytes as BlobPart], { type: k.mime });
  const picker = (window as PickerWindow).showSaveFilePicker;
  if (picker) {
    try {
      const handle = await picker({
        suggestedName: name,
        types: [{ description: k.label, accept: { [k.mime]: [k.ext] } }],
      });
      const writable = await handle.createWritable();
      await writable.write(blob);
      await writable.close();
      return { saved: true, cancelled: false, path: handle.name };
    } catch (error) {
      if (error instanceof DOMException && error.name === 'AbortError') return { saved: false, cancelled: true };
      throw error;
    }
  }
  offerDownload(blob, name);
  return { saved: true, cancelled: false };
}

export type PickedFile = { name: string; bytes: Uint8Array };

function pickWithInput(accept: string): Promise<PickedFile | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    document.body.appendChild(input);
    const done = () => input.remove();
    input.addEventListener('cancel', () => {
      done();
      resolve(null);
    });
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      done();
      if (!file) return resolve(null);
      file.arrayBuffer().then((b) => resolve({ name: file.name, bytes: new Uint8Array(b) }), reject);
    });
    input.click();
  });
}

/** A spreadsheet the user picks, with its bytes; null when nothing was chosen. */
export async function pickExcelFileBytes(): Promise<PickedFile | null> {
  if (usesBrowserFiles()) return pickWithInput('.xlsx,.xls');
  const path = await pickExcelFile();
  if (!path) return null;
  const bytes = await readFileBytes(path);
  return { name: path, bytes: Uint8Array.from(bytes) };
}
