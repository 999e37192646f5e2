// The number field of every screen. A Persian or an Arabic keyboard types
// other digits (and «٫» for the decimal point, «٬» between thousands); they
// are the same number, so they are read as Latin before the field's own
// parser or check sees the text. The kit's default reading would drop them.
import InputNumber, { type InputNumberProps } from 'antd/es/input-number';
import { useLayoutEffect, useRef, type ComponentRef } from 'react';
import { toLatinDigits } from '../formatting/digits';

// The kit names the field's two step buttons "Increase Value" and "Decrease
// Value" and lets no prop rename them; they get their Persian names once drawn
// (the kit never writes that attribute again while the buttons stand).
const STEP_NAMES = [
  ['.ant-input-number-action-up', 'افزایش'],
  ['.ant-input-number-action-down', 'کاهش'],
] as const;

export function latinNumberText(text: string | undefined): string {
  return toLatinDigits(text ?? '')
    .replace(/٫/g, '.')
    .replace(/٬/g, ',');
}

export function NumberInput<T extends number | string = number>({ parser, ...rest }: InputNumberProps<T>) {
  // An empty field stays empty: a caller's parser may read '' as 0, which the
  // field's minimum would then turn into a number nobody typed.
  const read = (text: string | undefined) => {
    const latin = latinNumberText(text);
    if (latin.trim() === '') return '' as T;
    return (parser ? parser(latin) : latin.replace(/[^\w.-]+/g, '')) as T;
  };
  const field = useRef<ComponentRef<typeof InputNumber>>(null);
  useLayoutEffect(() => {
    const box = field.current?.nativeElement;
    for (const [selector, name] of STEP_NAMES)
      for (const step of box?.querySelectorAll(selector) ?? []) step.setAttribute('aria-label', name);
  });
  return <InputNumber<T> {...rest} ref={field} parser={read} />;
}

export default NumberInput;
