// The kit's top tab strip and its panes on plain elements, for a screen whose
// few tabs always fit (the SMS screen): the kit's Tabs measures every tab, the
// strip and its overflow menu and redraws them all on each choice, which held
// up the chosen pane's first paint. Here a choice redraws the tabs' classes and
// moves the ink bar under the chosen one; the markup, classes, screen reader
// roles and keys are the kit's, so its style sheet draws it the same.
import { ConfigContext } from 'antd/es/config-provider';
import useCSSVarCls from 'antd/es/config-provider/hooks/useCSSVarCls';
import useTabsStyle from 'antd/es/tabs/style';
import { EllipsisOutlined } from './icons';
import { useContext, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';

export type PlainTab = {
  key: string;
  label: string;
  children: ReactNode;
  /** Draw the pane before it is first chosen. */
  forceRender?: boolean;
  /** Classes of the pane. */
  className?: string;
};

type Props = {
  /** Names the tabs' and panes' ids for the screen reader's links between them. */
  id: string;
  activeKey: string;
  onChange: (key: string) => void;
  items: PlainTab[];
};

// A tab's width and left edge within the strip, to the fraction of a pixel
// where its box is not transformed.
function place(tab: HTMLElement, strip: DOMRect): { left: number; width: number } {
  const r = tab.getBoundingClientRect();
  if (Math.abs(r.width - tab.offsetWidth) < 1) return { left: r.left - strip.left, width: r.width };
  return { left: tab.offsetLeft, width: tab.offsetWidth };
}

// The strip's always-hidden overflow button, the same on every render.
const ellipsis = <EllipsisOutlined />;

export function PlainTabs({ id, activeKey, onChange, items }: Props) {
  const { getPrefixCls, direction } = useContext(ConfigContext);
  const prefix = getPrefixCls('tabs');
  const rootCls = useCSSVarCls(prefix);
  const [hash, cssVar] = useTabsStyle(prefix, rootCls);
  const rtl = direction === 'rtl';

  // The tab the keyboard is on, until focus leaves the strip; the kit moves
  // focus with the arrows and chooses with Enter or Space.
  const [focusKey, setFocusKey] = useState<string>();
  const mouse = useRef(false);
  // Panes once shown stay drawn, hidden, as the kit keeps them.
  const [seen, setSeen] = useState(() => new Set([activeKey]));
  if (!seen.has(activeKey)) setSeen(new Set(seen).add(activeKey));

  const list = useRef<HTMLDivElement>(null);
  const ink = useRef<HTMLDivElement>(null);
  const buttons = useRef(new Map<string, HTMLDivElement>());
  // The ink bar sits under the chosen tab's middle, as wide as it; right to
  // left it is placed from the first tab's right edge, as the kit places it.
  // Placed again when the tabs change their size (their font arriving, a zoom).
  const firstKey = items[0].key;
  useLayoutEffect(() => {
    const strip = list.current;
    const bar = ink.current;
    if (!strip || !bar) return;
    const placeInk = () => {
      const tab = buttons.current.get(activeKey)?.parentElement;
      const first = buttons.current.get(firstKey)?.parentElement;
      if (!tab || !first) return;
      const box = strip.getBoundingClientRect();
      const at = place(tab, box);
      if (rtl) {
        const start = place(first, box);
        bar.style.right = `${start.left + start.width - at.left - at.width + at.width / 2}px`;
        bar.style.transform = 'translateX(50%)';
      } else {
        bar.style.left = `${at.left + at.width / 2}px`;
        bar.style.transform = 'translateX(-50%)';
      }
      bar.style.width = `${at.width}px`;
    };
    placeInk();
    const sizes = new ResizeObserver(placeInk);
    sizes.observe(strip);
    return () => sizes.disconnect();
  }, [activeKey, rtl, firstKey]);

  useLayoutEffect(() => {
    if (focusKey) buttons.current.get(focusKey)?.focus();
  }, [focusKey]);

  // As the kit, a choice of the tab already shown is not told.
  const choose = (key: string) => {
    if (key !== activeKey) onChange(key);
  };
  const keys = items.map((t) => t.key);
  const step = (by: number) => {
    const at = keys.indexOf(focusKey ?? activeKey);
    setFocusKey(keys[(at + by + keys.length) % keys.length]);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    switch (e.code) {
      case 'ArrowLeft':
        step(rtl ? 1 : -1);
        break;
      case 'ArrowRight':
        step(rtl ? -1 : 1);
        break;
      case 'ArrowUp':
      case 'ArrowDown':
        e.preventDefault();
        break;
      case 'Home':
        e.preventDefault();
        setFocusKey(keys[0]);
        break;
      case 'End':
        e.preventDefault();
        setFocusKey(keys[keys.length - 1]);
        break;
      case 'Enter':
      case 'Space':
        e.preventDefault();
        choose(focusKey ?? activeKey);
        break;
    }
  };

  const tabCls = `${prefix}-tab`;
  return (
    <div id={id} className={`${prefix} ${prefix}-top${rtl ? ` ${prefix}-rtl` : ''} ${hash} ${cssVar} ${rootCls}`}>
      <div role="tablist" aria-orientation="horizontal" className={`${prefix}-nav`}>
        <div className={`${prefix}-nav-wrap`}>
          <div ref={list} className={`${prefix}-nav-list`} style={{ transform: 'translate(0px, 0px)' }}>
            {items.map((t, i) => {
              const active = t.key === activeKey;
              const focus = t.key === focusKey;
              return (
                <div
                  key={t.key}
                  data-node-key={t.key}
                  className={`${tabCls}${active ? ` ${tabCls}-active` : ''}${focus ? ` ${tabCls}-focus` : ''}`}
                  onClick={() => choose(t.key)}
                >
                  <div
                    ref={(el) => {
                      if (el) buttons.current.set(t.key, el);
                      else buttons.current.delete(t.key);
                    }}
                    role="tab"
                    aria-selected={active}
                    id={`${id}-tab-${t.key}`}
                    className={`${tabCls}-btn`}
                    aria-controls={`${id}-panel-${t.key}`}
                    tabIndex={active ? 0 : -1}
                    onClick={(e) => {
                      e.stopPropagation();
                      choose(t.key);
                    }}
                    onKeyDown={onKeyDown}
                    onMouseDown={() => (mouse.current = true)}
                    onMouseUp={() => (mouse.current = false)}
                    onFocus={() => {
                      if (!mouse.current) setFocusKey(t.key);
                    }}
                    onBlur={() => setFocusKey(undefined)}
                  >
                    {focus && (
                      <div
                        aria-live="polite"
                        style={{ width: 0, height: 0, position: 'absolute', overflow: 'hidden', opacity: 0 }}
                      >{`Tab ${i + 1} of ${items.length}`}</div>
                    )}
                    {t.label}
                  </div>
                </div>
              );
            })}
            <div ref={ink} className={`${prefix}-ink-bar ${prefix}-ink-bar-animated`} />
          </div>
        </div>
        <div className={`${prefix}-nav-operations ${prefix}-nav-operations-hidden`}>
          <button
            type="button"
            className={`${prefix}-nav-more`}
            style={{ visibility: 'hidden', order: 1 }}
            aria-haspopup="listbox"
            aria-controls={`${id}-more-popup`}
            id={`${id}-more`}
            aria-expanded="false"
          >
            {ellipsis}
          </button>
        </div>
      </div>
      <div className={`${prefix}-body-holder`}>
        <div className={`${prefix}-body ${prefix}-body-top`}>
          {items.map((t) => {
            const active = t.key === activeKey;
            // once shown, a pane is hidden by its class; drawn ahead of its
            // first showing, by its style
            const shown = seen.has(t.key);
            if (!active && !t.forceRender && !shown) return null;
            const content = `${prefix}-content`;
            return (
              <div
                key={t.key}
                role="tabpanel"
                tabIndex={active ? 0 : -1}
                aria-hidden={!active}
                style={active || shown ? undefined : { display: 'none' }}
                className={`${content}${active ? ` ${content}-active` : shown ? ` ${content}-hidden` : ''}${t.className ? ` ${t.className}` : ''}`}
                id={`${id}-panel-${t.key}`}
                aria-labelledby={`${id}-tab-${t.key}`}
              >
                {t.children}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
