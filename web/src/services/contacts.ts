// People and companies (customers and suppliers), their bulk import and tags.
import type {
  BulkContactItem,
  BulkImportResult,
  Contact,
  ContactBalance,
  ContactInput,
  ContactLedgerRow,
  ContactSummary,
  ContactTagInput,
  Tag,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type {
  BulkContactItem,
  BulkImportResult,
  Contact,
  ContactBalance,
  ContactInput,
  ContactLedgerRow,
  ContactSummary,
  ContactTagInput,
  Tag,
};

export const getContacts = () => invokeCommand('get_contacts');
export const addContact = (contact: ContactInput) => invokeCommand('add_contact', { contact });
export const updateContact = (id: number, contact: ContactInput) => invokeCommand('update_contact', { id, contact });
export const deleteContact = (id: number) => invokeCommand('delete_contact', { id });
// The money figures of every contact with activity, keyed by the contact id as text.
export const getContactSummaries = () => invokeCommand('get_contact_summaries');
export const getContactTransactions = (contactId: number) => invokeCommand('get_contact_transactions', { contactId });
export const getContactLedger = (contactId: number) => invokeCommand('get_contact_ledger', { contactId });
export const bulkImportContacts = (items: BulkContactItem[]) => invokeCommand('bulk_import_contacts', { items });

export const getTags = () => invokeCommand('get_tags');
export const addTag = (name: string) => invokeCommand('add_tag', { name });
export const updateTag = (id: number, name: string) => invokeCommand('update_tag', { id, name });
export const deleteTag = (id: number) => invokeCommand('delete_tag', { id });
export const getContactTags = (contactId: number) => invokeCommand('get_contact_tags', { contactId });
export const setContactTags = (payload: ContactTagInput) => invokeCommand('set_contact_tags', { payload });
