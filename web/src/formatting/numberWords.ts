// Persian number words below a thousand, the one table the amounts written out
// under totals and the dates written out on cheque leaves both read.
const UNITS = ['', 'یک', 'دو', 'سه', 'چهار', 'پنج', 'شش', 'هفت', 'هشت', 'نه'];
const TENS = ['', 'ده', 'بیست', 'سی', 'چهل', 'پنجاه', 'شصت', 'هفتاد', 'هشتاد', 'نود'];
const HUNDREDS = ['', 'صد', 'دویست', 'سیصد', 'چهارصد', 'پانصد', 'ششصد', 'هفتصد', 'هشتصد', 'نهصد'];
const TEENS = ['ده', 'یازده', 'دوازده', 'سیزده', 'چهارده', 'پانزده', 'شانزده', 'هفده', 'هجده', 'نوزده'];

/** The word of a single digit, 1 to 9 ('' for 0). */
export const digitWord = (d: number) => UNITS[d];

/** A whole number from 0 to 999 in words, its parts joined by «و»; '' for 0. */
export function belowThousandInWords(g: number): string {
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
