// The controls every section of the Settings page is made of: a labelled row,
// a switch bound to one setting, and the notices the rules report through.
import Switch from 'antd/es/switch';
import Typography from 'antd/es/typography';
import type { ReactNode } from 'react';
import { useSettingsStore, type SettingField, type SettingValues } from '../../stores/settingsStore';
import { changeSetting, type Notify } from './settingsLogic';
import { useKitApp } from '../../components/kitApp';

const { Text } = Typography;

/** The page's notices, as the rules of settingsLogic report them. */
export function useNotify(): Notify {
  const { message } = useKitApp();
  return { success: (t) => message.success(t), error: (t) => message.error(t) };
}

/** One labelled control of a section, with an optional note under it. */
export function FieldRow({ label, children, note }: { label: ReactNode; children: ReactNode; note?: ReactNode }) {
  return (
    <div className="settings-row" style={{ marginBottom: 16 }}>
      <div style={{ marginBottom: 6 }}>
        <Text strong>{label}</Text>
      </div>
      {children}
      {note ? <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginTop: 4 }}>{note}</div> : null}
    </div>
  );
}

/** A switch bound to one store field and its setting key. */
export type FlagField = { [F in SettingField]: SettingValues[F] extends boolean ? F : never }[SettingField];

/** A switch bound to one setting row. */
export function SettingSwitch({
  field,
  label,
  toast,
  notify,
}: {
  field: FlagField;
  label: string;
  toast?: string;
  notify: Notify;
}) {
  const on = useSettingsStore((s) => s[field] === true);
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
      <Switch
        aria-label={label}
        checked={on}
        onChange={(next) => {
          void changeSetting(field, next, notify, toast);
        }}
      />
      <span>{label}</span>
    </span>
  );
}
