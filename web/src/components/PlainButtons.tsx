// The kit's small row buttons and the small space between them on plain
// elements, for tables whose every row shows a few (the SMS campaigns, the
// cash flow's incomes and expenses): the
// kit's Button and Space resolve their theme and styles through a dozen hooks
// for each one; here the table resolves the class lists once and each button
// is a button with the same classes and content the kit's gives it. A bordered
// button keeps the kit's wave on a click, from one wave for all of them.
import { ConfigContext } from 'antd/es/config-provider';
import useButtonStyle from 'antd/es/button/style';
import useSpaceStyle from 'antd/es/space/style';
import useWaveStyle from 'antd/es/_util/wave/style';
import useWave from 'antd/es/_util/wave/useWave';
import { useContext, useEffect, useMemo, useRef, type MouseEventHandler, type ReactNode } from 'react';

export type PlainButtons = {
  /** A small primary button with only its border and text coloured (the kit's `type="primary" ghost`). */
  ghost: (text: string, onClick: MouseEventHandler<HTMLButtonElement>) => ReactNode;
  /** A small borderless danger button showing only `icon`, named `label` (`type="text" danger`). */
  dangerIcon: (icon: ReactNode, label: string, onClick: MouseEventHandler<HTMLButtonElement>) => ReactNode;
  /** A small link button (`type="link"`, and `danger` when asked). */
  link: (text: string, onClick: MouseEventHandler<HTMLButtonElement>, danger?: boolean) => ReactNode;
  /** The kit's small horizontal Space around `items`. */
  space: (items: ReactNode[]) => ReactNode;
  /** The kit's Space of `size={gap}` around `items`, in a column when `vertical`. */
  spaced: (items: ReactNode[], gap: number, vertical?: boolean) => ReactNode;
};

export function usePlainButtons(): PlainButtons {
  const { getPrefixCls, direction } = useContext(ConfigContext);
  const btn = getPrefixCls('btn');
  const space = getPrefixCls('space');
  const [btnHash, btnVar] = useButtonStyle(btn);
  const [spaceHash, spaceVar] = useSpaceStyle(space);
  const rtl = direction === 'rtl';
  // The kit's wave, shown on whichever bordered button was clicked last.
  const clicked = useRef<HTMLElement | null>(null);
  const wavePrefix = getPrefixCls('wave');
  const waveHash = useWaveStyle(wavePrefix);
  const showWave = useWave(clicked, `${wavePrefix} ${waveHash}`, 'Button');
  // drawn anew with each render, it does the same each time: the buttons keep the latest
  const wave = useRef(showWave);
  useEffect(() => {
    wave.current = showWave;
  });
  return useMemo(() => {
    const base = `${btn} ${btnHash} ${btnVar}`;
    const ghostClass = `${base} ${btn}-primary ${btn}-color-primary ${btn}-variant-outlined ${btn}-sm ${btn}-background-ghost${rtl ? ` ${btn}-rtl` : ''}`;
    const dangerClass = `${base} ${btn}-text ${btn}-dangerous ${btn}-color-dangerous ${btn}-variant-text ${btn}-sm ${btn}-icon-only${rtl ? ` ${btn}-rtl` : ''}`;
    const spaceClass = `${space} ${spaceHash} ${space}-horizontal${rtl ? ` ${space}-rtl` : ''} ${space}-align-center ${space}-gap-row-small ${space}-gap-col-small ${spaceVar}`;
    const linkClass = `${base} ${btn}-link ${btn}-color-link ${btn}-variant-link ${btn}-sm${rtl ? ` ${btn}-rtl` : ''}`;
    const dangerLinkClass = `${base} ${btn}-link ${btn}-dangerous ${btn}-color-dangerous ${btn}-variant-link ${btn}-sm${rtl ? ` ${btn}-rtl` : ''}`;
    const spacedClass = (vertical: boolean) =>
      `${space} ${spaceHash} ${space}-${vertical ? 'vertical' : 'horizontal'}${rtl ? ` ${space}-rtl` : ''}${vertical ? '' : ` ${space}-align-center`} ${spaceVar}`;
    const items = (list: ReactNode[]) =>
      list.map((item, i) => (
        <div key={i} className={`${space}-item`}>
          {item}
        </div>
      ));
    return {
      ghost: (text, onClick) => (
        <button
          type="button"
          className={ghostClass}
          onClick={(e) => {
            clicked.current = e.currentTarget;
            wave.current(e.nativeEvent);
            onClick(e);
          }}
        >
          <span>{text}</span>
        </button>
      ),
      dangerIcon: (icon, label, onClick) => (
        <button type="button" aria-label={label} className={dangerClass} onClick={onClick}>
          <span className={`${btn}-icon`}>{icon}</span>
        </button>
      ),
      // a link button has no wave, as the kit's has none
      link: (text, onClick, danger = false) => (
        <button type="button" className={danger ? dangerLinkClass : linkClass} onClick={onClick}>
          <span>{text}</span>
        </button>
      ),
      space: (list) => <div className={spaceClass}>{items(list)}</div>,
      spaced: (list, gap, vertical = false) => (
        <div className={spacedClass(vertical)} style={{ columnGap: gap, rowGap: gap }}>
          {items(list)}
        </div>
      ),
    };
  }, [btn, space, btnHash, btnVar, spaceHash, spaceVar, rtl]);
}
