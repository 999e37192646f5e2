// The money-account picker: the accounts of the account store, the default one
// marked, and optionally chosen by itself while nothing is chosen.
import Select from 'antd/es/select';
import { useEffect, useRef, type CSSProperties } from 'react';
import { useAccountStore } from '../../stores/accountStore';

type Props = {
  value?: number | null;
  onChange?: (id: number | null) => void;
  disabled?: boolean;
  allowClear?: boolean;
  placeholder?: string;
  style?: CSSProperties;
  required?: boolean;
  autoSelectDefault?: boolean;
  id?: string;
};

export function accountLabel(account: { name: string; is_default?: boolean }) {
  return account.is_default ? `${account.name} (پیش‌فرض)` : account.name;
}

export function AccountSelect({
  value,
  onChange,
  disabled = false,
  allowClear = false,
  placeholder = 'انتخاب حساب',
  style,
  required = false,
  autoSelectDefault = false,
  id,
}: Props) {
  const accounts = useAccountStore((s) => s.accounts);
  const asked = useRef(false);
  const empty = value === null || value === undefined;

  useEffect(() => {
    if (useAccountStore.getState().accounts.length === 0)
      useAccountStore
        .getState()
        .fetchAccounts()
        .catch(() => undefined);
  }, []);

  useEffect(() => {
    if (!empty) {
      asked.current = false;
      return;
    }
    if (!autoSelectDefault || !onChange || asked.current) return;
    asked.current = true;
    useAccountStore
      .getState()
      .getDefaultAccountId()
      .then(
        (found) => {
          if (found !== null && found !== undefined) onChange(found);
        },
        () => undefined,
      );
  }, [empty, autoSelectDefault, onChange]);

  return (
    <Select
      id={id}
      value={value ?? undefined}
      onChange={(v) => onChange?.(v ?? null)}
      disabled={disabled}
      allowClear={allowClear && !required}
      placeholder={placeholder}
      style={style}
      showSearch={{ optionFilterProp: 'label' }}
      options={accounts.map((a) => ({ value: a.id, label: accountLabel(a) }))}
    />
  );
}

export default AccountSelect;
