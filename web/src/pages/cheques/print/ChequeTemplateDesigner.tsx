// The cheque template designer: the fields of a template placed by dragging
// on a drawing of the leaf, their visibility and font size, the leaf's size,
// and saving, marking as default and deleting templates.
import {
  DeleteOutlined,
  EyeInvisibleOutlined,
  EyeOutlined,
  StarFilled,
  StarOutlined,
  ZoomInOutlined,
  ZoomOutOutlined,
} from '../../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Checkbox from 'antd/es/checkbox';
import Col from 'antd/es/col';
import Input from 'antd/es/input';
import NumberInput from '../../../components/NumberInput';
import Popconfirm from '../../../components/Popconfirm';
import Row from 'antd/es/row';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Switch from 'antd/es/switch';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { errorText } from '../../../formatting/errorText';
import { toPersianDigits } from '../../../formatting/digits';
import {
  boxPosition,
  canvasSize,
  defaultItems,
  designerItems,
  designerScale,
  draggedPosition,
  droppedItemPosition,
  DEFAULT_CHEQUE_HEIGHT,
  DEFAULT_CHEQUE_WIDTH,
  FIELD_GROUPS,
  FIELD_KEYS,
  FIELDS,
  sampleText,
  stepZoom,
  type ChequeItem,
  type ChequeItems,
  type FieldKey,
} from './chequePrint';
import { useChequeTemplateStore } from './chequeTemplateStore';
import { useKitApp } from '../../../components/kitApp';

export const DESIGNER_TEXTS = {
  newName: 'قالب جدید',
  choose: 'انتخاب قالب',
  newTemplate: 'جدید',
  name: 'نام قالب',
  width: 'عرض',
  height: 'ارتفاع',
  save: 'ذخیره',
  nameRequired: 'نام قالب را وارد کنید',
  saved: 'قالب ذخیره شد',
  saveFailed: 'خطا در ذخیره',
  makeDefault: 'پیش‌فرض',
  deleteConfirm: 'حذف قالب؟',
  deleteTemplate: 'حذف قالب',
  fields: 'فیلدهای چاپ',
  active: ' فعال',
  all: 'همه',
  none: 'هیچ‌کدام',
  selected: 'فیلد انتخاب‌شده: ',
  printed: 'چاپ شود',
  fontSize: 'اندازه فونت',
  canvas: 'بوم طراحی',
  sampleTip: 'نمایش متن نمونه روی فیلدهای فعال',
  sampleOn: 'نمونه',
  sampleOff: 'برچسب',
  hiddenTip: 'نمایش فیلدهای غیرفعال روی بوم',
  hidden: 'مخفی‌ها',
  zoomIn: 'بزرگنمایی',
  zoomOut: 'کوچکنمایی',
  notPrinted: ' (چاپ نمی‌شود)',
  hint: 'فیلدها را بکشید. تیک چکباکس = چاپ در چک واقعی. ابعاد: ',
} as const;

type Drag = { key: FieldKey; pointerX: number; pointerY: number; start: { right: number; top: number } };

const wholeOr = (v: number | string | null, fallback: number) =>
  v === null || v === '' || !Number.isFinite(Number(v)) ? fallback : Number(v);

export function ChequeTemplateDesigner() {
  const { message } = useKitApp();
  const templates = useChequeTemplateStore((s) => s.templates);
  const [chosenId, setChosenId] = useState<number | null>(null);
  const [chosenIsDefault, setChosenIsDefault] = useState(false);
  const [name, setName] = useState<string>(DESIGNER_TEXTS.newName);
  const [items, setItems] = useState<ChequeItems>(() => defaultItems());
  const [width, setWidth] = useState(DEFAULT_CHEQUE_WIDTH);
  const [height, setHeight] = useState(DEFAULT_CHEQUE_HEIGHT);
  const [selected, setSelected] = useState<FieldKey | null>(null);
  const [zoom, setZoom] = useState(1);
  const [showSample, setShowSample] = useState(true);
  const [showHidden, setShowHidden] = useState(true);
  const [saving, setSaving] = useState(false);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [dragAt, setDragAt] = useState<{ right: number; top: number } | null>(null);
  const canvasRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    void useChequeTemplateStore.getState().fetchTemplates();
  }, []);

  const scale = designerScale(zoom);
  const canvas = canvasSize(width, height, scale);

  const startNew = () => {
    setChosenId(null);
    setChosenIsDefault(false);
    setName(DESIGNER_TEXTS.newName);
    setItems(defaultItems());
    setWidth(DEFAULT_CHEQUE_WIDTH);
    setHeight(DEFAULT_CHEQUE_HEIGHT);
    setSelected(null);
  };

  const choose = (id: number | null | undefined) => {
    const t = templates.find((x) => x.id === id);
    if (!t) return startNew();
    setChosenId(t.id);
    setChosenIsDefault(Boolean(t.is_default));
    setName(t.name);
    setItems(designerItems(t.items));
    setWidth(Number(t.width) > 0 ? Number(t.width) : DEFAULT_CHEQUE_WIDTH);
    setHeight(Number(t.height) > 0 ? Number(t.height) : DEFAULT_CHEQUE_HEIGHT);
    setSelected(null);
  };

  const setItem = (key: FieldKey, patch: Partial<ChequeItem>) =>
    setItems((all) => ({ ...all, [key]: { ...all[key], ...patch } }));
  const setAllVisible = (visible: boolean) =>
    setItems((all) => Object.fromEntries(FIELD_KEYS.map((k) => [k, { ...all[k], visible }])) as ChequeItems);

  // Saving keeps the template's default mark: a re-saved default stays the default.
  const save = async () => {
    const trimmed = name.trim();
    if (!trimmed) {
      message.warning(DESIGNER_TEXTS.nameRequired);
      return;
    }
    setSaving(true);
    try {
      const id = await useChequeTemplateStore.getState().saveTemplate({
        id: chosenId,
        name: trimmed,
        width,
        height,
        items: JSON.stringify(items),
        is_default: chosenId !== null && chosenIsDefault,
      });
      setChosenId(id);
      message.success(DESIGNER_TEXTS.saved);
    } catch (error) {
      message.error(errorText(error) || DESIGNER_TEXTS.saveFailed);
    } finally {
      setSaving(false);
    }
  };

  const makeDefault = async () => {
    if (chosenId === null) return;
    try {
      await useChequeTemplateStore.getState().setDefaultTemplate(chosenId);
      setChosenIsDefault(true);
    } catch (error) {
      message.error(errorText(error));
    }
  };

  const remove = async () => {
    if (chosenId === null) return;
    try {
      await useChequeTemplateStore.getState().deleteTemplate(chosenId);
      startNew();
    } catch (error) {
      message.error(errorText(error));
    }
  };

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

  const visibleCount = FIELD_KEYS.filter((k) => items[k].visible).length;
  const chosen = templates.find((t) => t.id === chosenId);
  const selectedItem = selected ? items[selected] : null;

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
    <div className="cheque-template-designer">
      <Space wrap style={{ marginBottom: 16 }}>
        <Select
          allowClear
          style={{ width: 220 }}
          placeholder={DESIGNER_TEXTS.choose}
          aria-label={DESIGNER_TEXTS.choose}
          value={chosenId ?? undefined}
          onChange={(v) => choose(v)}
          options={templates.map((t) => ({ value: t.id, label: t.is_default ? `★ ${t.name}` : t.name }))}
        />
        <Button onClick={startNew}>{DESIGNER_TEXTS.newTemplate}</Button>
        <Input
          style={{ width: 200 }}
          placeholder={DESIGNER_TEXTS.name}
          aria-label={DESIGNER_TEXTS.name}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <Space.Compact>
          <Button disabled tabIndex={-1}>
            {DESIGNER_TEXTS.width}
          </Button>
          <NumberInput
            aria-label={DESIGNER_TEXTS.width}
            min={50}
            max={300}
            value={width}
            onChange={(v) => setWidth(wholeOr(v, DEFAULT_CHEQUE_WIDTH))}
          />
        </Space.Compact>
        <Space.Compact>
          <Button disabled tabIndex={-1}>
            {DESIGNER_TEXTS.height}
          </Button>
          <NumberInput
            aria-label={DESIGNER_TEXTS.height}
            min={30}
            max={200}
            value={height}
            onChange={(v) => setHeight(wholeOr(v, DEFAULT_CHEQUE_HEIGHT))}
          />
        </Space.Compact>
        <Button type="primary" loading={saving} onClick={save}>
          {DESIGNER_TEXTS.save}
        </Button>
        {chosenId !== null && (
          <>
            <Tooltip title={DESIGNER_TEXTS.makeDefault}>
              <Button
                aria-label={DESIGNER_TEXTS.makeDefault}
                icon={chosen?.is_default ? <StarFilled style={{ color: '#d4a017' }} /> : <StarOutlined />}
                onClick={makeDefault}
              />
            </Tooltip>
            <Popconfirm title={DESIGNER_TEXTS.deleteConfirm} onConfirm={remove}>
              <Button danger aria-label={DESIGNER_TEXTS.deleteTemplate} icon={<DeleteOutlined />} />
            </Popconfirm>
          </>
        )}
      </Space>
      <Row gutter={16}>
        <Col xs={24} lg={7}>
          <Card
            size="small"
            title={
              <Space>
                {DESIGNER_TEXTS.fields}
                <Tag color="blue">{`${toPersianDigits(visibleCount)}${DESIGNER_TEXTS.active}`}</Tag>
              </Space>
            }
            extra={
              <Space size={4}>
                <Button type="link" size="small" onClick={() => setAllVisible(true)}>
                  {DESIGNER_TEXTS.all}
                </Button>
                <Button type="link" size="small" onClick={() => setAllVisible(false)}>
                  {DESIGNER_TEXTS.none}
                </Button>
              </Space>
            }
          >
            {FIELD_GROUPS.map(({ group, title }) => (
              <div key={group} style={{ marginBottom: 8 }}>
                <Typography.Text strong>{title}</Typography.Text>
                {FIELDS.filter((f) => f.group === group).map(({ key }) => (
                  <div
                    key={key}
                    className="cheque-designer-field"
                    onClick={() => setSelected(key)}
                    style={{
                      display: 'flex',
                      alignItems: 'center',
                      gap: 8,
                      padding: '4px 6px',
                      cursor: 'pointer',
                      borderRadius: 4,
                      background: selected === key ? 'rgba(22,119,255,0.08)' : undefined,
                    }}
                  >
                    <Checkbox
                      checked={items[key].visible}
                      onChange={(e) => setItem(key, { visible: e.target.checked })}
                      aria-label={items[key].label}
                    />
                    <span style={{ flex: 1 }}>{items[key].label}</span>
                    {items[key].visible ? (
                      <EyeOutlined style={{ color: '#16a34a' }} />
                    ) : (
                      <EyeInvisibleOutlined style={{ color: '#9ca3af' }} />
                    )}
                  </div>
                ))}
              </div>
            ))}
            {selected && selectedItem && (
              <div className="cheque-designer-selected" style={{ borderTop: '1px solid #e5e7eb', paddingTop: 8 }}>
                <Typography.Text>{`${DESIGNER_TEXTS.selected}${selectedItem.label}`}</Typography.Text>
                <Space direction="vertical" style={{ width: '100%', marginTop: 8 }}>
                  <Space>
                    <Switch
                      checked={selectedItem.visible}
                      onChange={(v) => setItem(selected, { visible: v })}
                      aria-label={DESIGNER_TEXTS.printed}
                    />
                    {DESIGNER_TEXTS.printed}
                  </Space>
                  <Space>
                    X
                    <NumberInput
                      aria-label="X"
                      min={0}
                      value={selectedItem.x}
                      onChange={(v) => setItem(selected, { x: wholeOr(v, 0) })}
                    />
                    Y
                    <NumberInput
                      aria-label="Y"
                      min={0}
                      value={selectedItem.y}
                      onChange={(v) => setItem(selected, { y: wholeOr(v, 0) })}
                    />
                  </Space>
                  <Space>
                    {DESIGNER_TEXTS.fontSize}
                    <NumberInput
                      aria-label={DESIGNER_TEXTS.fontSize}
                      min={8}
                      max={32}
                      value={selectedItem.fontSize}
                      onChange={(v) => setItem(selected, { fontSize: wholeOr(v, 14) })}
                    />
                  </Space>
                </Space>
              </div>
            )}
          </Card>
        </Col>
        <Col xs={24} lg={17}>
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
        </Col>
      </Row>
    </div>
  );
}

export default ChequeTemplateDesigner;
