// A whole amount in Persian words, as invoices print it under their totals.

const UNITS = ['', 'یک', 'دو', 'سه', 'چهار', 'پنج', 'شش', 'هفت', 'هشت', 'نه'];
const TENS = ['', 'ده', 'بیست', 'سی', 'چهل', 'پنجاه', 'شصت', 'هفتاد', 'هشتاد', 'نود'];
const HUNDREDS = ['', 'صد', 'دویست', 'سیصد', 'چهارصد', 'پانصد', 'ششصد', 'هفتصد', 'هشتصد', 'نهصد'];
const TEENS = ['ده', 'یازده', 'دوازده', 'سیزده', 'چهارده', 'پانزده', 'شانزده', 'هفده', 'هجده', 'نوزده'];
// Groups of three digits from the right. Beyond a billion the scales go on
// ("هزار میلیارد" and up), so that a rial amount of 10^12 does not read "یک".
const SCALES = ['', 'هزار', 'میلیون', 'میلیارد', 'هزار میلیارد', 'میلیون میلیارد'];

export const ZERO_WORD = 'صفر';

function threeDigits(g: number): string {
  const h = Math.floor(g / 100);
  const r = g % 100;
  const parts: string[] = [];
  if (h > 0) parts.push(HUNDREDS[h]);
  if (r > 0) {
    if (r < 10) parts.push(UNITS[r]);
    else if (r < 20) parts.push(TEENS[r - 10]);
    else parts.push(TENS[Math.floor(r / 10)] + (r % 10 > 0 ? ` و ${UNITS[r % 10]}` : ''));
  }
  return parts.join(' و ');
}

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
      groups.unshift(scale ? `${threeDigits(g)} ${scale}` : threeDigits(g));
    }
    text = groups.join(' و ');
  }
  const label = (currencyLabel ?? '').trim();
  return label ? `${text} ${label}` : text;
}
