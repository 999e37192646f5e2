// The customer-relations page's state: the contact list and its selection,
// the balances and the reminders with their notice.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { useContactStore, useTagStore } from '../../stores/contactStore';
import { useCrmStore } from '../../stores/crmStore';
import { useDocumentStore } from '../../stores/documentStore';
import { useSmsStore } from '../../stores/smsStore';
import type { ContactSummary } from '../../transport/commands.gen';
import { collectTagNames } from '../../widgets/contacts/contactTags';
import { toIsoDate } from '../../formatting/dates';
import { listContacts, moveSelection, PAGE_ROWS, reminderNotice, splitReminders, type Mode } from './crmLogic';
import { useKitApp } from '../../components/kitApp';

export function useCrmPage() {
  const { notification } = useKitApp();
  const contacts = useContactStore((s) => s.contacts);
  const tags = useTagStore((s) => s.tags);
  const documents = useDocumentStore((s) => s.documents);
  const reminders = useCrmStore((s) => s.interactionReminders);
  const [summaries, setSummaries] = useState<Record<string, ContactSummary>>({});
  const [search, setSearch] = useState('');
  const deferredSearch = useDeferredValue(search);
  const [mode, setMode] = useState<Mode>('all');
  const [chosenTags, setChosenTags] = useState<string[]>([]);
  const [shown, setShown] = useState(PAGE_ROWS);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [remindersLoaded, setRemindersLoaded] = useState(false);
  const noticeShown = useRef(false);
  const today = toIsoDate(new Date());

  useEffect(() => {
    const ignore = () => undefined;
    useContactStore.getState().fetchContacts().catch(ignore);
    useCrmStore.getState().fetchTasks().catch(ignore);
    useCrmStore
      .getState()
      .fetchInteractionReminders()
      .catch(ignore)
      .finally(() => setRemindersLoaded(true));
    useTagStore.getState().fetchTags().catch(ignore);
  }, []);

  // A new invoice changes balances: the map follows the document list.
  useEffect(() => {
    useContactStore
      .getState()
      .getContactSummaries()
      .then(
        (map) => setSummaries(map && typeof map === 'object' ? map : {}),
        () => setSummaries({}),
      );
  }, [documents]);

  const { due, future } = useMemo(() => splitReminders(reminders, today), [reminders, today]);

  useEffect(() => {
    if (!remindersLoaded || noticeShown.current) return;
    noticeShown.current = true;
    const notice = reminderNotice(due);
    if (notice)
      notification.warning({
        message: notice.title,
        description: notice.lines.join('\n'),
        placement: 'topLeft',
        duration: 6,
        className: 'crm-reminder-notice',
        style: { whiteSpace: 'pre-line' },
      });
  }, [remindersLoaded, due, notification]);

  const rows = useMemo(
    () => listContacts(contacts, summaries, { tags: chosenTags, search: deferredSearch, mode }),
    [contacts, summaries, chosenTags, deferredSearch, mode],
  );
  const tagOptions = useMemo(() => collectTagNames(contacts, tags), [contacts, tags]);
  const selected = contacts.find((c) => c.id === selectedId) ?? null;

  const select = useCallback((id: number) => {
    setSelectedId(id);
    const ignore = () => undefined;
    useCrmStore.getState().fetchInteractions(id).catch(ignore);
    useSmsStore.getState().fetchContactSmsLog(id, 50).catch(ignore);
  }, []);

  const resetWindow = () => setShown(PAGE_ROWS);
  const onArrow = (key: 'ArrowDown' | 'ArrowUp') => {
    const ids = rows.map((r) => r.contact.id);
    const next = moveSelection(ids, selectedId, key);
    if (next === null) return null;
    setShown((n) => Math.max(n, ids.indexOf(next) + PAGE_ROWS));
    select(next);
    return next;
  };

  return {
    contacts,
    list: {
      rows,
      shown,
      setShown,
      search,
      setSearch: (v: string) => {
        setSearch(v);
        resetWindow();
      },
      mode,
      setMode: (m: Mode) => {
        setMode(m);
        resetWindow();
      },
      chosenTags,
      setChosenTags: (t: string[]) => {
        setChosenTags(t);
        resetWindow();
      },
      tagOptions,
    },
    selection: { selected, select, onArrow },
    reminders: { due, future },
    today,
  };
}

export type CrmPageState = ReturnType<typeof useCrmPage>;
