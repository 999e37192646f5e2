// Tag lists of contacts: typed by hand, read from a workbook cell, or stored
// as a JSON array by older versions. Every list that leaves here is trimmed
// and free of duplicates, the first occurrence winning.
import type { Contact, Tag } from '../../services/contacts';

const persianCollator = new Intl.Collator('fa');

function unique(pieces: Iterable<string>): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const p of pieces) {
    const t = p.trim();
    if (!t || seen.has(t)) continue;
    seen.add(t);
    out.push(t);
  }
  return out;
}

/** Splits at newlines, commas, semicolons (Latin and Persian) and vertical bars. */
export function parseTagText(text: string | null | undefined): string[] {
  if (!text) return [];
  return unique(String(text).split(/[\n\r,،;؛|]+/));
}

export function normalizeTags(value: unknown): string[] {
  if (value === null || value === undefined) return [];
  if (typeof value === 'string') {
    const t = value.trim();
    if (!t) return [];
    if (t.startsWith('[')) {
      try {
        const parsed: unknown = JSON.parse(t);
        if (Array.isArray(parsed)) return normalizeTags(parsed);
      } catch {
        // not JSON after all: split it as plain text
      }
    }
    return parseTagText(t);
  }
  if (Array.isArray(value)) {
    return unique(value.filter((v) => v !== null && v !== undefined).map((v) => String(v)));
  }
  return [];
}

export function mergeTags(...lists: unknown[]): string[] {
  return normalizeTags(lists.flatMap((l) => normalizeTags(l)));
}

export function collectTagNames(
  contacts: readonly Pick<Contact, 'tags'>[],
  tags: readonly Pick<Tag, 'name'>[],
): string[] {
  const names = unique([...tags.map((t) => t.name), ...contacts.flatMap((c) => normalizeTags(c.tags))]);
  return names.sort(persianCollator.compare);
}

export function contactHasAnyTag(contact: Pick<Contact, 'tags'>, chosen: readonly string[]): boolean {
  if (chosen.length === 0) return true;
  const own = normalizeTags(contact.tags);
  return chosen.some((name) => own.includes(name));
}

const digitValue = (ch: string): string | null => {
  const code = ch.charCodeAt(0);
  if (code >= 0x30 && code <= 0x39) return ch;
  if (code >= 0x06f0 && code <= 0x06f9) return String(code - 0x06f0);
  if (code >= 0x0660 && code <= 0x0669) return String(code - 0x0660);
  return null;
};

/**
 * Two contacts are the same person when their phones share eight or more
 * digits exactly; without such a phone, when their names match ignoring case
 * and spacing.
 */
export function contactDedupeKey(contact: { phone_fax?: string | null; name?: string | null }): string {
  const digits = [...String(contact.phone_fax ?? '')]
    .map(digitValue)
    .filter((d) => d !== null)
    .join('');
  if (digits.length >= 8) return `phone:${digits}`;
  return `name:${String(contact.name ?? '')
    .trim()
    .toLowerCase()
    .replace(/\s+/g, ' ')}`;
}
