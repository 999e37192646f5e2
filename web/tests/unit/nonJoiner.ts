// The non-joiner checks that the page's and the native side's spelling tests share.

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
  // «…هی» that is no ezafe
  'بدهی',
  'بدهیها', // checked as «بدهی» + «ها» below
]);

const SUFFIXES = ['هایشان', 'هایتان', 'هایمان', 'هایش', 'هایی', 'های', 'ها'];
const AFTER_HE = ['ای', 'اید', 'ایم', 'ام', 'اند', 'گر', 'گذاری'];
const COMPOUND_ENDS = ['شنبه', 'نشده', 'شده', 'کنندگان', 'کننده', 'دهنده', 'گیرنده', 'گیری', 'نخورده', 'گذاری'];
const BE_ADVERBS = [
  'طور',
  'عنوان',
  'روز',
  'صورت',
  'زودی',
  'خاطر',
  'جای',
  'منظور',
  'ترتیب',
  'موقع',
  'راحتی',
  'سادگی',
  'اندازه',
];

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
  // the ezafe after a silent «ه» («مانده‌ی»); a sounded one (راهی، آگاهی) is
  // after «ا» or «و», and the joined «…دهی» words are listed above
  if (word.endsWith('هی') && word.length >= 4 && !'اآو'.includes(word.at(-3) ?? '')) return '«ی» after «ه»';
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
