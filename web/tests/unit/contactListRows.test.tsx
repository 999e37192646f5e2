import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useContactList } from '../../src/pages/contacts/useContactList';
import type { Contact, ContactSummary } from '../../src/services/contacts';
import { useContactStore, useTagStore } from '../../src/stores/contactStore';

const CONTACTS: Contact[] = Array.from({ length: 45 }, (_, i) => ({
  id: i + 1,
  name: `طرف ${i + 1}`,
  tags: [],
  created_at: '2024-01-01 10:00:00',
}));
// the last contact owes the most: sorted by debt, it comes first
const SUMMARIES: Record<string, Partial<ContactSummary>> = Object.fromEntries(
  CONTACTS.map((c) => [String(c.id), { net_balance: c.id * 100, document_count: 1 }]),
);

const initial = useContactStore.getState();
beforeEach(() => {
  localStorage.clear();
  useContactStore.setState({
    contacts: [],
    loading: false,
    loadContacts: vi.fn(async () => {
      useContactStore.setState({ contacts: [...CONTACTS] });
      return CONTACTS;
    }),
    getContactSummaries: vi.fn(async () => ({ ...SUMMARIES }) as Record<string, ContactSummary>),
  });
  useTagStore.setState({ fetchTags: vi.fn(async () => []) });
});
afterEach(() => {
  cleanup();
  useContactStore.setState(initial);
});

const wrapper = ({ children }: { children: ReactNode }) => (
  <MemoryRouter>
    <AntApp>{children}</AntApp>
  </MemoryRouter>
);

// Every render's rows as the table gets them: their names, and how many it draws.
function renderList() {
  const seen: { names: string[]; head: number | null }[] = [];
  const hook = renderHook(
    () => {
      const list = useContactList();
      seen.push({ names: list.list.shown.map((r) => r.name), head: list.list.head });
      return list;
    },
    { wrapper },
  );
  return { ...hook, seen };
}

const settled = (seen: { head: number | null; names: string[] }[]) =>
  waitFor(() => expect(seen.at(-1)).toMatchObject({ head: null, names: expect.arrayContaining(['طرف 45']) }));

describe('the contact list’s rows', () => {
  it('are made for the first page alone until the rows in view are painted, and never drawn whole so', async () => {
    const { seen } = renderList();
    await settled(seen);
    const drawn = seen.filter((s) => s.names.length > 0);
    // the first render with rows draws the head of the first page alone
    expect(drawn[0]).toEqual({ head: 12, names: CONTACTS.slice(0, 20).map((c) => c.name) });
    // a render that draws every row (the pager, the totals) holds every row read
    for (const s of drawn.filter((d) => d.head === null)) expect(s.names).toHaveLength(45);
  });

  it.each([
    ['a sort in the header', (list: ReturnType<typeof useContactList>) => list.list.setTableOrdered(true)],
    ['a search', (list: ReturnType<typeof useContactList>) => list.filters.setSearch('طرف')],
    ['a later page', (list: ReturnType<typeof useContactList>) => list.list.changePage(2, 20)],
  ])('are all made for the head of a list read again under %s', async (_what, narrow) => {
    const { result, seen } = renderList();
    await settled(seen);
    act(() => narrow(result.current));
    await settled(seen);
    const from = seen.length;
    // the list read again after a save: a new list whose head is drawn first
    await act(async () => result.current.editor.saved());
    await waitFor(() => expect(seen.slice(from).some((s) => s.head !== null)).toBe(true));
    await settled(seen);
    for (const s of seen.slice(from)) expect(s.names).toHaveLength(45);
  });
});

describe('the contact list’s loading state', () => {
  it.each([
    ['with the contacts at hand', CONTACTS],
    ['with no contacts read yet', []],
  ])('is shown from the first render %s, and ends once the money figures are in', async (_what, atHand) => {
    useContactStore.setState({ contacts: [...atHand] });
    let answer: (v: Record<string, ContactSummary>) => void = () => undefined;
    useContactStore.setState({
      getContactSummaries: vi.fn(() => new Promise<Record<string, ContactSummary>>((resolve) => (answer = resolve))),
    });
    const loading: boolean[] = [];
    renderHook(
      () => {
        const list = useContactList();
        loading.push(list.list.loading);
        return list;
      },
      { wrapper },
    );
    // drawn plain first, the table's loading state came a task after its paint
    expect(loading[0]).toBe(true);
    await act(async () => answer({ ...SUMMARIES } as Record<string, ContactSummary>));
    await waitFor(() => expect(loading.at(-1)).toBe(false));
  });
});
