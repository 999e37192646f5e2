import { DOCS_BASE_URL, DOCS_CATEGORY_URL } from '../formatting/constants';

export const HELP_SLUGS = {
  products: 'orvandimax-products',
  invoices: 'orvandimax-invoices',
  contacts: 'orvandimax-contacts',
  cashflow: 'orvandimax-cashflow',
  cheques: 'orvandimax-cheques',
  receivables: 'orvandimax-receivables',
  settings: 'orvandimax-settings',
  usersRoles: 'orvandimax-users-roles',
  crm: 'orvandimax-crm',
} as const;

export function helpUrl(slug?: string | null): string {
  const clean = (slug ?? '').replace(/^\/+|\/+$/g, '');
  return clean ? `${DOCS_BASE_URL}/${clean}/` : DOCS_CATEGORY_URL;
}
