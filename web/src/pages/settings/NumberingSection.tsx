// The editor of automatic invoice numbering: a master switch, then one card
// per numbering kind with its fields and the number its next document gets.
import { QuestionCircleOutlined } from '../../components/icons';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Radio from 'antd/es/radio';
import Switch from 'antd/es/switch';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import { useEffect, useState, type ReactNode } from 'react';
import { writeSetting } from '../../stores/settingsStore';
import {
  NUMBERING_KINDS,
  NUMBERING_MASTER_KEY,
  NUMBERING_TEXTS as T,
  applyKindWrite,
  enableChange,
  jalaliYear,
  loadNumbering,
  nextChange,
  padChange,
  previewNumber,
  startChange,
  type KindConfig,
  type KindWrite,
  type NumberingKind,
  type NumberingState,
} from './numberingLogic';
import { LATIN_LTR, runTracked, type Notify } from './settingsLogic';

function Field({ label, tip, wide, children }: { label: string; tip?: string; wide?: boolean; children: ReactNode }) {
  return (
    <div style={wide ? { gridColumn: 'span 2' } : undefined}>
      <div style={{ marginBottom: 4 }}>
        {label}{' '}
        {tip ? (
          <Tooltip title={tip}>
            <QuestionCircleOutlined style={{ color: 'var(--orv-text-secondary)' }} />
          </Tooltip>
        ) : null}
      </div>
      {children}
    </div>
  );
}

function KindCard({
  kind,
  title,
  config,
  year,
  onEdit,
  onSave,
}: {
  kind: NumberingKind;
  title: string;
  config: KindConfig;
  year: string;
  onEdit: (patch: Partial<KindConfig>) => void;
  onSave: (change: KindWrite) => void;
}) {
  const id = (field: string) => `numbering-${kind}-${field}`;
  const text = (field: 'prefix' | 'suffix') => ({ patch: {}, writes: [[field, config[field]]] }) as KindWrite;
  return (
    <Card
      size="small"
      className={`numbering-kind numbering-kind-${kind}`}
      style={{ marginBottom: 12 }}
      title={
        <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
          <Switch aria-label={title} checked={config.enabled} onChange={(on) => onSave(enableChange(config, on))} />
          <span>{title}</span>
        </span>
      }
      extra={
        config.enabled ? (
          <Tag color="blue" className="numbering-preview" style={LATIN_LTR}>
            {previewNumber(config, year)}
          </Tag>
        ) : null
      }
    >
      {config.enabled ? (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(150px, 1fr))', gap: 12 }}>
          <Field label={T.prefix} tip={T.tokensTip}>
            <Input
              id={id('prefix')}
              style={LATIN_LTR}
              placeholder={T.prefixPlaceholder}
              value={config.prefix}
              onChange={(e) => onEdit({ prefix: e.target.value })}
              onBlur={() => onSave(text('prefix'))}
            />
          </Field>
          <Field label={T.suffix} tip={T.tokensTip}>
            <Input
              id={id('suffix')}
              style={LATIN_LTR}
              placeholder={T.suffixPlaceholder}
              value={config.suffix}
              onChange={(e) => onEdit({ suffix: e.target.value })}
              onBlur={() => onSave(text('suffix'))}
            />
          </Field>
          <Field label={T.start} tip={T.startTip}>
            <NumberInput
              id={id('start')}
              min={0}
              precision={0}
              style={{ width: '100%' }}
              value={config.start}
              onChange={(v) => onEdit({ start: v === null ? 0 : Number(v) })}
              onBlur={(e) => onSave(startChange(e.target.value))}
            />
          </Field>
          <Field label={T.pad} tip={T.padTip}>
            <NumberInput
              id={id('pad')}
              min={0}
              max={12}
              precision={0}
              style={{ width: '100%' }}
              value={config.pad}
              onChange={(v) => onEdit({ pad: v === null ? 0 : Number(v) })}
              onBlur={(e) => onSave(padChange(e.target.value))}
            />
          </Field>
          <Field label={T.reset} wide>
            <Radio.Group
              aria-label={T.reset}
              optionType="button"
              value={config.reset}
              onChange={(e) => onSave({ patch: { reset: e.target.value }, writes: [['reset', e.target.value]] })}
              options={[
                { value: 'none', label: T.resetNone },
                { value: 'yearly', label: T.resetYearly },
              ]}
            />
          </Field>
          <Field label={T.next}>
            <NumberInput
              id={id('next')}
              min={0}
              precision={0}
              style={{ width: '100%' }}
              value={config.next}
              onChange={(v) => onEdit({ next: v === null ? 0 : Number(v) })}
              onBlur={(e) => onSave(nextChange(e.target.value))}
            />
          </Field>
        </div>
      ) : null}
    </Card>
  );
}

export function NumberingSection({ notify }: { notify: Notify }) {
  const [state, setState] = useState<NumberingState | null>(null);
  const year = jalaliYear();

  useEffect(() => {
    let live = true;
    void loadNumbering().then((loaded) => {
      if (live) setState(loaded);
    });
    return () => {
      live = false;
    };
  }, []);

  if (!state) return null;

  const edit = (kind: NumberingKind, patch: Partial<KindConfig>) =>
    setState((s) => (s ? { ...s, kinds: { ...s.kinds, [kind]: { ...s.kinds[kind], ...patch } } } : s));
  const save = (kind: NumberingKind, change: KindWrite) => {
    edit(kind, change.patch);
    void runTracked(() => applyKindWrite(kind, change), notify);
  };
  const setMaster = (on: boolean) => {
    setState((s) => (s ? { ...s, master: on } : s));
    void runTracked(() => writeSetting(NUMBERING_MASTER_KEY, on ? 'true' : 'false'), notify);
  };

  return (
    <div className="settings-numbering">
      <div style={{ display: 'inline-flex', alignItems: 'center', gap: 8, marginBottom: 4 }}>
        <Switch aria-label={T.master} checked={state.master} onChange={setMaster} />
        <strong>{T.master}</strong>
      </div>
      <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginBottom: 12 }}>{T.masterNote}</div>
      {state.master ? (
        <>
          {NUMBERING_KINDS.map(({ kind, title }) => (
            <KindCard
              key={kind}
              kind={kind}
              title={title}
              config={state.kinds[kind]}
              year={year}
              onEdit={(patch) => edit(kind, patch)}
              onSave={(change) => save(kind, change)}
            />
          ))}
          <div className="numbering-note" style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>
            {T.closingNote(year)}
          </div>
        </>
      ) : null}
    </div>
  );
}
