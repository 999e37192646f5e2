// The contacts every screen shares (lists, pickers, reports) and their tags.
// Every change refetches the list, so the screens never hold a stale copy.
import { create } from 'zustand';
import * as api from '../services/contacts';
import type {
  BulkContactItem,
  BulkImportResult,
  Contact,
  ContactInput,
  ContactSummary,
  Tag,
} from '../services/contacts';
import { registerSearchSource, registerStartupLoad } from '../registry/dataSources';
import { errorText } from '../formatting/errorText';
import { latestOnly, STALE } from '../transport/latestOnly';
import { DENIED, readIfAllowed } from './readRights';

// `denied`: the signed-in user may not read the list, which stands empty.
type LoadState = { loading: boolean; error: string | null; denied: boolean };
type Setter = (partial: Partial<LoadState>) => void;

// A change: busy flag, cleared error, and on failure the text kept and rethrown.
function tracked(set: Setter) {
  return async function change<T>(work: () => Promise<T>): Promise<T> {
    set({ loading: true, error: null });
    try {
      const value = await work();
      set({ loading: false });
      return value;
    } catch (error) {
      set({ loading: false, error: errorText(error) });
      throw error;
    }
  };
}

type ContactState = LoadState & {
  contacts: Contact[];
  fetchContacts: () => Promise<Contact[]>;
  addContact: (contact: ContactInput) => Promise<number>;
  updateContact: (id: number, contact: ContactInput) => Promise<void>;
  deleteContact: (id: number) => Promise<void>;
  bulkImportContacts: (items: BulkContactItem[]) => Promise<BulkImportResult>;
  getContactById: (id: number) => Contact | undefined;
  getContactSummaries: () => Promise<Record<string, ContactSummary>>;
  getContactTags: (contactId: number) => Promise<number[]>;
  setContactTags: (contactId: number, tagIds: number[]) => Promise<void>;
  clearError: () => void;
};

const latestContacts = latestOnly(api.getContacts);

export const useContactStore = create<ContactState>()((set, get) => {
  const change = tracked(set);
  return {
    contacts: [],
    loading: false,
    error: null,
    denied: false,
    fetchContacts: () =>
      change(async () => {
        const reply = await readIfAllowed(['get_contacts'], latestContacts);
        if (reply === DENIED) {
          set({ contacts: [], denied: true });
          return [];
        }
        if (reply === STALE) return get().contacts;
        const contacts = Array.isArray(reply) ? reply : [];
        set({ contacts, denied: false });
        return contacts;
      }),
    addContact: (contact) =>
      change(async () => {
        const id = await api.addContact(contact);
        await get().fetchContacts();
        return id;
      }),
    updateContact: (id, contact) =>
      change(async () => {
        await api.updateContact(id, contact);
        await get().fetchContacts();
      }),
    deleteContact: (id) =>
      change(async () => {
        await api.deleteContact(id);
        await get().fetchContacts();
      }),
    bulkImportContacts: (items) => api.bulkImportContacts(items),
    getContactById: (id) => get().contacts.find((c) => c.id === id),
    getContactSummaries: async () => (await api.getContactSummaries()) ?? {},
    getContactTags: async (contactId) => (await api.getContactTags(contactId)) ?? [],
    setContactTags: async (contactId, tagIds) => {
      await api.setContactTags({ contact_id: contactId, tag_ids: tagIds });
    },
    clearError: () => set({ error: null }),
  };
});

type TagState = LoadState & {
  tags: Tag[];
  fetchTags: () => Promise<Tag[]>;
  addTag: (name: string) => Promise<number>;
  updateTag: (id: number, name: string) => Promise<void>;
  deleteTag: (id: number) => Promise<void>;
};

const latestTags = latestOnly(api.getTags);

export const useTagStore = create<TagState>()((set, get) => {
  const change = tracked(set);
  return {
    tags: [],
    loading: false,
    error: null,
    denied: false,
    fetchTags: () =>
      change(async () => {
        const reply = await readIfAllowed(['get_tags'], latestTags);
        if (reply === DENIED) {
          set({ tags: [], denied: true });
          return [];
        }
        if (reply === STALE) return get().tags;
        const tags = Array.isArray(reply) ? reply : [];
        set({ tags, denied: false });
        return tags;
      }),
    addTag: (name) =>
      change(async () => {
        const id = await api.addTag(name);
        await get().fetchTags();
        return id;
      }),
    updateTag: (id, name) =>
      change(async () => {
        await api.updateTag(id, name);
        await get().fetchTags();
      }),
    deleteTag: (id) =>
      change(async () => {
        await api.deleteTag(id);
        await get().fetchTags();
      }),
  };
});

registerStartupLoad('contacts', () => useContactStore.getState().fetchContacts());
registerSearchSource('contacts', () => useContactStore.getState().contacts);
