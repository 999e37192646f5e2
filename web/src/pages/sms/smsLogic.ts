// The rules of the SMS page: campaign progress and outcome, the recipients'
// filter and export name, the log's pages and the eligible contacts.
import type { SmsCampaign, SmsCampaignRecipient } from '../../services/sms';
import type { Contact } from '../../transport/commands.gen';
import { contactHasAnyTag, normalizeTags } from '../../widgets/contacts/contactTags';

export const LOG_PAGE_ROWS = 20;

/** How the screen writes a send's date and time. */
export const STAMP = 'jYYYY/jMM/jDD HH:mm';

export const CAMPAIGN_STATUSES: Record<string, { label: string; color: string }> = {
  pending: { label: 'در انتظار', color: 'default' },
  sending: { label: 'در حال ارسال', color: 'processing' },
  completed: { label: 'تکمیل شده', color: 'success' },
  failed: { label: 'ناموفق', color: 'error' },
  partial: { label: 'جزئی', color: 'warning' },
};
export const campaignStatus = (s: string) => CAMPAIGN_STATUSES[s] ?? CAMPAIGN_STATUSES.pending;

export const RECIPIENT_STATUSES: Record<string, { label: string; color: string }> = {
  pending: { label: 'در انتظار', color: 'default' },
  sent: { label: 'ارسال شده', color: 'success' },
  failed: { label: 'ناموفق', color: 'error' },
};
export const recipientStatus = (s: string) => RECIPIENT_STATUSES[s] ?? RECIPIENT_STATUSES.pending;

export function progressPercent(c: Pick<SmsCampaign, 'sent_count' | 'failed_count' | 'recipient_count'>): number {
  return Math.round(((c.sent_count + c.failed_count) * 100) / (c.recipient_count || 1));
}

export const progressLine = (c: Pick<SmsCampaign, 'sent_count' | 'failed_count' | 'recipient_count'>) =>
  `ارسال: ${c.sent_count} | ناموفق: ${c.failed_count} | کل: ${c.recipient_count}`;

export type RecipientFilter = 'all' | 'sent' | 'failed' | 'pending';

export function filterRecipients(
  rows: readonly SmsCampaignRecipient[],
  filter: RecipientFilter,
  search: string,
): SmsCampaignRecipient[] {
  const q = search.trim().toLowerCase();
  return rows.filter((r) => {
    const status = r.status in RECIPIENT_STATUSES ? r.status : 'pending';
    if (filter !== 'all' && status !== filter) return false;
    if (!q) return true;
    return (r.contact_name ?? '').toLowerCase().includes(q) || r.phone.includes(q);
  });
}

export function recipientCounts(rows: readonly SmsCampaignRecipient[]) {
  const of = (s: string) => rows.filter((r) => r.status === s).length;
  return { all: rows.length, sent: of('sent'), failed: of('failed'), pending: rows.length - of('sent') - of('failed') };
}

export function exportFileName(title: string | null | undefined, stamp: string): string {
  const cleaned = String(title || 'campaign')
    .replace(/[^\w\u0600-\u06FF\s-]/g, '')
    .trim()
    .replace(/\s+/g, '-')
    .slice(0, 40);
  return `sms-campaign-${cleaned || 'campaign'}-${stamp}.xlsx`;
}

export const logOffset = (page: number) => (Math.max(1, page) - 1) * LOG_PAGE_ROWS;

/** What the user is told once a campaign's sends are over, by its final status. */
export function campaignOutcome(
  campaign: Pick<SmsCampaign, 'status' | 'sent_count' | 'failed_count'> | undefined,
  firstError: string | null,
): { level: 'success' | 'warning' | 'error'; text: string } {
  if (campaign?.status === 'completed') return { level: 'success', text: 'کمپین با موفقیت ارسال شد' };
  if (campaign?.status === 'partial')
    return {
      level: 'warning',
      text: `کمپین با ارسال ناقص پایان یافت: ${campaign.sent_count} موفق، ${campaign.failed_count} ناموفق`,
    };
  return { level: 'error', text: `ارسال کمپین ناموفق بود: ${firstError ?? ''}`.trim() };
}

// Names written in braces are sent as they stand: nothing fills them per recipient.
const PLACEHOLDER = /\{(name|phone|debt)\}/;
export const holdsPlaceholders = (text: string) => PLACEHOLDER.test(text);

type Profiled = Contact & { profile?: { phone_fax?: string | null } | null };
export const contactPhoneOf = (c: Contact) => String(c.phone_fax ?? (c as Profiled).profile?.phone_fax ?? '').trim();

export function eligibleContacts(contacts: readonly Contact[], tags: readonly string[]): Contact[] {
  return contacts.filter((c) => contactPhoneOf(c) !== '' && contactHasAnyTag(c, tags));
}

export function contactLabel(c: Contact): string {
  const tags = normalizeTags(c.tags);
  return `${c.name} (${contactPhoneOf(c)})${tags.length ? ` — ${tags.join('، ')}` : ''}`;
}

export const GATEWAY_SITE_TEXTS = {
  notice: 'برای ارسال پیامک، در پنل سرویس پیامک حساب بسازید و کلید API خود را از آنجا دریافت کنید.',
  open: 'ورود به سایت سرویس پیامک',
  badAddress: 'نشانی سرویس پیامک نامعتبر است',
  openFailed: 'سایت سرویس پیامک باز نشد',
} as const;

/**
 * The web site of the gateway the messages go through, where its panel and
 * its sign-up are: the origin of its service address without a leading "api."
 * (the host name gateways give their web service). None for an address that
 * is not http or https, since the system would not open it.
 */
export function gatewaySite(address: string | null | undefined): string | null {
  let url: URL;
  try {
    url = new URL(String(address ?? '').trim());
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  const host = /^api\.[^.]+\.[^.]+/i.test(url.hostname) ? url.hostname.slice(4) : url.hostname;
  return `${url.protocol}//${host}${url.port ? `:${url.port}` : ''}/`;
}
