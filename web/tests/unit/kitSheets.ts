// The kit's style sheets in the document, for the tests of what makes them
// ahead of their components.

/** Takes every style sheet out of the document: each test counts its own. */
export function removeSheets() {
  for (const sheet of document.head.querySelectorAll('style')) sheet.remove();
}

/** The texts of the style sheets in the document now, the empty ones left out. */
export const sheets = () =>
  new Set([...document.querySelectorAll('style')].map((s) => s.textContent ?? '').filter((text) => text !== ''));
