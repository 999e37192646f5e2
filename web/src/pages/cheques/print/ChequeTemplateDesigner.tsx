// The cheque template designer: the fields of a template placed by dragging
// on a drawing of the leaf, their visibility and font size, the leaf's size,
// and saving, marking as default and deleting templates.
import Col from 'antd/es/col';
import Row from 'antd/es/row';
import { useEffect, useState } from 'react';
import { errorText } from '../../../formatting/errorText';
import {
  defaultItems,
  designerItems,
  DEFAULT_CHEQUE_HEIGHT,
  DEFAULT_CHEQUE_WIDTH,
  FIELD_KEYS,
  type ChequeItem,
  type ChequeItems,
  type FieldKey,
} from './chequePrint';
import { useChequeTemplateStore } from './chequeTemplateStore';
import { useKitApp } from '../../../components/kitApp';
import { DESIGNER_TEXTS } from './chequeDesignerTexts';
import { DesignerCanvas } from './DesignerCanvas';
import { DesignerFieldList } from './DesignerFieldList';
import { TemplateBar } from './TemplateBar';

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
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    void useChequeTemplateStore.getState().fetchTemplates();
  }, []);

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

  return (
    <div className="cheque-template-designer">
      <TemplateBar
        templates={templates}
        chosenId={chosenId}
        name={name}
        width={width}
        height={height}
        saving={saving}
        choose={choose}
        startNew={startNew}
        setName={setName}
        setWidth={setWidth}
        setHeight={setHeight}
        save={save}
        makeDefault={makeDefault}
        remove={remove}
      />
      <Row gutter={16}>
        <Col xs={24} lg={7}>
          <DesignerFieldList
            items={items}
            selected={selected}
            setSelected={setSelected}
            setItem={setItem}
            setAllVisible={setAllVisible}
          />
        </Col>
        <Col xs={24} lg={17}>
          <DesignerCanvas
            items={items}
            width={width}
            height={height}
            selected={selected}
            setSelected={setSelected}
            setItem={setItem}
          />
        </Col>
      </Row>
    </div>
  );
}

export default ChequeTemplateDesigner;
