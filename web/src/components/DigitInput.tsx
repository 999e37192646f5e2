// A text field that holds digits (account, card and cheque numbers, codes,
// phones): Persian and Arabic-Indic digits typed into it are kept as the
// Latin digits they stand for, so what is checked and saved is one form.
import Input, { type InputProps, type InputRef } from 'antd/es/input';
import type { ChangeEvent, Ref } from 'react';
import { toLatinDigits } from '../formatting/digits';

export function DigitInput({ onChange, value, ...rest }: InputProps & { ref?: Ref<InputRef> }) {
  const change = (e: ChangeEvent<HTMLInputElement>) => {
    const latin = toLatinDigits(e.target.value);
    if (latin === e.target.value) {
      onChange?.(e);
      return;
    }
    // Same length, digit for digit: the caret stays where it was.
    const { selectionStart, selectionEnd } = e.target;
    e.target.value = latin;
    e.target.setSelectionRange(selectionStart, selectionEnd);
    onChange?.(e);
  };
  return (
    <Input {...rest} value={value === null || value === undefined ? value : toLatinDigits(value)} onChange={change} />
  );
}

export default DigitInput;
