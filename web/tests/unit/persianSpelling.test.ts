import { describe, expect, it } from 'vitest';

// Persian writes a zero-width non-joiner (U+200C) between a verb and its «می»,
// a word and its «ها», «ای» or «گر», and inside compounds such as «پیش‌فرض» or
// «به‌طور»; without it the letters join and the word reads wrong. The checks
// below find the usual places where it was lost in the page's own texts.
// Words that really are written joined are listed as such. Texts the native
// side stores or matches are not written this way in web/src (they are held
// by storedTexts.test.ts); one that ever is belongs in JOINED_WORDS with a note.

// Arabic-script letters (the Persian ones included), without marks and digits.
const WORD = /[\u0620-\u064A\u0671-\u06D3]+/g;
// Letters that join the one after them; after the others (ا د ذ ر ز ژ و) a
// missing non-joiner changes nothing on screen.
const JOINS_NEXT = new Set('بپتثجچحخسشصضطظعغفقکگلمنهیئ');

const JOINED_WORDS = new Set([
  // «می…» that is no verb
  'میز',
  'میزان',
  'میان',
  'میانه',
  'میانبر',
  'میانگین',
  'میلیون',
  'میلیارد',
  'میلیمتر',
  'میلی', // of «میلی‌متر», written with its non-joiner
  'میلادی',
  // «پیش…» written as one word
  'پیشنهاد',
  'پیشنهادی',
  'پیشنهادها',
  'پیشرفت',
  'پیشوند',
  'پیشین',
  // endings that belong to the word
  'تنها',
  'بها',
  'بهای',
  'انتهای',
  'پیگیری',
  'یکشنبه',
]);

const SUFFIXES = ['هایشان', 'هایتان', 'هایمان', 'هایش', 'هایی', 'های', 'ها'];
const AFTER_HE = ['ای', 'اید', 'ایم', 'ام', 'اند', 'گر', 'گذاری'];
const COMPOUND_ENDS = ['شنبه', 'نشده', 'شده', 'کنندگان', 'کننده', 'دهنده', 'گیرنده', 'گیری', 'نخورده', 'گذاری'];
const BE_ADVERBS = ['طور', 'عنوان', 'روز', 'صورت', 'زودی', 'خاطر', 'جای', 'منظور', 'ترتیب', 'موقع', 'راحتی', 'سادگی'];

/** Why the word lacks a non-joiner, or null when it is written right. */
function missingNonJoiner(word: string): string | null {
  if (JOINED_WORDS.has(word)) return null;
  const stemJoins = (end: string) => {
    const stem = word.slice(0, word.length - end.length);
    return stem.length >= 2 && JOINS_NEXT.has(stem.at(-1) ?? '');
  };
  if (/^ن?می/.test(word) && word.replace(/^ن?می/, '').length >= 2) return '«می» before a verb';
  if (word.startsWith('پیش') && word.length > 3) return '«پیش» compound';
  if (BE_ADVERBS.some((a) => word.startsWith('به' + a))) return '«به» adverb';
  if (word.includes('طرفحساب')) return '«طرف‌حساب»';
  // «…های» is the plural's ending when it fits one; only else «…ه» + «ای».
  const plural = SUFFIXES.find((s) => word.endsWith(s));
  if (plural) return stemJoins(plural) ? `«${plural}» suffix` : null;
  const he = AFTER_HE.find((s) => word.endsWith('ه' + s) && word.length > s.length + 2);
  if (he) return `«${he}» after «ه»`;
  const compound = COMPOUND_ENDS.find((s) => word.endsWith(s));
  if (compound && stemJoins(compound)) return `«${compound}» compound`;
  return null;
}

/** Each word of the text that lacks a non-joiner, with the reason. */
export function nonJoinerFaults(text: string): string[] {
  return [...text.matchAll(WORD)].flatMap(([word]) => {
    const why = missingNonJoiner(word);
    return why ? [`${word} (${why})`] : [];
  });
}

// Every page source, as text, keyed by its path under web/src.
const SOURCES = import.meta.glob<string>('../../src/**/*.{ts,tsx}', { query: '?raw', import: 'default', eager: true });

describe('non-joiners in the page texts', () => {
  it.each([
    ['خارج میشوید؟', ['میشوید («می» before a verb)']],
    ['نمیتوانید', ['نمیتوانید («می» before a verb)']],
    ['این ردیف حذف می‌شود', []],
    ['میانگین فروش', []],
    ['حسابهای بانکی', ['حسابهای («های» suffix)']],
    ['حساب‌های بانکی و فاکتورهای باز', []],
    ['دادهها، پشتیبان', ['دادهها («ها» suffix)']],
    ['گم کردهاید', ['کردهاید («اید» after «ه»)']],
    ['مشاهدهگر', ['مشاهدهگر («گر» after «ه»)']],
    ['پیشفرض و پیشنهاد', ['پیشفرض («پیش» compound)']],
    ['بهطور خودکار، بهتر', ['بهطور («به» adverb)']],
    ['طرفحسابها', ['طرفحسابها («طرف‌حساب»)']],
    ['پرداختنشده، واردنشده، واردشده', ['پرداختنشده («نشده» compound)']],
    ['مغایرتگیری و پیگیری', ['مغایرتگیری («گیری» compound)']],
    ['یکشنبه، سهشنبه، پنجشنبه', ['سهشنبه («شنبه» compound)', 'پنجشنبه («شنبه» compound)']],
  ])('%s', (text, faults) => expect(nonJoinerFaults(text)).toEqual(faults));

  it('finds none in web/src', () => {
    // the glob reached the sources (an empty scan would pass on anything)
    expect(Object.keys(SOURCES)).toContain('../../src/pages/settings/SettingsPage.tsx');
    const faults: string[] = [];
    for (const [file, text] of Object.entries(SOURCES)) {
      text.split('\n').forEach((line, i) => {
        if (/^\s*(\/\/|\*|\/\*)/.test(line)) return;
        for (const fault of nonJoinerFaults(line)) {
          faults.push(`${file.replace('../../src/', '')}:${i + 1} ${fault}`);
        }
      });
    }
    expect(faults).toEqual([]);
  });
});
