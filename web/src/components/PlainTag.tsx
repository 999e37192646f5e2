// The kit's tag look on a plain span, for long tables whose every row shows
// a few tags. The kit's Tag resolves its theme, variant and colour styles
// through a dozen hooks per tag, which a page of 100 rows with four tags each
// paid 400 times; here the table resolves them once and each tag is a span
// with the same classes.
import { ConfigContext } from 'antd/es/config-provider';
import useTagStyle from 'antd/es/tag/style';
import TagPresetStyle from 'antd/es/tag/style/presetCmp';
import TagStatusStyle from 'antd/es/tag/style/statusCmp';
import { useCallback, useContext, type ReactNode } from 'react';

// The kit's named colours and states, which its tag draws from its own
// classes; any other value is drawn as the kit's default grey tag.
const NAMED = new Set([
  'success',
  'processing',
  'error',
  'default',
  'warning',
  'blue',
  'purple',
  'cyan',
  'green',
  'magenta',
  'pink',
  'red',
  'orange',
  'yellow',
  'volcano',
  'geekblue',
  'lime',
  'gold',
]);

export type PlainTags = {
  /** The class list of a filled tag of `color`. */
  classOf: (color: string) => string;
  /** The class list of a filled tag given no colour (coloured by its own style). */
  base: string;
  /** The kit's colour styles: placed once beside the tags (they draw nothing). */
  styles: ReactNode;
};

export function usePlainTags(): PlainTags {
  const { getPrefixCls, direction } = useContext(ConfigContext);
  const prefix = getPrefixCls('tag');
  const [hashId, cssVarCls] = useTagStyle(prefix);
  const base = `${prefix} ${prefix}-filled${direction === 'rtl' ? ` ${prefix}-rtl` : ''} ${hashId} ${cssVarCls}`;
  const classOf = useCallback(
    (color: string) => `${base} ${prefix}-${NAMED.has(color) ? color : 'default'}`,
    [base, prefix],
  );
  return {
    classOf,
    base,
    styles: (
      <>
        <TagPresetStyle prefixCls={prefix} />
        <TagStatusStyle prefixCls={prefix} />
      </>
    ),
  };
}
