// A Persian line holding technical runs (an invoice number "INV-2", a code
// "t3-ui", a phone "021-88776655", a path, a number marked "#F-77"): each run
// is isolated as a left-to-right piece, so it keeps its own order, its own
// digits and its neighbours' punctuation on the right side. A "#" before a run
// with letters belongs to the run (else it lands on its far side); before bare
// digits it already stays with them.
import { escapeHtml } from './escapeHtml';

const TECHNICAL_RUN =
  /#[0-9]*[A-Za-z][A-Za-z0-9]*(?:[-_/\\.:][A-Za-z0-9]+)*|[/\\~]?[A-Za-z0-9]+(?:[-_/\\.:][A-Za-z0-9]+)+|[A-Za-z][A-Za-z0-9]*/g;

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

/** A whole technical value (a phone, a number) as one isolated run of print HTML. */
export function ltrHtml(text: unknown): string {
  return `<bdi dir="ltr">${escapeHtml(text)}</bdi>`;
}

/** A Persian line as print HTML, its technical runs isolated as MixedText does on screen. */
export function mixedTextHtml(text: unknown): string {
  if (text === null || text === undefined) return '';
  return mixedTextPieces(String(text))
    .map((p) => (p.ltr ? ltrHtml(p.text) : escapeHtml(p.text)))
    .join('');
}
