// A Persian line holding technical runs (an invoice number "INV-2", a code
// "t3-ui", a phone "021-88776655", a path): each run is isolated as a
// left-to-right piece, so it keeps its own order, its own digits and its
// neighbours' punctuation on the right side.
import { Fragment } from 'react';

const TECHNICAL_RUN = /[/\\~]?[A-Za-z0-9]+(?:[-_/\\.:][A-Za-z0-9]+)+|[A-Za-z][A-Za-z0-9]*/g;

/** The text cut into plain pieces and technical runs, in order. */
export function mixedTextPieces(text: string): { text: string; ltr: boolean }[] {
  const out: { text: string; ltr: boolean }[] = [];
  let at = 0;
  for (const m of text.matchAll(TECHNICAL_RUN)) {
    const start = m.index ?? 0;
    if (start > at) out.push({ text: text.slice(at, start), ltr: false });
    out.push({ text: m[0], ltr: true });
    at = start + m[0].length;
  }
  if (at < text.length) out.push({ text: text.slice(at), ltr: false });
  return out;
}

export function MixedText({ text }: { text: string | null | undefined }) {
  if (!text) return null;
  return (
    <>
      {mixedTextPieces(text).map((p, i) =>
        p.ltr ? (
          <bdi key={i} dir="ltr">
            {p.text}
          </bdi>
        ) : (
          <Fragment key={i}>{p.text}</Fragment>
        ),
      )}
    </>
  );
}
