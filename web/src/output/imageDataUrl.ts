// Images the printed documents embed (logo, stamp, signature), read from
// their stored paths through the native side.
import { readFileBytes } from '../transport/hostFiles';
import { bytesToBase64 } from './fileTransfer';

const TYPES: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
};

export function imageMimeType(path: string): string {
  const dot = path.lastIndexOf('.');
  const ext = dot >= 0 ? path.slice(dot + 1).toLowerCase() : '';
  return TYPES[ext] ?? 'image/png';
}

/** A data URL of the image, or null when there is none or it cannot be read (the print goes without it). */
export async function imageToDataUrl(path: string | null | undefined): Promise<string | null> {
  const p = (path ?? '').trim();
  if (!p) return null;
  try {
    const bytes = await readFileBytes(p);
    return `data:${imageMimeType(p)};base64,${bytesToBase64(Uint8Array.from(bytes))}`;
  } catch {
    return null;
  }
}
