// The kit's small count badge on plain elements, for grids of many cells that
// each show one (the calendar's days): the kit's Badge resolves its theme and
// styles and mounts its own motion and number components for every badge;
// here the grid resolves the classes once and each badge is two elements with
// the same classes the kit's gives a badge of a text count.
import { ConfigContext } from 'antd/es/config-provider';
import useBadgeStyle from 'antd/es/badge/style';
import { useCallback, useContext, type ReactNode } from 'react';

/** A small badge showing `count` (a text, as the kit's Badge is given one) on `color`. */
export type PlainBadge = (count: string, color: string) => ReactNode;

export function usePlainBadges(): PlainBadge {
  const { getPrefixCls, direction } = useContext(ConfigContext);
  const prefix = getPrefixCls('badge');
  const number = getPrefixCls('scroll-number');
  const [hashId, cssVarCls] = useBadgeStyle(prefix);
  const root = `${prefix} ${prefix}-not-a-wrapper${direction === 'rtl' ? ` ${prefix}-rtl` : ''} ${hashId} ${cssVarCls}`;
  return useCallback(
    (count: string, color: string) => (
      <span className={root}>
        <sup
          data-show="true"
          style={{ background: color }}
          className={`${number} ${prefix}-count ${prefix}-count-sm${count.length > 1 ? ` ${prefix}-multiple-words` : ''}`}
          title={count}
        >
          {count}
        </sup>
      </span>
    ),
    [root, number, prefix],
  );
}
