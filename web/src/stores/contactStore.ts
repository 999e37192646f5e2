// The contacts every screen shares (lists, pickers, reports) and their tags.
// Every change refetches the list, so the screens never hold a stale copy.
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
import { listStore, type LoadState } from './listStore';

type ContactState = LoadState & {
  contacts: Contact[];
  fetchContacts: () => Promise<Contact[]>;
  /** The contacts, from the read on the way when one is (see Read.join). */
  loadContacts: (since?: number) => Promise<Contact[]>;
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

export const useContactStore = listStore<ContactState>(({ set, get, list }) => {
  const contacts = list('contacts', api.getContacts, { rights: ['get_contacts'] });
  return {
    contacts: [],
    fetchContacts: contacts.fetch,
    loadContacts: contacts.join,
    addContact: contacts.write(api.addContact),
    updateContact: contacts.write(api.updateContact),
    deleteContact: contacts.write(api.deleteContact),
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

export const useTagStore = listStore<TagState>(({ list }) => {
  const tags = list('tags', api.getTags, { rights: ['get_tags'] });
  return {
    tags: [],
    fetchTags: tags.fetch,
    addTag: tags.write(api.addTag),
    updateTag: tags.write(api.updateTag),
    deleteTag: tags.write(api.deleteTag),
  };
});

registerStartupLoad('contacts', (since) => useContactStore.getState().loadContacts(since));
registerSearchSource('contacts', () => useContactStore.getState().contacts);
