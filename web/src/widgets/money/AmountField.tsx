// The money field of every form that takes an amount: labelled with the
// currency, typed with thousands separators and read back as a plain number,
// and spelled out in words under the field once it is above zero.
import Form from 'antd/es/form';
import type { InputNumberProps } from 'antd/es/input-number';
import type { ReactNode } from 'react';
import NumberInput from '../../components/NumberInput';
import { amountInWords } from '../../output/amountInWords';

export const thousands = (v: number | string | undefined) => String(v ?? '').replace(/\B(?=(\d{3})+(?!\d))/g, ',');
export const unthousands = (v: string | undefined) => Number(String(v ?? '').replace(/,/g, '')) || 0;

type Props = Omit<InputNumberProps<number>, 'formatter'> & {
  name: string;
  currencyLabel: string;
  /** What the amount is; the currency follows it in brackets. */
  label?: string;
  /** The text of a missing amount: given, the amount is required and at least one. */
  requiredText?: string;
  /** The words under the field; off where the figure needs none. */
  words?: boolean;
  tooltip?: ReactNode;
};

export function AmountField({
  name,
  currencyLabel,
  label = 'مبلغ',
  requiredText,
  words = true,
  tooltip,
  parser = unthousands,
  ...input
}: Props) {
  const value = Form.useWatch(name, Form.useFormInstance());
  return (
    <Form.Item
      name={name}
      label={`${label} (${currencyLabel})`}
      tooltip={tooltip}
      rules={
        requiredText
          ? [
              { required: true, message: requiredText },
              { type: 'number', min: 1, message: requiredText },
            ]
          : undefined
      }
      extra={words && Number(value) > 0 ? amountInWords(Number(value), currencyLabel) : undefined}
    >
      <NumberInput<number> style={{ width: '100%' }} formatter={thousands} parser={parser} {...input} />
    </Form.Item>
  );
}
