// A whole amount in Persian words, as invoices print it under their totals.
import { belowThousandInWords } from '../formatting/numberWords';

// Groups of three digits from the right. Beyond a billion the scales go on
// ("هزار میلیارد" and up), so that a rial amount of 10^12 does not read "یک".
const SCALES = ['', 'هزار', 'میلیون', 'میلیارد', 'هزار میلیارد', 'میلیون میلیارد'];

export const ZERO_WORD = 'صفر';

/** The whole part of |amount| in words; a blank currency label adds nothing. */
export function amountInWords(amount: unknown, currencyLabel?: string | null): string {
  const value = typeof amount === 'number' ? amount : Number(amount);
  let n = Number.isFinite(value) ? Math.floor(Math.abs(value)) : 0;
  let text: string;
  if (n === 0) {
    text = ZERO_WORD;
  } else {
    const groups: string[] = [];
    for (let i = 0; n > 0; i += 1) {
      const g = n % 1000;
      n = Math.floor(n / 1000);
      if (g === 0) continue;
      const scale = SCALES[Math.min(i, SCALES.length - 1)];
      groups.unshift(scale ? `${belowThousandInWords(g)} ${scale}` : belowThousandInWords(g));
    }
    text = groups.join(' و ');
  }
  const label = (currencyLabel ?? '').trim();
  return label ? `${text} ${label}` : text;
}
