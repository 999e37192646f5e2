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
