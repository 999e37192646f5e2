// One drawing of a cheque on its page: in millimetres for the printer, or in
// screen pixels for the preview (every millimetre 3.78 px times the zoom,
// every pixel length times the zoom, the layer's offsets and turn included).
import type { CSSProperties, ReactNode } from 'react';
import {
  chequeLayerTransform,
  englishAmountStyle,
  ENGLISH_AMOUNT_CLASS,
  FIELD_KEYS,
  PX_PER_MM,
  type ChequeItem,
  type FieldKey,
  type PrintProfile,
} from './chequePrint';

type Props = {
  mode: 'print' | 'preview';
  profile: PrintProfile;
  page: { width: number; height: number };
  cheque: { width: number; height: number };
  /** The template's items; null draws the fixed four-text layout. */
  items: Partial<Record<string, ChequeItem>> | null;
  texts: Record<FieldKey, string | null>;
};

const GRID_MM = 5;

export function ChequeDrawing({ mode, profile, page, cheque, items, texts }: Props) {
  const zoom = mode === 'preview' ? profile.previewZoom : 1;
  const unit = mode === 'preview' ? 'px' : 'mm';
  const mm = (v: number) => (mode === 'preview' ? `${v * PX_PER_MM * zoom}px` : `${v}mm`);
  const px = (v: number) => `${v * zoom}px`;

  const pageBox: CSSProperties = {
    position: 'relative',
    width: mm(page.width),
    height: mm(page.height),
    background: '#ffffff',
    overflow: mode === 'print' ? 'hidden' : 'visible',
    direction: 'ltr',
    ...(mode === 'preview' ? { margin: '0 auto', boxShadow: '0 2px 12px rgba(0,0,0,0.18)' } : {}),
  };
  const layer: CSSProperties = {
    position: 'absolute',
    left: 0,
    top: 0,
    width: mm(cheque.width),
    height: mm(cheque.height),
    transformOrigin: 'top left',
    transform: chequeLayerTransform(profile, cheque.width, cheque.height, unit, zoom),
    border: profile.showTestGrid ? '2px solid #2563eb' : mode === 'print' ? 'none' : '1px dashed #cbd5e1',
    boxSizing: 'border-box',
    fontFamily: 'Vazirmatn, Tahoma, sans-serif',
    direction: 'rtl',
    color: '#000000',
  };

  let content: ReactNode;
  if (items) {
    content = FIELD_KEYS.map((key) => {
      const item = items[key];
      const text = texts[key];
      if (!item || !item.visible || text === null || text === '') return null;
      if (key === 'amount_digit_english') {
        return (
          <div key={key} data-field={key} className={ENGLISH_AMOUNT_CLASS} style={englishAmountStyle(item, zoom)}>
            {text}
          </div>
        );
      }
      return (
        <div
          key={key}
          data-field={key}
          style={{
            position: 'absolute',
            right: px(item.x),
            top: px(item.y),
            fontSize: px(item.fontSize || 14),
            fontWeight: 'bold',
            whiteSpace: 'nowrap',
          }}
        >
          {text}
        </div>
      );
    });
  } else {
    const fixed = (key: FieldKey, style: CSSProperties) => (
      <div key={key} data-field={key} style={{ position: 'absolute', fontWeight: 'bold', ...style }}>
        {texts[key]}
      </div>
    );
    content = [
      fixed('date_digit', { top: mm(4), right: mm(12), fontSize: px(12) }),
      fixed('amount_digit', { top: mm(4), left: mm(8), fontSize: px(12) }),
      fixed('receiver', { top: mm(12), right: mm(24), fontSize: px(16), width: mm(96), textAlign: 'right' }),
      fixed('amount_text', {
        top: mm(20),
        right: mm(24),
        fontSize: px(12),
        width: mm(96),
        textAlign: 'right',
        lineHeight: 1.6,
      }),
    ];
  }

  return (
    <div className="cheque-page" style={pageBox}>
      {profile.showTestGrid && (
        <svg
          aria-hidden
          width={mm(page.width)}
          height={mm(page.height)}
          viewBox={`0 0 ${page.width} ${page.height}`}
          style={{ position: 'absolute', left: 0, top: 0, opacity: 0.5 }}
        >
          <defs>
            <pattern id={`cheque-grid-${mode}`} width={GRID_MM} height={GRID_MM} patternUnits="userSpaceOnUse">
              <path
                d={`M ${GRID_MM} 0 L 0 0 0 ${GRID_MM}`}
                fill="none"
                stroke="#94a3b8"
                strokeWidth={0.5}
                vectorEffect="non-scaling-stroke"
              />
            </pattern>
          </defs>
          <rect width={page.width} height={page.height} fill={`url(#cheque-grid-${mode})`} />
        </svg>
      )}
      <div className="cheque-layer" style={layer}>
        {content}
      </div>
    </div>
  );
}
