// The kit's small line progress on plain elements, for tables whose every row
// shows one (the SMS campaigns): the kit's Progress resolves its theme, its
// semantic classes and its styles through a dozen hooks for every bar; here
// the table resolves the classes once and each bar is the four elements with
// the same classes and sizes the kit's gives a small line with its percent.
import { ConfigContext } from 'antd/es/config-provider';
import useProgressStyle from 'antd/es/progress/style';
import { useCallback, useContext, type ReactNode } from 'react';
import { PLAIN_ICONS } from './icons';

/** A small line at `percent`, failed (`exception`) or as the percent says (done at 100). */
export type PlainProgress = (percent: number, status?: 'exception') => ReactNode;

/** The part of the bar drawn, as the kit bounds it: nothing below 0, all above 100. */
export const boundedPercent = (percent: number) => (!percent || percent < 0 ? 0 : percent > 100 ? 100 : percent);

/** The kit's state of a bar: the one given, or done once the percent reaches 100. */
export const progressState = (percent: number, status?: 'exception') =>
  status ?? (Number.parseInt(String(percent ?? 0), 10) >= 100 ? 'success' : 'normal');

// the kit's small line: a rail of 6 pixels
const RAIL = { height: 6 };

export function usePlainProgress(): PlainProgress {
  const { getPrefixCls, direction } = useContext(ConfigContext);
  const prefix = getPrefixCls('progress');
  const [hashId, cssVarCls] = useProgressStyle(prefix);
  const line =
    `${prefix}-line ${prefix}-line-align-end ${prefix}-line-position-outer ${prefix}-show-info ${prefix}-small` +
    `${direction === 'rtl' ? ` ${prefix}-rtl` : ''} ${hashId} ${cssVarCls}`;
  return useCallback(
    (percent: number, status?: 'exception') => {
      const state = progressState(percent, status);
      const shown = boundedPercent(percent);
      const text = `${shown}%`;
      return (
        <div
          className={`${prefix} ${prefix}-status-${state} ${line}`}
          role="progressbar"
          aria-valuenow={shown}
          aria-valuemin={0}
          aria-valuemax={100}
        >
          <div className={`${prefix}-body`} style={{ width: '100%' }}>
            <div className={`${prefix}-rail`} style={RAIL}>
              <div className={`${prefix}-track`} style={{ width: text, height: 6 }} />
            </div>
            <span
              className={`${prefix}-indicator ${prefix}-indicator-end ${prefix}-indicator-outer`}
              title={state === 'exception' || state === 'success' ? undefined : text}
            >
              {state === 'exception'
                ? PLAIN_ICONS.closeCircleFilled
                : state === 'success'
                  ? PLAIN_ICONS.checkCircleFilled
                  : text}
            </span>
          </div>
        </div>
      );
    },
    [prefix, line],
  );
}
