// The drawing of the leaf with a box per field, dragged into place with the
// pointer; a drag is drawn where the pointer is and stored only when dropped.
import { ZoomInOutlined, ZoomOutOutlined } from '../../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Space from 'antd/es/space';
import Switch from 'antd/es/switch';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { toPersianDigits } from '../../../formatting/digits';
import {
  boxPosition,
  canvasSize,
  designerScale,
  draggedPosition,
  droppedItemPosition,
  FIELD_KEYS,
  sampleText,
  stepZoom,
  type ChequeItem,
  type ChequeItems,
  type FieldKey,
} from './chequePrint';
import { DESIGNER_TEXTS } from './chequeDesignerTexts';

type Drag = { key: FieldKey; pointerX: number; pointerY: number; start: { right: number; top: number } };

export function DesignerCanvas({
  items,
  width,
  height,
  selected,
  setSelected,
  setItem,
}: {
  items: ChequeItems;
  width: number;
  height: number;
  selected: FieldKey | null;
  setSelected: (key: FieldKey) => void;
  setItem: (key: FieldKey, patch: Partial<ChequeItem>) => void;
}) {
  const [zoom, setZoom] = useState(1);
  const [showSample, setShowSample] = useState(true);
  const [showHidden, setShowHidden] = useState(true);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [dragAt, setDragAt] = useState<{ right: number; top: number } | null>(null);
  const canvasRef = useRef<HTMLDivElement>(null);

  const scale = designerScale(zoom);
  const canvas = canvasSize(width, height, scale);

  const onPointerDown = (key: FieldKey, e: ReactPointerEvent<HTMLDivElement>) => {
    e.preventDefault();
    setSelected(key);
    const start = boxPosition(items[key], scale);
    setDrag({ key, pointerX: e.clientX, pointerY: e.clientY, start });
    setDragAt(start);
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (!drag) return;
    setDragAt(draggedPosition(drag.start, e.clientX - drag.pointerX, e.clientY - drag.pointerY));
  };
  const onPointerUp = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (!drag) return;
    const at = draggedPosition(drag.start, e.clientX - drag.pointerX, e.clientY - drag.pointerY);
    setItem(drag.key, droppedItemPosition(at, scale));
    setDrag(null);
    setDragAt(null);
  };

  const box = (key: FieldKey) => {
    const item = items[key];
    if (!item.visible && !showHidden) return null;
    const at = drag?.key === key && dragAt ? dragAt : boxPosition(item, scale);
    const isSelected = selected === key;
    const englishSample = key === 'amount_digit_english' && item.visible && showSample;
    const text = item.visible ? (showSample ? sampleText(key) : item.label) : `⊘ ${item.label}`;
    const style = englishSample
      ? {
          background: '#000',
          color: '#fff',
          fontWeight: 700,
          fontStyle: 'italic' as const,
          direction: 'ltr' as const,
          fontSize: Math.max(10, item.fontSize * scale),
          padding: '1px 8px',
        }
      : {
          fontSize: Math.max(9, item.fontSize * scale * 0.85),
          border: `1px ${item.visible ? 'dashed' : 'dotted'} ${isSelected ? '#1677ff' : '#94a3b8'}`,
          background: isSelected ? 'rgba(22,119,255,0.08)' : 'rgba(241,245,249,0.85)',
          color: '#1f2937',
          padding: '0 4px',
        };
    const body = (
      <div
        key={key}
        data-field={key}
        className="cheque-designer-box"
        role="button"
        tabIndex={0}
        aria-label={item.label}
        onPointerDown={(e) => onPointerDown(key, e)}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ' ') setSelected(key);
        }}
        style={{
          position: 'absolute',
          right: at.right,
          top: at.top,
          whiteSpace: 'nowrap',
          cursor: 'move',
          userSelect: 'none',
          touchAction: 'none',
          opacity: item.visible ? 1 : 0.45,
          zIndex: isSelected ? 2 : 1,
          borderRadius: 3,
          ...style,
        }}
      >
        {text}
      </div>
    );
    return item.visible ? (
      body
    ) : (
      <Tooltip key={key} title={`${item.label}${DESIGNER_TEXTS.notPrinted}`}>
        {body}
      </Tooltip>
    );
  };

  return (
    <Card
      size="small"
      title={DESIGNER_TEXTS.canvas}
      extra={
        <Space>
          <Tooltip title={DESIGNER_TEXTS.sampleTip}>
            <Switch
              checked={showSample}
              onChange={setShowSample}
              checkedChildren={DESIGNER_TEXTS.sampleOn}
              unCheckedChildren={DESIGNER_TEXTS.sampleOff}
              aria-label={DESIGNER_TEXTS.sampleTip}
            />
          </Tooltip>
          <Tooltip title={DESIGNER_TEXTS.hiddenTip}>
            <Switch
              checked={showHidden}
              onChange={setShowHidden}
              checkedChildren={DESIGNER_TEXTS.hidden}
              unCheckedChildren={DESIGNER_TEXTS.hidden}
              aria-label={DESIGNER_TEXTS.hiddenTip}
            />
          </Tooltip>
          <Button
            size="small"
            aria-label={DESIGNER_TEXTS.zoomOut}
            icon={<ZoomOutOutlined />}
            onClick={() => setZoom((z) => stepZoom(z, -0.1))}
          />
          <Button
            size="small"
            aria-label={DESIGNER_TEXTS.zoomIn}
            icon={<ZoomInOutlined />}
            onClick={() => setZoom((z) => stepZoom(z, 0.1))}
          />
          <span>{`${toPersianDigits(Math.round(zoom * 100))}%`}</span>
        </Space>
      }
    >
      <div style={{ background: '#f1f5f9', padding: 16, overflow: 'auto', maxHeight: 'calc(100vh - 220px)' }}>
        <div
          ref={canvasRef}
          className="cheque-designer-canvas"
          style={{
            position: 'relative',
            width: canvas.width,
            height: canvas.height,
            background: '#ffffff',
            border: '1px dashed #94a3b8',
            direction: 'rtl',
            fontFamily: 'Vazirmatn, Tahoma, sans-serif',
          }}
        >
          {FIELD_KEYS.map(box)}
        </div>
      </div>
      <Typography.Text style={{ display: 'block', marginTop: 8 }}>
        {`${DESIGNER_TEXTS.hint}${toPersianDigits(width)}×${toPersianDigits(height)} mm`}
      </Typography.Text>
    </Card>
  );
}
