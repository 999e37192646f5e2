// The shell loads and searches the data of stores that belong to other screens.
// Each store registers itself here when its module is loaded, so the shell never
// imports a screen's store directly.
import type { Contact } from '../services/contacts';
import type { Product } from '../services/products';

export type StartupLoad = 'products' | 'contacts' | 'documents' | 'cashflow' | 'installments' | 'accounts';

// A load given `since` may take a list whose read began since then instead of reading it
// again (see Read.join).
type Load = (since?: number) => unknown;
const loaders = new Map<StartupLoad, Load>();

// Whether the signed-in session's loads have been asked for. A store whose
// module arrives later (its screen's chunk loads after the shell signed in, as
// after a reload with a kept session) then loads as it registers, instead of
// standing empty until the next sign-in.
let sessionLoading = false;

async function runLoad(load: Load, since?: number): Promise<void> {
  try {
    await load(since);
  } catch (error) {
    console.error(error);
  }
}

export function registerStartupLoad(name: StartupLoad, load: Load) {
  const known = loaders.has(name);
  loaders.set(name, load);
  if (sessionLoading && !known) void runLoad(load);
}

/**
 * Runs the named loads (all by default) together; their failures are the
 * stores' own business. With `since`, a list whose read began since then is not
 * read again.
 */
export async function runStartupLoads(names?: StartupLoad[], since?: number): Promise<void> {
  if (!names) sessionLoading = true;
  const chosen = names ?? [...loaders.keys()];
  await Promise.all(
    chosen.map(async (name) => {
      const load = loaders.get(name);
      if (load) await runLoad(load, since);
    }),
  );
}

/** The session ended: stores that register from now on wait for the next sign-in. */
export function endStartupLoads(): void {
  sessionLoading = false;
}

export type SearchProduct = Pick<Product, 'id' | 'name' | 'code'>;
export type SearchContact = Pick<Contact, 'id' | 'name' | 'phone_fax'>;
export type SearchDocument = {
  id: number;
  invoice_number?: string | null;
  contact_name?: string | null;
  date?: string | null;
  description?: string | null;
  invoice_kind?: string | null;
};

export type SearchSources = {
  products?: () => SearchProduct[];
  contacts?: () => SearchContact[];
  documents?: () => SearchDocument[];
};

const searchSources: SearchSources = {};

export function registerSearchSource<K extends keyof SearchSources>(name: K, read: NonNullable<SearchSources[K]>) {
  searchSources[name] = read;
}

export function readSearchSources() {
  return {
    products: searchSources.products?.() ?? [],
    contacts: searchSources.contacts?.() ?? [],
    documents: searchSources.documents?.() ?? [],
  };
}
