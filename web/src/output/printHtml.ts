// The hidden frame that prints a finished HTML document.
import { layoutFromHtml, mmToPx } from '../formatting/printLayouts';

export const PRINT_FRAME_ATTRIBUTE = 'data-orvandimax-print-frame';

/** Prints a complete HTML document through a hidden frame; resolves when printing is over. */
export function printHtml(html: string): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    document.querySelectorAll(`iframe[${PRINT_FRAME_ATTRIBUTE}]`).forEach((frame) => frame.remove());
    const layout = layoutFromHtml(html);
    const frame = document.createElement('iframe');
    frame.title = 'print-preview';
    frame.setAttribute(PRINT_FRAME_ATTRIBUTE, '1');
    Object.assign(frame.style, {
      position: 'fixed',
      left: '-10000px',
      top: '0',
      width: `${mmToPx(layout.widthMm)}px`,
      height: `${mmToPx(layout.heightMm)}px`,
      border: '0',
      opacity: '0',
      pointerEvents: 'none',
      zIndex: '-1',
    });
    document.body.appendChild(frame);
    const win = frame.contentWindow;
    if (!win) {
      frame.remove();
      reject(new Error('contentWindow null'));
      return;
    }
    let finished = false;
    let media: MediaQueryList | null = null;
    let fallbackTimer = 0;
    const finish = () => {
      if (finished) return;
      finished = true;
      window.clearTimeout(fallbackTimer);
      frame.remove();
      resolve();
    };
    const onMedia = (event: MediaQueryListEvent) => {
      if (!event.matches) window.setTimeout(finish, 150);
    };
    const startPrinting = async () => {
      try {
        await (win.document as Document & { fonts?: FontFaceSet }).fonts?.ready;
      } catch {
        // printing goes on with whatever fonts loaded
      }
      window.setTimeout(() => {
        try {
          win.addEventListener('afterprint', finish);
          media = win.matchMedia?.('print') ?? null;
          media?.addEventListener?.('change', onMedia);
          fallbackTimer = window.setTimeout(finish, 120_000);
          win.focus();
          win.print();
        } catch (error) {
          frame.remove();
          finished = true;
          reject(error);
        }
      }, 50);
    };
    try {
      const doc = win.document;
      doc.open();
      doc.write(html);
      doc.close();
    } catch (error) {
      frame.remove();
      reject(error);
      return;
    }
    if (win.document.readyState === 'complete') void startPrinting();
    else win.addEventListener('load', () => void startPrinting(), { once: true });
  });
}
