import Button from 'antd/es/button';
import type { ReactNode } from 'react';

export type Choice<V> = { value: V; label: ReactNode; icon?: ReactNode };

type Props<V> = {
  /** The group's name for a screen reader: a form item's label does not reach a group of buttons. */
  label: string;
  options: Choice<V>[];
  value: V;
  onChange: (value: V) => void;
  tone?: 'blue' | 'green';
};

const ACTIVE = {
  blue: { borderColor: '#1677ff', color: '#1677ff' },
  green: { borderColor: '#52c41a', color: '#3f9c1f' },
};

/** A wrapping row of toggle buttons acting as one radio group. */
export function ChoiceGroup<V extends string | number | boolean>({
  label,
  options,
  value,
  onChange,
  tone = 'blue',
}: Props<V>) {
  return (
    <div role="radiogroup" aria-label={label} style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
      {options.map((option) => {
        const active = option.value === value;
        return (
          <Button
            key={String(option.value)}
            role="radio"
            aria-checked={active}
            icon={option.icon}
            style={active ? (ACTIVE[tone] ?? ACTIVE.blue) : undefined}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </Button>
        );
      })}
    </div>
  );
}

export default ChoiceGroup;
