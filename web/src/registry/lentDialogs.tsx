// Dialogs one screen lends to another, and whole screens shown inside
// another (the financial calendar as a layout of the dashboard). A screen that
// borrows one asks for it here by name and never imports the lending screen;
// the page's wiring (pages/lentDialogs.ts) names the module that lends each. A
// lent piece comes with its lender's chunk, fetched when the borrower preloads
// it or first shows it.
import { lazy, Suspense, type ComponentType } from 'react';

/** A form shown inside the borrower's own dialog; it reports the new row's id, or that it was left. */
export type QuickFormProps = {
  modalMode: true;
  initialName?: string;
  onSuccess: (newId?: number) => void;
  onCancel: () => void;
};

export type LentDialogs = {
  // with a contact's id it edits that contact instead of making one
  contactForm: QuickFormProps & { contactId?: number };
  productForm: QuickFormProps;
  documentFormDialog: {
    open: boolean;
    title: string;
    documentId?: number;
    onClose: () => void;
    onSuccess?: () => void;
  };
  /** The financial calendar screen, whole: it loads and keeps its own month. */
  financialCalendar: Record<string, never>;
};

export type LentDialogName = keyof LentDialogs;
type Lender<K extends LentDialogName> = () => Promise<ComponentType<LentDialogs[K]>>;

const lenders = new Map<LentDialogName, Lender<never>>();
const fetched = new Map<LentDialogName, Promise<ComponentType<never>>>();
const borrowed = new Map<LentDialogName, ComponentType<never>>();

/** Names the lender of every dialog at once, so that none can be left without one. */
export function lendDialogs(all: { [K in LentDialogName]: Lender<K> }) {
  for (const [name, load] of Object.entries(all)) lenders.set(name as LentDialogName, load as Lender<never>);
}

function fetchLent<K extends LentDialogName>(name: K): Promise<ComponentType<LentDialogs[K]>> {
  let pending = fetched.get(name);
  if (!pending) {
    const load = lenders.get(name);
    if (!load) return Promise.reject(new Error(`No screen lends the dialog ${name}`));
    pending = load();
    fetched.set(name, pending);
  }
  return pending as Promise<ComponentType<LentDialogs[K]>>;
}

/** Starts fetching the named dialogs, so that they show at once when asked for; a failure shows on first use. */
export function preloadLentDialogs(...names: LentDialogName[]) {
  for (const name of names) fetchLent(name).catch(() => undefined);
}

/** The lent dialog `name`, to render like any component of the borrower's own. */
export function borrowDialog<K extends LentDialogName>(name: K): ComponentType<LentDialogs[K]> {
  const known = borrowed.get(name);
  if (known) return known as ComponentType<LentDialogs[K]>;
  const Lent = lazy(async () => ({ default: await fetchLent(name) }));
  // Its own boundary, so that fetching it never blanks the borrowing screen.
  const Borrowed = (props: LentDialogs[K]) => (
    <Suspense fallback={null}>
      <Lent {...props} />
    </Suspense>
  );
  borrowed.set(name, Borrowed as ComponentType<never>);
  return Borrowed;
}
