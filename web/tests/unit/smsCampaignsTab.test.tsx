import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { Profiler, type ProfilerOnRenderCallback } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CampaignsTab } from '../../src/pages/sms/CampaignsTab';
import type { SmsCampaign } from '../../src/services/sms';
import { useSmsStore } from '../../src/stores/smsStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

const EMPTY = 'کمپینی ثبت نشده';
const tick = () => act(() => new Promise((r) => setTimeout(r, 30)));

const campaign = (id: number): SmsCampaign =>
  ({
    id,
    title: `کمپین ${id}`,
    message_text: 'متن',
    status: 'completed',
    recipient_count: 2,
    sent_count: 2,
    failed_count: 0,
    created_at: '2024-01-01 10:00:00',
  }) as SmsCampaign;

/** A host whose templates answer at once and whose campaigns wait for `answer`. */
function slowCampaignsHost() {
  let answer!: (reply: SmsCampaign[] | Error) => void;
  const held = new Promise<SmsCampaign[] | Error>((resolve) => (answer = resolve));
  installFakeHost(async (cmd) => {
    if (cmd === 'get_sms_campaigns') {
      const reply = await held;
      if (reply instanceof Error) throw reply;
      return reply;
    }
    if (cmd === 'get_sms_templates') return [];
    return null;
  });
  return { answer: (reply: SmsCampaign[] | Error) => act(async () => answer(reply)) };
}

/** Opens the tab; `onRender` hears each commit in which the tab was drawn. */
function showTab(onRender: ProfilerOnRenderCallback = () => undefined) {
  render(
    <ConfigProvider direction="rtl">
      <AntApp>
        <Profiler id="campaigns" onRender={onRender}>
          <CampaignsTab onNewCampaign={() => undefined} />
        </Profiler>
      </AntApp>
    </ConfigProvider>,
  );
}

afterEach(() => {
  cleanup();
  removeFakeHost();
  signOutForTests();
  useSmsStore.setState({ campaigns: [], campaignsRead: false, templates: [], loading: false, error: null });
});

describe("the SMS screen's campaigns tab", () => {
  it.each([
    { case: 'an empty list', reply: [] as SmsCampaign[], rows: 0, empty: true },
    { case: 'campaigns', reply: [campaign(1), campaign(2)], rows: 2, empty: false },
    { case: 'a failed read', reply: new Error('خطای آزمایشی'), rows: 0, empty: true },
  ])(
    'says there are no campaigns only once the campaigns themselves are answered: $case',
    async ({ reply, rows, empty }) => {
      signInForTests();
      const host = slowCampaignsHost();
      showTab();
      const store = useSmsStore.getState();
      const campaigns = store.fetchCampaigns().catch(() => undefined);
      // another read of the same store is answered first and ends its busy flag
      await act(() => store.fetchTemplates());
      await tick();
      expect(useSmsStore.getState().loading).toBe(false);
      expect(screen.queryByText(EMPTY)).toBeNull();

      await host.answer(reply);
      await act(() => campaigns);
      await tick();
      expect(screen.queryByText(EMPTY) !== null).toBe(empty);
      expect(document.querySelectorAll('.sms-campaigns tr.ant-table-row').length).toBe(rows);
    },
  );

  // Drawn again for each, the tab and its table held up the slices of the
  // list arriving meanwhile.
  it('is not drawn again while its list is on the way as the other reads of its store start and end', async () => {
    signInForTests();
    const host = slowCampaignsHost();
    const drawn = vi.fn();
    showTab(drawn);
    const store = useSmsStore.getState();
    const campaigns = store.fetchCampaigns().catch(() => undefined);
    await tick();
    const before = drawn.mock.calls.length;
    await act(() => store.fetchTemplates());
    await act(() => store.fetchTemplates());
    await tick();
    expect(useSmsStore.getState().loading).toBe(false);
    expect(drawn).toHaveBeenCalledTimes(before);

    await host.answer([campaign(1)]);
    await act(() => campaigns);
    await tick();
    expect(drawn.mock.calls.length).toBeGreaterThan(before);
    expect(document.querySelectorAll('.sms-campaigns tr.ant-table-row')).toHaveLength(1);
  });

  // The kit's table and spinner set their state to what it was when first
  // drawn; left queued, those changes drew the tab's table a second time, for
  // nothing, between the list's arrival and its paint.
  it('draws the head of the list that arrives once until it is painted', async () => {
    signInForTests();
    const host = slowCampaignsHost();
    const commits: string[] = [];
    showTab((_, phase) => commits.push(phase));
    const campaigns = useSmsStore.getState().fetchCampaigns();
    await tick();
    commits.length = 0;

    await host.answer(Array.from({ length: 30 }, (_, i) => campaign(i + 1)));
    await act(() => campaigns);
    expect(document.querySelectorAll('.sms-campaigns tr.ant-table-row')).toHaveLength(12);
    expect(commits).toEqual(['update']);
  });
});

describe("the SMS screen's campaign rows", () => {
  it('of a newly read list draw those in view first, and the rest of the page with its pager after', async () => {
    signInForTests();
    const list = Array.from({ length: 45 }, (_, i) => campaign(i + 1));
    installFakeHost(async (cmd) => (cmd === 'get_sms_campaigns' ? list : null));
    showTab();
    // what the document holds when the rows first come
    const table = () => document.querySelector('.sms-campaigns')!;
    const drawn = () => ({
      rows: table().querySelectorAll('tr.ant-table-row').length,
      pager: table().closest('.ant-table-wrapper')!.querySelector('.ant-pagination') !== null,
    });
    let first: ReturnType<typeof drawn> | null = null;
    const seen = new MutationObserver(() => {
      if (first === null && table()?.querySelector('tr.ant-table-row')) first = drawn();
    });
    seen.observe(document.body, { childList: true, subtree: true });
    await act(() => useSmsStore.getState().fetchCampaigns());
    // the rest follows a frame later
    await waitFor(() => expect(drawn()).toEqual({ rows: 20, pager: true }));
    seen.disconnect();
    expect(first).toEqual({ rows: 12, pager: false });

    // the pager's size choice, drawn with it, still sets how many rows a page shows
    const sizes = table().closest('.ant-table-wrapper')!.querySelector('.ant-pagination-options .ant-select')!;
    await act(async () => {
      fireEvent.mouseDown(sizes.querySelector('.ant-select-content, .ant-select-selector') ?? sizes);
    });
    await tick();
    await act(async () => {
      fireEvent.click(screen.getByTitle('50 / page'));
    });
    await waitFor(() => expect(drawn()).toEqual({ rows: 45, pager: true }));
  });

  it('show the campaigns of the page chosen, each row opening its own campaign', async () => {
    signInForTests();
    const statuses = ['completed', 'failed', 'sending', 'pending'];
    const list = Array.from({ length: 25 }, (_, i) => ({
      ...campaign(i + 1),
      status: statuses[i % 4],
      sent_count: i % 3,
    }));
    const asked: unknown[] = [];
    installFakeHost(async (cmd, args) => {
      if (cmd === 'get_sms_campaigns') return list;
      if (cmd === 'get_sms_campaign_recipients') {
        asked.push(args.campaignId);
        return [];
      }
      return null;
    });
    showTab();
    await act(() => useSmsStore.getState().fetchCampaigns());
    await tick();
    const rows = () => [...document.querySelectorAll<HTMLElement>('.sms-campaigns tr.ant-table-row')];
    expect(rows()).toHaveLength(20);

    await act(async () => {
      fireEvent.click(document.querySelector('.sms-campaigns .ant-pagination-item-2 a')!);
    });
    await tick();
    // the rows drawn for page one now show page two's campaigns, their tags and bars with them
    expect(rows().map((r) => r.querySelector('strong')?.textContent)).toEqual(list.slice(20).map((c) => c.title));
    const tagOf = (r: Element) => r.querySelector('.ant-tag')!.classList;
    expect(tagOf(rows()[0]).contains('ant-tag-success')).toBe(true); // the 21st: completed
    expect(tagOf(rows()[1]).contains('ant-tag-error')).toBe(true); // the 22nd: failed
    expect(rows()[1].querySelector('.ant-progress')!.classList.contains('ant-progress-status-exception')).toBe(true);

    await act(async () => {
      fireEvent.click(within(rows()[2]).getByRole('button', { name: 'مشاهده گیرندگان' }));
    });
    await tick();
    expect(asked).toEqual([23]);
  });
});
