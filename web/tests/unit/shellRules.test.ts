import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { searchGroups } from '../../src/shell/globalSearch';
import { MENU_ROWS, passesGuard, ROUTES, selectedMenuKey, visibleMenu } from '../../src/routes';
import { linkifyRuns, useNotificationStore } from '../../src/stores/notificationStore';
import {
  defaultZoomFactor,
  densityFor,
  performZoomKey,
  readZoomOverride,
  zoomFactorInForce,
  zoomKeyAction,
} from '../../src/services/zoom';
import { errorText } from '../../src/formatting/errorText';
import { latestOnly, STALE } from '../../src/transport/latestOnly';
import { installFakeHost, removeFakeHost } from './fakeHost';

const everyScreen = () => true;
const labels = (rows: { label: string }[]) => rows.map((r) => r.label);

describe('side menu', () => {
  it('a user whose only permission is reports.view sees the open rows and profit and loss', () => {
    const rows = visibleMenu({ isAdmin: false, can: (k) => k === 'reports.view' }, everyScreen);
    expect(labels(rows)).toEqual(['داشبورد', 'تقویم مالی', 'سود و زیان']);
  });

  it('the administrator sees every row whatever the permission list holds', () => {
    expect(visibleMenu({ isAdmin: true, can: () => false }, everyScreen)).toEqual(MENU_ROWS);
  });

  it('one permission of a row is enough, and the users row needs the administrator', () => {
    const rows = labels(
      visibleMenu({ isAdmin: false, can: (k) => ['invoices.view', 'settings.view'].includes(k) }, everyScreen),
    );
    expect(rows).toEqual(['داشبورد', 'فاکتورها', 'اشخاص', 'تقویم مالی', 'طلب و بدهی', 'تنظیمات']);
    expect(rows).not.toContain('کاربران و نقش‌ها');
  });

  it('rows of screens that are not built are not shown', () => {
    const rows = visibleMenu({ isAdmin: true, can: () => true }, (screen) => screen === 'FinancialCalendarPage');
    expect(labels(rows)).toEqual(['تقویم مالی']);
  });

  it('the menu is the labelled rows of the route table, in order, each path once', () => {
    expect(MENU_ROWS.map((r) => [r.path, r.label])).toEqual([
      ['/dashboard', 'داشبورد'],
      ['/documents', 'فاکتورها'],
      ['/products', 'کالا و خدمات'],
      ['/contacts', 'اشخاص'],
      ['/cashflow', 'هزینه و درآمد'],
      ['/accounts', 'حساب‌های بانکی'],
      ['/installments', 'اقساط معوق'],
      ['/cheques', 'چک‌ها'],
      ['/calendar', 'تقویم مالی'],
      ['/receivables', 'طلب و بدهی'],
      ['/reports/profit-loss', 'سود و زیان'],
      ['/crm', 'CRM'],
      ['/sms-campaigns', 'کمپین پیامک'],
      ['/settings', 'تنظیمات'],
      ['/users-roles', 'کاربران و نقش‌ها'],
    ]);
    expect(new Set(ROUTES.map((r) => r.path)).size).toBe(ROUTES.length);
  });

  it('a route below a menu entry keeps its own guard', () => {
    const only = (key: string) => ({ isAdmin: false, can: (k: string) => k === key });
    const guardOf = (path: string) => ROUTES.find((r) => r.path === path)!.guard;
    expect(passesGuard(guardOf('/documents'), only('invoices.view'))).toBe(true);
    expect(passesGuard(guardOf('/documents/new'), only('invoices.view'))).toBe(false);
    expect(passesGuard(guardOf('/documents/new'), only('invoices.create'))).toBe(true);
    expect(passesGuard(guardOf('/users-roles'), { isAdmin: false, can: () => true })).toBe(false);
  });

  it.each([
    ['/settings', '/settings'],
    ['/cheques/print/7', '/cheques'],
    ['/documents/edit/5', '/documents'],
    ['/reports/profit-loss', '/reports/profit-loss'],
    ['/contacts/3/ledger', '/contacts'],
    ['/elsewhere', '/elsewhere'],
  ])('%s selects %s', (path, key) => {
    expect(selectedMenuKey(path)).toBe(key);
  });
});

describe('zoom and density', () => {
  const zooms: number[] = [];
  beforeEach(() => {
    localStorage.clear();
    zooms.length = 0;
    installFakeHost(() => null, { zoom: (m) => void zooms.push(Number(m.factor)) });
  });
  afterEach(() => {
    removeFakeHost();
    vi.restoreAllMocks();
  });

  const key = (k: string, extra: Partial<KeyboardEvent> = {}) =>
    zoomKeyAction({ ctrlKey: true, metaKey: false, altKey: false, key: k, code: '', ...extra });

  it('Ctrl and "=" four times from 1.3 ends at 1.5; Ctrl and "0" returns to the default', async () => {
    localStorage.setItem('uiZoomOverride', '1.3');
    for (let i = 0; i < 4; i += 1) performZoomKey(key('=')!);
    expect(readZoomOverride()).toBe(1.5);
    vi.spyOn(window.screen, 'width', 'get').mockReturnValue(1366);
    expect(performZoomKey(key('0')!)).toBe(0.85);
    expect(localStorage.getItem('uiZoomOverride')).toBeNull();
    await new Promise((r) => setTimeout(r, 0));
    expect(zooms).toEqual([1.4, 1.5, 1.5, 1.5, 0.85]);
  });

  it('steps down to 0.5 at the least and rounds to one decimal', () => {
    localStorage.setItem('uiZoomOverride', '0.64');
    expect(performZoomKey(key('-')!)).toBe(0.5);
    expect(performZoomKey(key('_')!)).toBe(0.5);
  });

  it.each([
    [{ key: '+' }, 0.1],
    [{ key: '=', code: 'Equal' }, 0.1],
    [{ key: 'Add', code: 'NumpadAdd' }, 0.1],
    [{ key: '-' }, -0.1],
    [{ key: 'Subtract', code: 'NumpadSubtract' }, -0.1],
  ])('%j steps by %d', (event, delta) => {
    expect(key(event.key, event)).toEqual({ kind: 'step', delta });
  });

  it('needs Ctrl or the command key, and not Alt', () => {
    expect(zoomKeyAction({ ctrlKey: false, metaKey: false, altKey: false, key: '=', code: '' })).toBeNull();
    expect(zoomKeyAction({ ctrlKey: false, metaKey: true, altKey: false, key: '=', code: '' })).not.toBeNull();
    expect(zoomKeyAction({ ctrlKey: true, metaKey: false, altKey: true, key: '=', code: '' })).toBeNull();
    expect(key('0', { code: 'Numpad0' })).toEqual({ kind: 'reset' });
    expect(key('a')).toBeNull();
  });

  it('an override that is no number above 0 counts as absent', () => {
    for (const bad of ['abc', '0', '-1', '']) {
      localStorage.setItem('uiZoomOverride', bad);
      expect(readZoomOverride()).toBeNull();
    }
    vi.spyOn(window.screen, 'width', 'get').mockReturnValue(1920);
    expect(zoomFactorInForce()).toBe(1);
    expect(defaultZoomFactor(1399)).toBe(0.85);
    expect(defaultZoomFactor(1400)).toBe(1);
  });

  it.each([
    [1366, 'compact'],
    [1399, 'compact'],
    [1400, 'mid'],
    [1499, 'mid'],
    [1500, 'normal'],
  ])('a %i px screen is %s', (width, density) => {
    expect(densityFor(width)).toBe(density);
  });
});

describe('notifications', () => {
  afterEach(() => removeFakeHost());

  it('drops a list reply that arrives after a newer request', async () => {
    const pending: ((v: unknown) => void)[] = [];
    installFakeHost((cmd) => {
      if (cmd === 'get_notifications') return new Promise((resolve) => pending.push(resolve));
      if (cmd === 'get_unread_notification_count') return 3;
      return null;
    });
    const store = useNotificationStore.getState();
    const older = store.fetchNotifications();
    const newer = store.fetchNotifications();
    await vi.waitFor(() => expect(pending).toHaveLength(2));
    pending[1]([{ id: 2, title: 'new', is_read: false }]);
    await newer;
    pending[0]([{ id: 1, title: 'old', is_read: false }]);
    await older;
    expect(useNotificationStore.getState().notifications.map((n) => n.title)).toEqual(['new']);
    expect(useNotificationStore.getState().unreadCount).toBe(3);
  });

  it('marking one read refreshes the count; a failure leaves the list', async () => {
    let unread = 3;
    installFakeHost((cmd) => {
      if (cmd === 'mark_notification_read') unread -= 1;
      if (cmd === 'get_unread_notification_count') return unread;
      if (cmd === 'delete_notification') throw new Error('Command delete_notification not found');
      return null;
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    useNotificationStore.setState({
      notifications: [1, 2, 3].map((id) => ({ id, title: `n${id}`, is_read: false })),
      unreadCount: 3,
    });
    await useNotificationStore.getState().markAsRead(2);
    expect(useNotificationStore.getState().unreadCount).toBe(2);
    expect(useNotificationStore.getState().notifications.find((n) => n.id === 2)?.is_read).toBe(true);
    await useNotificationStore.getState().deleteNotification(1);
    expect(useNotificationStore.getState().notifications).toHaveLength(3);
  });

  it('links only the web address, up to the next white space', () => {
    expect(linkifyRuns('نسخه جدید: https://example.com/a?b=1 را ببینید')).toEqual([
      { text: 'نسخه جدید: ' },
      { text: 'https://example.com/a?b=1', url: 'https://example.com/a?b=1' },
      { text: ' را ببینید' },
    ]);
    expect(linkifyRuns('javascript:alert(1) ftp://x')).toEqual([{ text: 'javascript:alert(1) ftp://x' }]);
  });
});

describe('latest reply wins', () => {
  // Two calls of one request; the second is started before the first answers.
  function twoCalls() {
    const answers: { resolve: (v: string) => void; reject: (e: Error) => void }[] = [];
    const request = latestOnly(() => new Promise<string>((resolve, reject) => answers.push({ resolve, reject })));
    return { older: request(), newer: request(), answers };
  }

  it.each([
    [
      'the older answers last',
      (a: ReturnType<typeof twoCalls>['answers']) => {
        a[1].resolve('new');
        a[0].resolve('old');
      },
    ],
    [
      'the older answers first',
      (a: ReturnType<typeof twoCalls>['answers']) => {
        a[0].resolve('old');
        a[1].resolve('new');
      },
    ],
    [
      'the older fails',
      (a: ReturnType<typeof twoCalls>['answers']) => {
        a[0].reject(new Error('late'));
        a[1].resolve('new');
      },
    ],
  ])('%s: only the newer reply arrives', async (_name, settle) => {
    const { older, newer, answers } = twoCalls();
    settle(answers);
    await expect(older).resolves.toBe(STALE);
    await expect(newer).resolves.toBe('new');
  });

  it('the failure of the latest call reaches its caller', async () => {
    const { older, newer, answers } = twoCalls();
    answers[1].reject(new Error('Command get_notifications not found'));
    answers[0].resolve('old');
    await expect(newer).rejects.toThrow('Command get_notifications not found');
    await expect(older).resolves.toBe(STALE);
  });
});

describe('error texts', () => {
  it.each([
    [new Error('کاربر یافت نشد'), 'کاربر یافت نشد'],
    ['Command x not found', 'Command x not found'],
    [null, ''],
    [undefined, ''],
    [404, '404'],
  ])('%j gives %j', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe('global search', () => {
  const sources = {
    products: Array.from({ length: 8 }, (_, i) => ({ id: i + 1, name: `Pen ${i}`, code: String(100 + i) })),
    contacts: [
      { id: 1, name: 'Ali Rezaei', phone_fax: '0912' },
      { id: 2, name: 'Sara' },
    ],
    documents: [
      { id: 5, invoice_number: 'S-1403-0007', contact_name: 'Ali Rezaei', date: '2024-03-20', invoice_kind: 'invoice' },
      { id: 6, invoice_number: null, contact_name: 'Sara', date: '2024-04-01', invoice_kind: 'proforma' },
    ],
  };

  it('lists at most six per group, matching lower-cased text', () => {
    const groups = searchGroups('  PEN ', sources);
    expect(groups.products).toHaveLength(6);
    expect(groups.contacts).toHaveLength(0);
    expect(searchGroups('105', sources).products.map((p) => p.id)).toEqual([6]);
  });

  it('finds documents by number, party, kind label and Jalali date typed with Persian digits', () => {
    expect(searchGroups('s-1403', sources).documents.map((d) => d.id)).toEqual([5]);
    expect(searchGroups('ali', sources).documents.map((d) => d.id)).toEqual([5]);
    expect(searchGroups('پیش‌فاکتور', sources).documents.map((d) => d.id)).toEqual([6]);
    expect(searchGroups('۱۴۰۳/۰۱/۰۱', sources).documents.map((d) => d.id)).toEqual([5]);
    expect(searchGroups('1403/01/01', sources).documents).toEqual([]);
    expect(searchGroups('6', sources).documents.map((d) => d.id)).toEqual([6]); // the id stands in for a missing number
    expect(searchGroups('   ', sources)).toEqual({ products: [], contacts: [], documents: [] });
  });
});
