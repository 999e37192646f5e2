import { useLayoutEffect, type ReactNode } from 'react';
import { FONT_FAMILY_KEY, setDocumentFont } from '../stores/settingsStore';

/** Fixes the interface font until the stored setting replaces it. */
export function FontProvider({ children }: { children: ReactNode }) {
  useLayoutEffect(() => {
    setDocumentFont('Vazirmatn FD');
    // The plain face draws the left-to-right runs (codes, numbers in Latin
    // digits). Fetched when the first such run was laid out, it came while a
    // screen's first answers were streaming, and its swap laid the screen out
    // again just as their rows were drawn; asked for with the page, it is in
    // before any screen's answer.
    void document.fonts?.load("1em 'Vazirmatn'").catch(() => undefined);
    try {
      window.localStorage.setItem(FONT_FAMILY_KEY, 'Vazirmatn FD');
    } catch {
      // the font still applies
    }
  }, []);
  return <>{children}</>;
}
