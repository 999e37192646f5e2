// The field set of a party (buyer, seller or contact): labels, checks and the
// conversions between a contact, the seller settings, a document and a form.
import type { Contact, ContactInput } from '../../services/contacts';
import { normalizeTags } from './contactTags';
import { toLatinDigits } from '../../formatting/digits';

export const PROFILE_FIELDS = [
  'name',
  'economic_number',
  'national_id',
  'province',
  'city',
  'address_detail',
  'postal_code',
  'registration_number',
  'phone_fax',
] as const;
export type PartyField = (typeof PROFILE_FIELDS)[number];
export type ProfileTextField = PartyField | 'notes';
export type Profile = Record<ProfileTextField, string> & { tags: string[] };

export const PARTY_LABELS: Record<PartyField, string> = {
  name: 'نام شخص حقیقی / حقوقی',
  economic_number: 'شماره اقتصادی',
  national_id: 'شماره شناسنامه / ملی',
  province: 'استان',
  city: 'شهرستان',
  address_detail: 'نشانی',
  postal_code: 'کد پستی (۱۰ رقمی)',
  registration_number: 'شماره ثبت',
  phone_fax: 'شماره تلفن / نمابر',
};

export const SELLER_SETTING_KEYS = [
  'seller_name',
  'seller_economic_number',
  'seller_national_id',
  'seller_province',
  'seller_city',
  'seller_address_detail',
  'seller_postal_code',
  'seller_registration',
  'seller_phone',
] as const;
export const SELLER_STORE_KEYS = [
  'sellerName',
  'sellerEconomicNumber',
  'sellerNationalId',
  'sellerProvince',
  'sellerCity',
  'sellerAddressDetail',
  'sellerPostalCode',
  'sellerRegistration',
  'sellerPhone',
] as const;

export const PROFILE_TEXTS = {
  nameRequired: 'نام الزامی است',
  economicDigits: 'شماره اقتصادی فقط باید شامل رقم باشد',
  economicLength: 'شماره اقتصادی حداکثر ۱۴ رقم است',
  postalCode: 'کد پستی باید ۱۰ رقم باشد',
  registrationDigits: 'شماره ثبت فقط باید شامل رقم باشد',
  phone: 'شماره تلفن / نمابر نامعتبر است',
} as const;

const TEXT_FIELDS: readonly ProfileTextField[] = [...PROFILE_FIELDS, 'notes'];

export function emptyProfile(): Profile {
  const p = { tags: [] as string[] } as Profile;
  for (const f of TEXT_FIELDS) p[f] = '';
  return p;
}

const DIGIT_FIELDS = ['economic_number', 'national_id', 'postal_code', 'registration_number', 'phone_fax'] as const;

const asText = (v: unknown) => (v === null || v === undefined ? '' : String(v).trim());

export function normalizeProfile(input: object | null | undefined): Profile {
  const source = input as Partial<Record<string, unknown>> | null | undefined;
  const p = emptyProfile();
  if (!source) return p;
  for (const f of TEXT_FIELDS) p[f] = asText(source[f]);
  // Numbers typed with a Persian or Arabic keyboard are the same numbers.
  for (const f of DIGIT_FIELDS) p[f] = toLatinDigits(p[f]);
  p.tags = normalizeTags(source.tags);
  return p;
}

export type ProfileErrors = Partial<Record<ProfileTextField, string>>;

const LATIN_DIGITS = /^[0-9]+$/;

export function validateProfile(values: object, nameRequired = true): ProfileErrors {
  const p = normalizeProfile(values);
  const errors: ProfileErrors = {};
  if (nameRequired && !p.name) errors.name = PROFILE_TEXTS.nameRequired;
  if (p.economic_number) {
    if (!LATIN_DIGITS.test(p.economic_number)) errors.economic_number = PROFILE_TEXTS.economicDigits;
    else if (p.economic_number.length > 14) errors.economic_number = PROFILE_TEXTS.economicLength;
  }
  if (p.postal_code && !/^[0-9]{10}$/.test(p.postal_code)) errors.postal_code = PROFILE_TEXTS.postalCode;
  if (p.registration_number && !LATIN_DIGITS.test(p.registration_number))
    errors.registration_number = PROFILE_TEXTS.registrationDigits;
  if (p.phone_fax && !/^[0-9۰-۹٠-٩\-\s()]+$/.test(p.phone_fax)) errors.phone_fax = PROFILE_TEXTS.phone;
  return errors;
}

export function formatProfileAddress(values: object | null | undefined): string {
  const p = normalizeProfile(values);
  const parts: string[] = [];
  if (p.province) parts.push(`استان: ${p.province}`);
  if (p.city) parts.push(`شهرستان: ${p.city}`);
  if (p.address_detail) parts.push(p.address_detail);
  if (p.postal_code) parts.push(`کد پستی: ${p.postal_code}`);
  return parts.join(' — ');
}

type LooseContact = Partial<Contact> & {
  address?: string | null;
  phone?: string | null;
  profile?: Partial<Profile> | null;
};

export function contactToProfile(contact: LooseContact | null | undefined): Profile {
  if (!contact) return emptyProfile();
  const profile = contact.profile ?? {};
  return normalizeProfile({
    ...contact,
    address_detail: contact.address_detail ?? contact.address,
    phone_fax: contact.phone_fax ?? contact.phone,
    notes: contact.notes ?? profile.notes,
    tags: contact.tags ?? profile.tags,
  });
}

export function sellerSettingsToProfile(settings: Record<string, unknown> | null | undefined): Profile {
  const s = settings ?? {};
  const source: Record<string, unknown> = {};
  PROFILE_FIELDS.forEach((field, i) => {
    source[field] = s[SELLER_SETTING_KEYS[i]];
  });
  if (!asText(source.address_detail)) source.address_detail = s.seller_address;
  return normalizeProfile(source);
}

export function documentPartyProfile(
  doc: { contact_party?: Record<string, unknown> | null; contact_name?: string | null } | null | undefined,
): Profile {
  if (!doc) return emptyProfile();
  if (doc.contact_party) return normalizeProfile(doc.contact_party);
  return normalizeProfile({ name: doc.contact_name });
}

export function toContactPayload(values: object): ContactInput {
  const p = normalizeProfile(values);
  const orNull = (t: string) => (t === '' ? null : t);
  return {
    name: p.name,
    economic_number: orNull(p.economic_number),
    national_id: orNull(p.national_id),
    province: orNull(p.province),
    city: orNull(p.city),
    address_detail: orNull(p.address_detail),
    postal_code: orNull(p.postal_code),
    registration_number: orNull(p.registration_number),
    phone_fax: orNull(p.phone_fax),
    notes: orNull(p.notes),
  };
}
