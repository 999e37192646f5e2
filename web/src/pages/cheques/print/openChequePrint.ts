// Opens the print page of an issued cheque. A screen passes its router's
// navigate; without one the address changes through the history, which the
// router follows as it follows the browser's back and forward.
export function chequePrintPath(id: number): string {
  return `/cheques/print/${encodeURIComponent(String(id))}`;
}

export function openChequePrint(cheque: { id: number }, navigate?: (path: string) => void) {
  const path = chequePrintPath(cheque.id);
  if (navigate) {
    navigate(path);
    return;
  }
  window.history.pushState({}, '', path);
  window.dispatchEvent(new PopStateEvent('popstate'));
}
