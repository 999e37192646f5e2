// The seller profiles: several shops or branches, one of them active. The
// active profile's fields are also the flat seller settings (seller_name …)
// that print and the Settings page read; the profiles themselves are one JSON
// list under seller_profiles and the active one's id under default_seller_profile_id.
import { create } from 'zustand';
import {
  SELLER_PROFILE_FIELDS,
  SELLER_PROFILE_KEYS,
  useSettingsStore,
  writeSetting,
  type SellerField,
  type SellerProfileKey,
  type SettingValues,
} from './settingsStore';

export type SellerProfile = { id: string; title: string } & Record<SellerProfileKey, string>;

export const PROFILES_KEY = 'seller_profiles';
export const DEFAULT_PROFILE_KEY = 'default_seller_profile_id';

function randomChars(count: number): string {
  const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
  const bytes = new Uint8Array(count);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => alphabet[b % alphabet.length]).join('');
}

export function newSellerProfileId(): string {
  return `seller-${Date.now()}-${randomChars(6)}`;
}

function normalizeProfile(raw: unknown, fallbackTitle: string): SellerProfile {
  const source = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));
  const profile = { id: text(source.id) || newSellerProfileId(), title: '' } as SellerProfile;
  for (const key of SELLER_PROFILE_KEYS) profile[key] = text(source[key]);
  profile.title = text(source.title).trim() || profile.seller_name || fallbackTitle;
  return profile;
}

export function parseSellerProfiles(text: string | null | undefined): SellerProfile[] {
  if (text === null || text === undefined || text === '') return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.map((raw, i) => normalizeProfile(raw, `فروشگاه ${i + 1}`));
}

/** A profile made of the flat seller settings. */
export function profileFromFields(values: Pick<SettingValues, SellerField>, id: string, title: string): SellerProfile {
  const profile = { id, title } as SellerProfile;
  for (const key of SELLER_PROFILE_KEYS) profile[key] = values[SELLER_PROFILE_FIELDS[key]] ?? '';
  return profile;
}

/** The flat seller settings that show a profile. */
export function fieldsFromProfile(profile: SellerProfile): Partial<SettingValues> {
  const out: Partial<Record<SellerField, string>> = {};
  for (const key of SELLER_PROFILE_KEYS) out[SELLER_PROFILE_FIELDS[key]] = profile[key] ?? '';
  return out;
}

/** Folds the old separate bank fields into each profile's footer lines. */
export function mergeBankIntoFooter(profile: SellerProfile): SellerProfile {
  const lines: string[] = [];
  const footer = profile.invoice_footer.trim();
  const bank = profile.bank_name.trim();
  const card = profile.bank_card.trim();
  if (footer) lines.push(footer);
  if (bank) lines.push(`نام بانک: ${bank}`);
  if (card) lines.push(`شماره کارت / حساب: ${card}`);
  return { ...profile, invoice_footer: lines.join('\n'), bank_name: '', bank_card: '' };
}

export type ProfilesPatch = { sellerProfiles?: SellerProfile[]; defaultSellerProfileId?: string };
export type ProfileWriters = {
  profiles: (patch: ProfilesPatch) => unknown;
  fields: (patch: Partial<SettingValues>) => unknown;
};

type SellerProfileState = {
  sellerProfiles: SellerProfile[];
  defaultSellerProfileId: string;
  /** Makes `defaultId` (or the first) active and shows it in the flat fields; answers the active one. */
  applyProfiles: (profiles: SellerProfile[], defaultId: string, write?: ProfileWriters) => SellerProfile | undefined;
  selectDefaultSellerProfile: (id: string) => void;
  saveActiveSellerProfile: (changes: Partial<SellerProfile>) => SellerProfile;
  addSellerProfile: (name?: string) => SellerProfile;
  deleteSellerProfile: (id: string) => boolean;
  renameActiveInStore: (title: string) => void;
  getBrandingForPrint: () => Record<string, unknown>;
  getSellerProfileBranding: (profileId?: string | null) => Record<string, unknown>;
};

const flat = () => useSettingsStore.getState();
const writeProfiles = (profiles: SellerProfile[]) => void writeSetting(PROFILES_KEY, JSON.stringify(profiles));

export const useSellerProfileStore = create<SellerProfileState>()((set, get) => ({
  sellerProfiles: [],
  defaultSellerProfileId: '',

  applyProfiles(profiles, defaultId, write = { profiles: set, fields: (patch) => flat().adopt(patch) }) {
    const active = profiles.find((p) => p.id === defaultId) ?? profiles[0];
    write.profiles({ sellerProfiles: profiles, defaultSellerProfileId: active?.id ?? '' });
    if (active) write.fields(fieldsFromProfile(active));
    return active;
  },

  selectDefaultSellerProfile(id) {
    const profile = get().sellerProfiles.find((p) => p.id === id);
    if (!profile) return;
    set({ defaultSellerProfileId: id });
    flat().adopt(fieldsFromProfile(profile));
    void writeSetting(DEFAULT_PROFILE_KEY, id);
  },
  saveActiveSellerProfile(changes) {
    const s = get();
    const base =
      s.sellerProfiles.find((p) => p.id === s.defaultSellerProfileId) ??
      profileFromFields(flat(), newSellerProfileId(), flat().sellerName || 'فروشگاه اصلی');
    const profile = normalizeProfile({ ...base, ...changes }, 'فروشگاه');
    const exists = s.sellerProfiles.some((p) => p.id === base.id);
    const profiles = exists
      ? s.sellerProfiles.map((p) => (p.id === base.id ? profile : p))
      : [...s.sellerProfiles, profile];
    set({ sellerProfiles: profiles, defaultSellerProfileId: profile.id });
    flat().adopt(fieldsFromProfile(profile));
    writeProfiles(profiles);
    return profile;
  },
  addSellerProfile(name) {
    const s = get();
    const profile = { id: newSellerProfileId(), title: '' } as SellerProfile;
    for (const key of SELLER_PROFILE_KEYS) profile[key] = '';
    profile.title = (name ?? '').trim() || `فروشگاه ${s.sellerProfiles.length + 1}`;
    const profiles = [...s.sellerProfiles, profile];
    set({ sellerProfiles: profiles, defaultSellerProfileId: profile.id });
    flat().adopt(fieldsFromProfile(profile));
    writeProfiles(profiles);
    void writeSetting(DEFAULT_PROFILE_KEY, profile.id);
    return profile;
  },
  deleteSellerProfile(id) {
    const s = get();
    if (s.sellerProfiles.length <= 1) return false;
    const profiles = s.sellerProfiles.filter((p) => p.id !== id);
    if (profiles.length === s.sellerProfiles.length) return false;
    const defaultId = s.defaultSellerProfileId === id ? profiles[0].id : s.defaultSellerProfileId;
    get().applyProfiles(profiles, defaultId);
    writeProfiles(profiles);
    void writeSetting(DEFAULT_PROFILE_KEY, get().defaultSellerProfileId);
    return true;
  },
  renameActiveInStore(title) {
    const s = get();
    set({ sellerProfiles: s.sellerProfiles.map((p) => (p.id === s.defaultSellerProfileId ? { ...p, title } : p)) });
  },

  getBrandingForPrint() {
    const s = flat();
    return {
      seller_name: s.sellerName,
      seller_address: s.sellerAddress,
      seller_economic_number: s.sellerEconomicNumber,
      seller_national_id: s.sellerNationalId,
      seller_province: s.sellerProvince,
      seller_city: s.sellerCity,
      seller_address_detail: s.sellerAddressDetail,
      seller_postal_code: s.sellerPostalCode,
      seller_registration: s.sellerRegistration,
      seller_phone: s.sellerPhone,
      invoice_footer: s.invoiceFooter,
      invoice_footer_enabled: s.invoiceFooterEnabled,
      proforma_footer: s.proformaFooter,
      proforma_footer_enabled: s.proformaFooterEnabled,
      store_logo_path: s.storeLogoPath,
      store_stamp_path: s.storeStampPath,
      store_signature_path: s.storeSignaturePath,
      print_theme_color: s.printThemeColor,
    };
  },
  getSellerProfileBranding(profileId) {
    const { sellerProfiles, defaultSellerProfileId } = get();
    const s = flat();
    const profile =
      sellerProfiles.find((p) => p.id === profileId) ??
      sellerProfiles.find((p) => p.id === defaultSellerProfileId) ??
      sellerProfiles[0];
    if (!profile) return get().getBrandingForPrint();
    const out: Record<string, unknown> = {};
    for (const key of SELLER_PROFILE_KEYS) out[key] = profile[key];
    return {
      ...out,
      print_theme_color: s.printThemeColor,
      seller_profile_id: profile.id ?? null,
      seller_profile_title: profile.title || profile.seller_name || '',
      invoice_footer_enabled: s.invoiceFooterEnabled,
      proforma_footer_enabled: s.proformaFooterEnabled,
    };
  },
}));
