// Sayad cheque ids and the two printed forms of a cheque amount.
import { toPersianDigits } from '../../formatting/digits';

/** The number of digits of a Sayad cheque id. */
export const SAYADI_LENGTH = 16;

const latinDigits = (text: string) =>
  text
    .replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06f0))
    .replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660));

/** Persian digits to Latin, every other character dropped, cut to `max` characters. */
export function normalizeSayadi(text: unknown, max = SAYADI_LENGTH): string {
  return latinDigits(String(text ?? ''))
    .replace(/\D/g, '')
    .slice(0, max);
}

export const SAYADI_REQUIRED = 'شناسه صیادی الزامی است';
export const SAYADI_LENGTH_TEXT = `شناسه صیادی باید دقیقاً ${SAYADI_LENGTH} رقم باشد`;

type Rule = { required?: boolean; message?: string; validator?: (_: unknown, v: unknown) => Promise<void> };

/** Form rules of a Sayad number: empty passes unless required, otherwise exactly 16 digits. */
export function sayadiRules(required = false): Rule[] {
  const rules: Rule[] = [];
  if (required) rules.push({ required: true, message: SAYADI_REQUIRED });
  rules.push({
    validator: (_: unknown, value: unknown) => {
      // Read without the length cut, so that 17 typed digits are refused rather than shortened.
      const text = normalizeSayadi(value, Number.MAX_SAFE_INTEGER);
      if (!text || text.length === SAYADI_LENGTH) return Promise.resolve();
      return Promise.reject(new Error(SAYADI_LENGTH_TEXT));
    },
  });
  return rules;
}

// A cheque amount as a number, or null when it is empty or not a number.
function readAmount(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  const text = typeof value === 'string' ? latinDigits(value).trim() : value;
  if (text === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

const grouped = (n: number) => n.toLocaleString('en-US');

/** "--۵۰۰,۰۰۰,۰۰۰--": the amount in Persian digits, as it is written on a leaf. */
export function formatChequeAmountPersian(value: unknown): string {
  const n = readAmount(value);
  return n === null ? '' : `--${toPersianDigits(grouped(n))}--`;
}

/** "#500,000,000#": the amount in Latin digits. */
export function formatChequeAmountEnglish(value: unknown): string {
  const n = readAmount(value);
  return n === null ? '' : `#${grouped(n)}#`;
}
