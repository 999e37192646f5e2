import { useLayoutEffect, type ReactNode } from 'react';
import { FONT_FAMILY_KEY, setDocumentFont } from '../stores/settingsStore';

/** Fixes the interface font until the stored setting replaces it. */
export function FontProvider({ children }: { children: ReactNode }) {
  useLayoutEffect(() => {
    setDocumentFont('Vazirmatn FD');
    try {
      window.localStorage.setItem(FONT_FAMILY_KEY, 'Vazirmatn FD');
    } catch {
      // the font still applies
    }
  }, []);
  return <>{children}</>;
}
