// One tooltip and one confirmation for every row of a long table. A table of
// rows with several icon buttons each would otherwise mount a tooltip per
// button and a confirmation per row, and each of those costs about as much to
// draw as the button itself; here the buttons only name their text and the
// single tooltip or confirmation is placed over whichever button the pointer
// is on or was clicked.
import Popconfirm from './Popconfirm';
import Tooltip from 'antd/es/tooltip';
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type ReactNode,
} from 'react';

/** The attribute a button names its tooltip text with inside `SharedPopups`. */
export const TIP_ATTRIBUTE = 'data-tip';
/**
 * With TIP_ATTRIBUTE, a selector of the part of the element the tooltip is
 * for (a table header cell's sort title, which the kit draws inside the cell):
 * the tooltip opens over that part and only while the pointer is on it.
 */
export const TIP_PART_ATTRIBUTE = 'data-tip-part';

export type ConfirmRequest = {
  title: ReactNode;
  description?: ReactNode;
  okText: string;
  cancelText: string;
  onConfirm: () => void;
};

type Shared = { confirm: (anchor: HTMLElement, request: ConfirmRequest) => void };
const SharedPopupsContext = createContext<Shared | null>(null);

/** The shared popups around the caller, or null outside `SharedPopups`. */
export function useSharedPopups(): Shared | null {
  return useContext(SharedPopupsContext);
}

// The tooltip opens after the same short pause the kit's own tooltips take.
const OPEN_DELAY = 100;

type Placed = { rect: DOMRect };

// Where `el` is, in the page's own pixels: browser mode zooms the document
// itself (CSS zoom on the root), under which a box measures in the window's
// pixels while a fixed position is set in the page's, and a tooltip placed
// from the one in the other stood off its button by the zoom.
function placeOf(el: Element): DOMRect {
  const rect = el.getBoundingClientRect();
  const zoom = Number(getComputedStyle(document.documentElement).zoom) || 1;
  return zoom === 1 ? rect : new DOMRect(rect.x / zoom, rect.y / zoom, rect.width / zoom, rect.height / zoom);
}
const anchorStyle = ({ rect }: Placed): CSSProperties => ({
  position: 'fixed',
  left: rect.left,
  top: rect.top,
  width: rect.width,
  height: rect.height,
  pointerEvents: 'none',
});

export function SharedPopups({ children }: { children: ReactNode }) {
  const [tip, setTip] = useState<(Placed & { text: string; el: HTMLElement }) | null>(null);
  const [ask, setAsk] = useState<(Placed & ConfirmRequest) | null>(null);
  const pending = useRef<{ el: HTMLElement; timer: ReturnType<typeof setTimeout> } | null>(null);

  const cancelPending = () => {
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = null;
  };

  const over = (e: React.MouseEvent) => {
    const owner = (e.target as Element).closest?.<HTMLElement>(`[${TIP_ATTRIBUTE}]`);
    const part = owner?.getAttribute(TIP_PART_ATTRIBUTE);
    const el = part ? owner?.querySelector<HTMLElement>(part) : owner;
    if (!owner || !el || !e.currentTarget.contains(owner) || el === tip?.el || el === pending.current?.el) return;
    cancelPending();
    const text = owner.getAttribute(TIP_ATTRIBUTE);
    if (!text || !el.contains(e.target as Node)) return;
    pending.current = {
      el,
      timer: setTimeout(() => {
        pending.current = null;
        if (el.isConnected) setTip({ text, el, rect: placeOf(el) });
      }, OPEN_DELAY),
    };
  };

  // A pointer that passes over a button without stopping opens nothing.
  const out = (e: React.MouseEvent) => {
    const el = pending.current?.el;
    if (el && !el.contains(e.relatedTarget as Node | null)) cancelPending();
  };

  // While a tooltip is open, any move off its button (or the button leaving
  // the page) closes it; so does scrolling, which would leave it behind.
  useEffect(() => {
    if (!tip && !ask) return;
    const move = (e: MouseEvent) => {
      if (tip && !(tip.el.isConnected && tip.el.contains(e.target as Node))) setTip(null);
    };
    const scroll = (e: Event) => {
      // the confirmation's own content may scroll without leaving its button
      if (e.target instanceof Node && document.querySelector('.shared-confirm')?.contains(e.target)) return;
      setTip(null);
      setAsk(null);
    };
    document.addEventListener('mousemove', move, true);
    document.addEventListener('mousedown', move, true);
    window.addEventListener('scroll', scroll, true);
    return () => {
      document.removeEventListener('mousemove', move, true);
      document.removeEventListener('mousedown', move, true);
      window.removeEventListener('scroll', scroll, true);
    };
  }, [tip, ask]);
  useEffect(() => cancelPending, []);

  const confirm = useCallback((anchor: HTMLElement, request: ConfirmRequest) => {
    setTip(null);
    setAsk({ ...request, rect: placeOf(anchor) });
  }, []);
  const shared = useMemo(() => ({ confirm }), [confirm]);

  return (
    <SharedPopupsContext.Provider value={shared}>
      <div className="shared-popups" onMouseOver={over} onMouseOut={out}>
        {children}
      </div>
      {tip ? (
        <Tooltip
          open
          title={<span style={{ whiteSpace: 'pre-wrap' }}>{tip.text}</span>}
          key={tip.text + tip.rect.left + tip.rect.top}
        >
          <span style={anchorStyle(tip)} aria-hidden />
        </Tooltip>
      ) : null}
      {ask ? (
        <Popconfirm
          open
          key={ask.rect.left + ':' + ask.rect.top}
          rootClassName="shared-confirm"
          title={ask.title}
          description={ask.description}
          okText={ask.okText}
          cancelText={ask.cancelText}
          onConfirm={() => {
            setAsk(null);
            ask.onConfirm();
          }}
          onCancel={() => setAsk(null)}
          onOpenChange={(open) => {
            if (!open) setAsk(null);
          }}
        >
          <span style={anchorStyle(ask)} aria-hidden />
        </Popconfirm>
      ) : null}
    </SharedPopupsContext.Provider>
  );
}
