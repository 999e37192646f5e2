// The list of printable fields by group with their print marks, and the
// position, mark and font size of the field chosen on the list or the canvas.
import { EyeInvisibleOutlined, EyeOutlined } from '../../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Checkbox from 'antd/es/checkbox';
import NumberInput from '../../../components/NumberInput';
import Space from 'antd/es/space';
import Switch from 'antd/es/switch';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { toPersianDigits } from '../../../formatting/digits';
import { FIELD_GROUPS, FIELD_KEYS, FIELDS, type ChequeItem, type ChequeItems, type FieldKey } from './chequePrint';
import { DESIGNER_TEXTS, wholeOr } from './chequeDesignerTexts';

export function DesignerFieldList({
  items,
  selected,
  setSelected,
  setItem,
  setAllVisible,
}: {
  items: ChequeItems;
  selected: FieldKey | null;
  setSelected: (key: FieldKey) => void;
  setItem: (key: FieldKey, patch: Partial<ChequeItem>) => void;
  setAllVisible: (visible: boolean) => void;
}) {
  const visibleCount = FIELD_KEYS.filter((k) => items[k].visible).length;
  const selectedItem = selected ? items[selected] : null;
  return (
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
  );
}
