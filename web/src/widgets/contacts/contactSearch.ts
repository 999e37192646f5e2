// Search over contacts that a user types in Persian, Arabic or Latin letters
// and digits: Arabic letter forms, Persian and Arabic-Indic digits, zero-width
// marks and diacritics all compare equal to their plain Persian form.
import { toLatinDigits } from '../../formatting/digits';
import type { Contact } from '../../services/contacts';

const LETTERS: Record<string, string> = {
  ي: 'ی',
  ئ: 'ی',
  ك: 'ک',
  ة: 'ه',
  أ: 'ا',
  إ: 'ا',
  آ: 'ا',
  ٱ: 'ا',
  ؤ: 'و',
};
// Persian and Arabic-Indic digits, the letters above, and what is dropped: the
// zero-width non-joiner, byte-order mark, Arabic diacritics, tatweel, direction
// marks, embeddings and overrides. One pass of a single pattern: the list
// searches every contact's fields with this and must keep up with typing.
// Each mark in the class is matched on its own, which is the point: every one is folded away.
const VARIANTS =
  // eslint-disable-next-line no-misleading-character-class
  /[\u06F0-\u06F9\u0660-\u0669\u064A\u0626\u0643\u0629\u0623\u0625\u0622\u0671\u0624\u200C\uFEFF\u064B-\u0652\u0640\u200E\u200F\u202A-\u202E]/g;

function plainForm(ch: string): string {
  const code = ch.charCodeAt(0);
  if (code >= 0x06f0 && code <= 0x06f9) return String(code - 0x06f0);
  if (code >= 0x0660 && code <= 0x0669) return String(code - 0x0660);
  return LETTERS[ch] ?? '';
}

export function normalizeSearchText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(VARIANTS, plainForm).toLowerCase().replace(/\s+/g, ' ').trim();
}

type LooseContact = Partial<Contact> & {
  profile?: Record<string, unknown> | null;
  tag_names?: unknown;
  tags?: unknown;
};

const field = (c: LooseContact, key: string): string => {
  const own = (c as Record<string, unknown>)[key];
  const value = own ?? c.profile?.[key];
  return value === null || value === undefined ? '' : String(value);
};

export function contactPhone(contact: LooseContact | null | undefined): string {
  if (!contact) return '';
  const value = contact.phone_fax ?? contact.profile?.phone_fax;
  // an older row may hold the phone as it was typed, in Persian digits
  return value === null || value === undefined ? '' : toLatinDigits(value).trim();
}

function tagNamesOf(c: LooseContact): string[] {
  const raw = c.tags ?? c.tag_names ?? c.profile?.tags;
  if (Array.isArray(raw))
    return raw.map((t) =>
      t && typeof t === 'object' ? String((t as { name?: unknown }).name ?? '') : String(t ?? ''),
    );
  if (typeof raw === 'string') return raw.split('|');
  return [];
}

export function contactSearchText(contact: LooseContact): string {
  const phone = contactPhone(contact);
  const words = [
    field(contact, 'name'),
    phone,
    field(contact, 'national_id'),
    field(contact, 'economic_number'),
    field(contact, 'registration_number'),
    field(contact, 'postal_code'),
    field(contact, 'province'),
    field(contact, 'city'),
    field(contact, 'address_detail'),
    ...tagNamesOf(contact),
  ]
    .map(normalizeSearchText)
    .filter((w) => w !== '');
  const digits = normalizeSearchText(phone).replace(/\D/g, '');
  if (digits) words.push(digits);
  return words.join(' ');
}

export type ContactOption = {
  value: number;
  label: string;
  name: string;
  phone: string;
  place: string;
  searchText: string;
  nameText: string;
};

export function contactPlace(contact: LooseContact): string {
  const province = field(contact, 'province').trim();
  const city = field(contact, 'city').trim();
  if (province && city && province !== city) return `${province} - ${city}`;
  return city || province;
}

export function contactOption(contact: Contact): ContactOption {
  return {
    value: contact.id,
    label: contact.name,
    name: contact.name,
    phone: contactPhone(contact),
    place: contactPlace(contact),
    searchText: contactSearchText(contact),
    nameText: normalizeSearchText(contact.name),
  };
}

type Matchable = { searchText?: string; label?: unknown; nameText?: string; name?: string };

/** Every word of the query must occur somewhere in the option's search text. */
export function filterOption(input: string, option: Matchable | undefined): boolean {
  const query = normalizeSearchText(input);
  if (!query) return true;
  if (!option) return false;
  const haystack = option.searchText ?? normalizeSearchText(option.label);
  return query.split(' ').every((word) => haystack.includes(word));
}

const collator = new Intl.Collator('fa');

/** Names that begin with the query first, then names that contain it, then the rest; each by name. */
export function filterSort(a: Matchable, b: Matchable, query: string): number {
  const q = normalizeSearchText(query);
  const rank = (o: Matchable) => {
    if (!q) return 2;
    const name = o.nameText ?? normalizeSearchText(o.label);
    if (name.startsWith(q)) return 0;
    return name.includes(q) ? 1 : 2;
  };
  const r = rank(a) - rank(b);
  if (r !== 0) return r;
  return collator.compare(String(a.name ?? a.label ?? ''), String(b.name ?? b.label ?? ''));
}

export function findContactByText<C extends Contact>(contacts: readonly C[], text: string): C | undefined {
  const q = normalizeSearchText(text);
  if (!q) return undefined;
  return (
    contacts.find((c) => normalizeSearchText(c.name) === q) ??
    contacts.find((c) => filterOption(text, { searchText: contactSearchText(c) }))
  );
}
