// The template bar: choosing, starting, naming and sizing a template, saving
// it, and marking the chosen one as default or deleting it.
import { DeleteOutlined, StarFilled, StarOutlined } from '../../../components/icons';
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import NumberInput from '../../../components/NumberInput';
import Popconfirm from '../../../components/Popconfirm';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Tooltip from 'antd/es/tooltip';
import type { ChequePrintTemplate } from '../../../transport/commands.gen';
import { DEFAULT_CHEQUE_HEIGHT, DEFAULT_CHEQUE_WIDTH } from './chequePrint';
import { DESIGNER_TEXTS, wholeOr } from './chequeDesignerTexts';

export function TemplateBar({
  templates,
  chosenId,
  name,
  width,
  height,
  saving,
  choose,
  startNew,
  setName,
  setWidth,
  setHeight,
  save,
  makeDefault,
  remove,
}: {
  templates: ChequePrintTemplate[];
  chosenId: number | null;
  name: string;
  width: number;
  height: number;
  saving: boolean;
  choose: (id: number | null | undefined) => void;
  startNew: () => void;
  setName: (name: string) => void;
  setWidth: (width: number) => void;
  setHeight: (height: number) => void;
  save: () => void;
  makeDefault: () => void;
  remove: () => void;
}) {
  const chosen = templates.find((t) => t.id === chosenId);
  return (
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
  );
}
