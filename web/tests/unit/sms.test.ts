import { describe, expect, it } from 'vitest';
import type { SmsCampaignRecipient } from '../../src/services/sms';
import {
  campaignOutcome,
  exportFileName,
  filterRecipients,
  gatewaySite,
  holdsPlaceholders,
  logOffset,
  progressLine,
  progressPercent,
  recipientCounts,
  resendContactIds,
} from '../../src/pages/sms/smsLogic';

describe('campaign progress and outcome', () => {
  it.each([
    [{ sent_count: 7, failed_count: 2, recipient_count: 10 }, 90],
    [{ sent_count: 0, failed_count: 0, recipient_count: 0 }, 0],
    [{ sent_count: 1, failed_count: 0, recipient_count: 3 }, 33],
  ])('%j is %i percent', (c, percent) => {
    expect(progressPercent(c)).toBe(percent);
  });

  it('spells the counts', () => {
    expect(progressLine({ sent_count: 7, failed_count: 2, recipient_count: 10 })).toBe('ارسال: 7 | ناموفق: 2 | کل: 10');
    expect(progressLine({ sent_count: 5, failed_count: 2, unknown_count: 3, recipient_count: 10 })).toBe(
      'ارسال: 5 | ناموفق: 2 | نامعلوم: 3 | کل: 10',
    );
  });

  it.each([
    [{ status: 'completed', sent_count: 3, failed_count: 0 }, null, 'success', 'کمپین با موفقیت ارسال شد'],
    [
      { status: 'partial', sent_count: 3, failed_count: 2 },
      null,
      'warning',
      'کمپین با ارسال ناقص پایان یافت: 3 موفق، 2 ناموفق',
    ],
    [
      { status: 'partial', sent_count: 50, failed_count: 20, unknown_count: 50 },
      null,
      'warning',
      'کمپین با ارسال ناقص پایان یافت: 50 موفق، 20 ناموفق، 50 نامعلوم',
    ],
    [
      { status: 'failed', sent_count: 0, failed_count: 5 },
      'خطا در ارسال (500)',
      'error',
      'ارسال کمپین ناموفق بود: خطا در ارسال (500)',
    ],
  ] as const)('a %j campaign is told as %s', (campaign, firstError, level, text) => {
    expect(campaignOutcome(campaign, firstError)).toEqual({ level, text });
  });

  it('never reports an unknown final status as sent', () => {
    expect(campaignOutcome(undefined, null).level).toBe('error');
  });

  it('notices the names in braces that nothing fills', () => {
    expect(holdsPlaceholders('سلام {name} عزیز')).toBe(true);
    expect(holdsPlaceholders('بدهی شما {debt}')).toBe(true);
    expect(holdsPlaceholders('سلام {نام}')).toBe(false);
    expect(holdsPlaceholders('سلام')).toBe(false);
  });
});

describe('recipients and the log', () => {
  const rows: SmsCampaignRecipient[] = [
    { id: 1, contact_name: 'Ali Rezaei', phone: '989121', status: 'sent' },
    { id: 2, contact_name: 'مریم', phone: '989122', status: 'failed', error_message: 'x' },
    { id: 3, contact_name: null, phone: '989123', status: 'queued' },
  ];
  it('filters by status and searches names ignoring case and phones', () => {
    expect(filterRecipients(rows, 'all', '').map((r) => r.id)).toEqual([1, 2, 3]);
    expect(filterRecipients(rows, 'failed', '').map((r) => r.id)).toEqual([2]);
    expect(filterRecipients(rows, 'pending', '').map((r) => r.id)).toEqual([3]);
    expect(filterRecipients(rows, 'all', ' ALI ').map((r) => r.id)).toEqual([1]);
    expect(filterRecipients(rows, 'all', '9123').map((r) => r.id)).toEqual([3]);
    expect(recipientCounts(rows)).toEqual({ all: 3, sent: 1, failed: 1, unknown: 0, pending: 1 });
  });

  it.each([
    ['فروش / ویژه!', 'sms-campaign-فروش-ویژه-2024-05-10.xlsx'],
    ['!!!', 'sms-campaign-campaign-2024-05-10.xlsx'],
    ['', 'sms-campaign-campaign-2024-05-10.xlsx'],
    ['a'.repeat(50), `sms-campaign-${'a'.repeat(40)}-2024-05-10.xlsx`],
  ])('the export of %s is named %s', (title, name) => {
    expect(exportFileName(title, '2024-05-10')).toBe(name);
  });

  it('asks the natives for 20 rows a page', () => {
    expect([logOffset(1), logOffset(3), logOffset(0)]).toEqual([0, 40, 0]);
  });
});

describe("the gateway's web site", () => {
  it.each([
    ['https://api.payamresan.orvandimax.ir', 'https://payamresan.orvandimax.ir/'],
    ['https://api.sms.ir/v1/', 'https://sms.ir/'],
    ['  HTTPS://API.Example.com/path?q=1  ', 'https://example.com/'],
    // an address with nothing in front of "api." is the site itself
    ['https://api.ir', 'https://api.ir/'],
    ['https://panel.gateway.ir:8443/x', 'https://panel.gateway.ir:8443/'],
    ['http://127.0.0.1:4100', 'http://127.0.0.1:4100/'],
  ])('of %s is %s', (address, site) => {
    expect(gatewaySite(address)).toBe(site);
  });

  it.each([null, '', 'not an address', 'file:///etc/passwd', 'javascript:alert(1)', 'ftp://api.x.ir'])(
    'is none for %j',
    (address) => {
      expect(gatewaySite(address)).toBeNull();
    },
  );
});

describe("resending a campaign's failures", () => {
  const rows: SmsCampaignRecipient[] = [
    { id: 1, contact_id: 11, phone: '1', status: 'sent' },
    { id: 2, contact_id: 12, phone: '2', status: 'failed' },
    { id: 3, contact_id: 13, phone: '3', status: 'unknown' },
    { id: 4, contact_id: 14, phone: '4', status: 'pending' },
    { id: 5, contact_id: 12, phone: '2', status: 'failed' },
    { id: 6, contact_id: null, phone: '6', status: 'failed' },
  ];
  it('leaves out the recipients the gateway may have taken unless asked', () => {
    expect(resendContactIds(rows, false)).toEqual([12, 14]);
    expect(resendContactIds(rows, true)).toEqual([12, 13, 14]);
    expect(recipientCounts(rows)).toEqual({ all: 6, sent: 1, failed: 3, unknown: 1, pending: 1 });
    expect(filterRecipients(rows, 'unknown', '').map((r) => r.id)).toEqual([3]);
  });
});
