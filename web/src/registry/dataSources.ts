// The shell loads and searches the data of stores that belong to other screens.
// Each store registers itself here when its module is loaded, so the shell never
// imports a screen's store directly.
import type { Contact } from '../services/contacts';
import type { Product } from '../services/products';

export type StartupLoad = 'products' | 'contacts' | 'documents' | 'cashflow' | 'installments' | 'accounts';

const loaders = new Map<StartupLoad, () => unknown>();

export function registerStartupLoad(name: StartupLoad, load: () => unknown) {
  loaders.set(name, load);
}

/** Runs the named loads (all by default) together; their failures are the stores' own business. */
export async function runStartupLoads(names?: StartupLoad[]): Promise<void> {
  const chosen = names ?? [...loaders.keys()];
  await Promise.all(
    chosen.map(async (name) => {
      const load = loaders.get(name);
      if (!load) return;
      try {
        await load();
      } catch (error) {
        console.error(error);
      }
    }),
  );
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
