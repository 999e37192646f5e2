// The one way a caught failure becomes the text shown to the user: the native
// side and the server reject with Error(text), a few old paths with a bare text.
// Nothing caught (null, undefined) gives '' so that callers can fall back with `||`.
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return error === null || error === undefined ? '' : String(error);
}
