// The document form's contact box: its search, a new contact made from a text
// no contact matches (Enter in the box), and the chosen contact's dialog.
import type { FormInstance } from 'antd/es/form';
import { useState } from 'react';
import { useContactStore } from '../../stores/contactStore';
import { findContactByText } from '../../widgets/contacts/contactSearch';
import type { DocumentHeader } from './documentSavePlan';

export function useFormContacts(form: FormInstance<DocumentHeader>, markChanged: () => void) {
  const [contactSearch, setContactSearch] = useState('');
  const [newContactName, setNewContactName] = useState<string | null>(null);
  const [editContactId, setEditContactId] = useState<number | null>(null);

  function contactSearchEnter(e: React.KeyboardEvent<HTMLElement>) {
    if (e.key !== 'Enter') return;
    const text = (e.target as HTMLInputElement).value ?? '';
    if (!text.trim() || findContactByText(useContactStore.getState().contacts, text)) return;
    e.preventDefault();
    e.stopPropagation();
    setNewContactName(text.trim());
  }

  async function contactCreated(newId?: number) {
    setNewContactName(null);
    setContactSearch('');
    await useContactStore
      .getState()
      .fetchContacts()
      .catch(() => undefined);
    if (newId) {
      markChanged();
      form.setFieldValue('contact_id', newId);
      void form.validateFields(['contact_id']).catch(() => undefined);
    }
  }

  async function contactEdited() {
    setEditContactId(null);
    await useContactStore
      .getState()
      .fetchContacts()
      .catch(() => undefined);
  }

  return {
    search: contactSearch,
    setSearch: setContactSearch,
    searchEnter: contactSearchEnter,
    newName: newContactName,
    setNewName: setNewContactName,
    created: contactCreated,
    editId: editContactId,
    setEditId: setEditContactId,
    edited: contactEdited,
  };
}
