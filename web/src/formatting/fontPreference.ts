// Fonts of printed output.

export const FONT_FD_URL = '/assets/fonts/Vazirmatn%20FD.ttf';
export const FONT_URL = '/assets/fonts/Vazirmatn.ttf';
export const printFontStack = "'Vazirmatn FD', 'Vazirmatn', Tahoma, sans-serif";

/**
 * The printed form of the screen's rule for technical runs (codes, invoice
 * numbers, phones, paths, marked as left-to-right <bdi>): the digits face
 * would draw their Latin digits Persian, so they take the plain face.
 */
export const printLtrCss =
  "bdi[dir='ltr'] { unicode-bidi: isolate; white-space: nowrap; font-family: 'Vazirmatn', Tahoma, sans-serif; }";

function fontFaceRules(fdSource: string, plainSource: string): string {
  // The digits face is one regular file; heavier weights are synthesised from it.
  return [
    `@font-face { font-family: 'Vazirmatn FD'; src: url('${fdSource}') format('truetype'); font-weight: 400; font-style: normal; font-display: block; }`,
    `@font-face { font-family: 'Vazirmatn'; src: url('${plainSource}') format('truetype'); font-weight: 100 900; font-style: normal; font-display: block; }`,
  ].join('\n');
}

async function fetchAsDataUrl(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`font fetch failed: ${url}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return `data:font/ttf;base64,${btoa(binary)}`;
}

let fontFacesPromise: Promise<string> | null = null;

/**
 * Font-face rules whose sources are data addresses, so a printed or saved
 * document carries its fonts; the file addresses when a file cannot be fetched.
 */
export function embeddedFontFaces(): Promise<string> {
  if (!fontFacesPromise) {
    fontFacesPromise = Promise.all([fetchAsDataUrl(FONT_FD_URL), fetchAsDataUrl(FONT_URL)])
      .then(([fd, plain]) => fontFaceRules(fd, plain))
      .catch((error) => {
        console.warn(error);
        return fontFaceRules(FONT_FD_URL, FONT_URL);
      });
  }
  return fontFacesPromise;
}
