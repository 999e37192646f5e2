import { toJalali } from '../formatting/dates';
import type { SearchContact, SearchDocument, SearchProduct } from '../registry/dataSources';
import { invoiceKindLabel } from '../formatting/labels';

export const SEARCH_GROUP_LIMIT = 6;

export function searchQuery(text: string): string {
  return text.trim().toLowerCase();
}

const hit = (query: string, ...fields: unknown[]) =>
  fields.some((field) => field !== null && field !== undefined && String(field).toLowerCase().includes(query));

/** The three groups of the global search, each at most six entries in store order. */
export function searchGroups(
  text: string,
  sources: { products: SearchProduct[]; contacts: SearchContact[]; documents: SearchDocument[] },
) {
  const query = searchQuery(text);
  if (!query) return { products: [], contacts: [], documents: [] };
  const products = sources.products.filter((p) => hit(query, p.name, p.code)).slice(0, SEARCH_GROUP_LIMIT);
  const contacts = sources.contacts.filter((c) => hit(query, c.name)).slice(0, SEARCH_GROUP_LIMIT);
  const documents = sources.documents
    .filter((d) =>
      hit(
        query,
        d.invoice_number || String(d.id),
        d.contact_name,
        d.date ? toJalali(d.date) : '',
        d.description,
        invoiceKindLabel(d.invoice_kind),
        d.invoice_kind,
      ),
    )
    .slice(0, SEARCH_GROUP_LIMIT);
  return { products, contacts, documents };
}
