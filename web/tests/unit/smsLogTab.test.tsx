import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import type { ComponentType } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SmsCampaignPage, smsTabOf } from '../../src/pages/sms/SmsCampaignPage';
import { SmsLogTab } from '../../src/pages/sms/SmsLogTab';
import { ROUTES } from '../../src/routes';
import type { SmsCampaign, SmsLogEntry } from '../../src/services/sms';
import { useSmsStore } from '../../src/stores/smsStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

// How often the search box and the count cards are drawn, through the kit's own components.
const renders = vi.hoisted(() => ({ input: 0, card: 0 }));
async function counted<M extends { default: object }>(module: M, key: keyof typeof renders): Promise<M> {
  const { createElement, forwardRef } = await import('react');
  const Original = module.default as ComponentType<object>;
  const Counted = forwardRef<unknown, object>((props, ref) => {
    renders[key] += 1;
    return createElement(Original, { ...props, ref } as object);
  });
  // the kit's parts hung on the component (Input.Search, Card.Meta), not its own render
  const parts = Object.entries(module.default).filter(([k]) => k !== '$$typeof' && k !== 'render');
  return { ...module, default: Object.assign(Counted, Object.fromEntries(parts)) };
}
vi.mock('antd/es/input', async (original) => counted(await original<typeof import('antd/es/input')>(), 'input'));
vi.mock('antd/es/card', async (original) => counted(await original<typeof import('antd/es/card')>(), 'card'));

const entry = (id: number): SmsLogEntry => ({
  id,
  contact_name: id === 2 ? null : `مخاطب ${id}`,
  phone: `0912000${String(id).padStart(4, '0')}`,
  message: `پیام آزمایشی شماره ${id} برای یادآوری سررسید`,
  direction: 'out',
  status: id % 3 === 0 ? 'failed' : 'sent',
  campaign_title: id === 1 ? 'کمپین بهار' : null,
  sent_at: '2024-03-20 08:30:00',
});
const PAGE = Array.from({ length: 20 }, (_, i) => entry(i + 1));

const rowsShown = () => [...document.querySelectorAll<HTMLElement>('.sms-log tr.ant-table-row')];
const pager = () => document.querySelector('.sms-log .ant-pagination');
const activeTab = () => document.querySelector('#sms-tabs [role="tab"][aria-selected="true"]')?.textContent;

afterEach(() => {
  cleanup();
  removeFakeHost();
  signOutForTests();
  useSmsStore.setState({ smsLog: [], smsLogTotal: 0, smsLogQuery: { page: 1, search: '' }, loading: false });
});

describe("the SMS screen's log", () => {
  it.each([
    ['/sms-campaigns', 'campaigns'],
    ['/sms-campaigns/log', 'sms_log'],
    ['/sms-campaigns/log/', 'sms_log'],
    ['/sms-campaigns/logs', 'campaigns'],
  ])('the address %s opens the screen on the tab %s', (path, tab) => {
    expect(smsTabOf(path)).toBe(tab);
  });

  it('routes both of its addresses to the screen under the same guard', () => {
    const rows = ROUTES.filter((r) => r.screen === 'SmsCampaignPage');
    expect(rows.map((r) => smsTabOf(r.path)).sort()).toEqual(['campaigns', 'sms_log']);
    expect(new Set(rows.map((r) => JSON.stringify(r.guard))).size).toBe(1);
  });

  it('draws the rows in view of the first page read first, the rest with the pager a frame later, and a next page whole', async () => {
    let first: { rows: number; pager: boolean } | null = null;
    const seen = new MutationObserver(() => {
      if (first === null && rowsShown().length > 0) first = { rows: rowsShown().length, pager: pager() !== null };
    });
    seen.observe(document.body, { childList: true, subtree: true });
    render(
      <ConfigProvider direction="rtl">
        <AntApp>
          <SmsLogTab />
        </AntApp>
      </ConfigProvider>,
    );
    expect(screen.getByText('سابقه‌ای وجود ندارد')).toBeTruthy();
    act(() => useSmsStore.setState({ smsLog: PAGE, smsLogTotal: 100_000 }));
    await waitFor(() => expect(rowsShown()).toHaveLength(20));
    seen.disconnect();
    expect(first).toEqual({ rows: 12, pager: false });
    expect(pager()?.textContent).toContain('مجموع 100000 رکورد');

    // each row as the kit's cells drew it: the contact or a dash, the whole
    // message on hover, the status tag of its colour, the campaign or "direct"
    const cells = (row: HTMLElement) => [...row.querySelectorAll('td')];
    const [one, two, three] = rowsShown();
    expect(cells(one).map((td) => td.textContent)).toEqual([
      'مخاطب 1',
      '09120000001',
      'پیام آزمایشی شماره 1 برای یادآوری سررسید',
      'ارسال شده',
      'کمپین بهار',
      cells(one)[5].textContent,
    ]);
    expect(cells(one)[5].textContent).toMatch(/^[۰-۹/: ]+$/);
    expect(cells(two)[0].textContent).toBe('—');
    expect(cells(two)[4].textContent).toBe('مستقیم');
    expect(cells(one)[2].classList.contains('ant-table-cell-ellipsis')).toBe(true);
    expect(cells(one)[2].querySelector('[title]')?.getAttribute('title')).toBe(PAGE[0].message);
    const tag = (row: HTMLElement) => cells(row)[3].querySelector('.ant-tag')!;
    expect(tag(one).classList.contains('ant-tag-success')).toBe(true);
    expect(tag(three).textContent).toBe('ناموفق');
    expect(tag(three).classList.contains('ant-tag-error')).toBe(true);

    // the next page over rows already drawn is drawn whole at once, under its pager
    let least: { rows: number; pager: boolean } | null = null;
    const watch = new MutationObserver(() => {
      const now = { rows: rowsShown().length, pager: pager() !== null };
      if (!least || now.rows < least.rows || !now.pager) least = now;
    });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
    const next = PAGE.map((e) => ({ ...e, id: e.id + 20, message: `صفحه دوم ${e.id}` }));
    act(() => useSmsStore.setState({ smsLog: next, smsLogQuery: { page: 2, search: '' } }));
    await waitFor(() => expect(rowsShown()[0].textContent).toContain('صفحه دوم 1'));
    await new Promise((r) => setTimeout(r, 50));
    watch.disconnect();
    expect(least).toEqual({ rows: 20, pager: true });
    expect(rowsShown()).toHaveLength(20);
  });

  // the whole screen, opened at the log's address
  const openOnTheLog = () =>
    render(
      <ConfigProvider direction="rtl">
        <AntApp>
          <MemoryRouter initialEntries={['/sms-campaigns/log']}>
            <SmsCampaignPage />
          </MemoryRouter>
        </AntApp>
      </ConfigProvider>,
    );

  it('opens on the log at its address, reading the log and leaving the campaigns tab undrawn', async () => {
    signInForTests();
    const asked: [string, Record<string, unknown>][] = [];
    installFakeHost((cmd, args) => {
      asked.push([cmd, args]);
      if (cmd === 'get_sms_log') return PAGE;
      if (cmd === 'get_sms_log_count') return 100_000;
      if (cmd.startsWith('get_')) return [];
      return null;
    });
    openOnTheLog();
    expect(activeTab()).toBe('سابقه پیامک');
    await waitFor(() => expect(rowsShown()).toHaveLength(20), { timeout: 10_000 });
    expect(asked.find(([c]) => c === 'get_sms_log')?.[1]).toMatchObject({ limit: 20, offset: 0 });
    expect(document.querySelector('.sms-campaigns')).toBeNull();

    // the other tabs are chosen as ever, and the log stays as it was
    fireEvent.click(screen.getByRole('tab', { name: 'کمپین‌ها' }));
    expect(activeTab()).toBe('کمپین‌ها');
    fireEvent.click(screen.getByRole('tab', { name: 'سابقه پیامک' }));
    expect(rowsShown()).toHaveLength(20);
  });

  it('redraws the numbers of a newly read page and list, leaving the search box and the count cards as they were', async () => {
    signInForTests();
    const campaign = (id: number, status: string) =>
      ({
        id,
        title: `کمپین ${id}`,
        status,
        recipient_count: 2,
        sent_count: 2,
        failed_count: 0,
        unknown_count: 0,
        created_at: '2024-01-01 10:00:00',
      }) as SmsCampaign;
    installFakeHost((cmd) => {
      if (cmd === 'get_sms_log') return PAGE;
      if (cmd === 'get_sms_log_count') return 100_000;
      if (cmd === 'get_sms_campaigns')
        return [campaign(1, 'completed'), campaign(2, 'completed'), campaign(3, 'failed')];
      if (cmd === 'get_sms_templates') return [{ id: 1, name: 'یادآوری', text: 'متن' }];
      if (cmd.startsWith('get_')) return [];
      return null;
    });
    openOnTheLog();
    const counts = () =>
      [...document.querySelectorAll('.sms-page > div:first-child .ant-card')].map((c) => c.textContent);
    await waitFor(() => expect(counts()).toEqual(['کمپین‌ها: 3', 'تکمیل‌شده: 2', 'قالب‌ها: 1']), { timeout: 10_000 });
    await waitFor(() => expect(rowsShown()).toHaveLength(20), { timeout: 10_000 });
    expect(screen.getByText('سابقه پیامک‌ها (100000 رکورد)')).toBeTruthy();
    const search = screen.getByPlaceholderText('جستجو در شماره یا پیام...');
    const before = { ...renders };

    act(() =>
      useSmsStore.setState({
        smsLog: PAGE.map((e) => ({ ...e, id: e.id + 20, message: `تازه ${e.id}` })),
        smsLogTotal: 100_001,
        campaigns: [campaign(4, 'completed'), ...useSmsStore.getState().campaigns],
      }),
    );
    await waitFor(() => expect(rowsShown()[0].textContent).toContain('تازه 1'));
    expect(screen.getByText('سابقه پیامک‌ها (100001 رکورد)')).toBeTruthy();
    expect(counts()).toEqual(['کمپین‌ها: 4', 'تکمیل‌شده: 3', 'قالب‌ها: 1']);
    expect(screen.getByPlaceholderText('جستجو در شماره یا پیام...')).toBe(search);
    expect(renders).toEqual(before);

    // the search box still searches, and shows what is typed
    fireEvent.change(search, { target: { value: '0912' } });
    expect((search as HTMLInputElement).value).toBe('0912');
    expect(useSmsStore.getState().smsLogQuery).toEqual({ page: 1, search: '0912' });
  });
});
