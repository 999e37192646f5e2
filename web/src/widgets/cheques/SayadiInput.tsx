// The Sayad-number field: shown in Persian digits, kept as Latin digits only.
import Input, { type InputProps } from 'antd/es/input';
import { toPersianDigits } from '../../formatting/digits';
import { normalizeSayadi, SAYADI_LENGTH } from './chequeNumberFormat';

type Props = Omit<InputProps, 'value' | 'onChange'> & {
  value?: string | null;
  onChange?: (value: string | undefined) => void;
};

export function SayadiInput({ value, onChange, placeholder, style, ...rest }: Props) {
  return (
    <Input
      {...rest}
      value={toPersianDigits(value ?? '')}
      onChange={(e) => onChange?.(normalizeSayadi(e.target.value) || undefined)}
      maxLength={SAYADI_LENGTH}
      placeholder={placeholder ?? '۱۶ رقم'}
      inputMode="numeric"
      dir="ltr"
      style={{ textAlign: 'left', fontFamily: 'Vazirmatn, Tahoma, monospace', letterSpacing: 1.5, ...style }}
    />
  );
}

export default SayadiInput;
