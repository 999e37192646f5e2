// The screen's form of formatting/mixedText: the same runs, as <bdi> elements.
import { Fragment } from 'react';
import { mixedTextPieces } from '../formatting/mixedText';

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

/**
 * A whole technical value (a code, a document's number, a phone) as one
 * isolated left-to-right run in Latin digits, as the invoice numbers are
 * drawn; a dash when there is none.
 */
export function LtrRun({ text }: { text: string | number | null | undefined }) {
  if (text === null || text === undefined || text === '') return <>—</>;
  return <bdi dir="ltr">{String(text)}</bdi>;
}
