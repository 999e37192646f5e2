// The dashboard page against a scripted host: who is sent the profit report,
// which reply of a quickly changed period counts, what the cards show, and
// that the calendar layout is the financial calendar screen.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import DashboardPage, { LAYOUT_HINT } from '../../src/pages/dashboard/DashboardPage';
import { SLICED_FROM } from '../../src/pages/dashboard/useDashboardData';
import { useDocumentStore } from '../../src/stores/documentStore';
import { useInstallmentStore } from '../../src/stores/installmentStore';
import { useSettingsStore } from '../../src/stores/settingsStore';
import type { Document } from '../../src/services/documents';
import { installFakeHost, removeFakeHost, signInForTests } from './fakeHost';
// The shell's wiring of what screens lend each other, as the page loads it.
import '../../src/pages/lentDialogs';

type Pending = { from: unknown; resolve: (v: unknown) => void };

function host(reports: Pending[]) {
  const sent: { cmd: string; args: Record<string, unknown> }[] = [];
  installFakeHost((cmd, args) => {
    sent.push({ cmd, args });
    if (cmd === 'get_profit_loss_report') {
      return new Promise((resolve) =>
        reports.push({ from: (args.filters as { from_date: unknown }).from_date, resolve }),
      );
    }
    if (cmd === 'get_setting') return null;
    return [];
  });
  return {
    commands: () => sent.map((s) => s.cmd),
    args: (cmd: string) => sent.filter((s) => s.cmd === cmd).map((s) => s.args),
  };
}

const report = (name: string) => ({
  summary: {},
  monthly: [],
  categories: [],
  products: [
    { product_id: 1, code: 'c1', name, quantity: 2, revenue: 900, cost: 300, profit: 600, margin_percent: 66 },
  ],
});

const today = new Date();
const iso = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const daysAgo = (n: number) => iso(new Date(today.getFullYear(), today.getMonth(), today.getDate() - n));

function documents(): Document[] {
  const base = {
    type: 'sale',
    document_type: 'sale',
    status: 'confirmed',
    invoice_kind: 'invoice',
    installment_count: 0,
  };
  return [
    // unpaid and past due
    { ...base, id: 1, date: daysAgo(20), payable_amount: 700, paid_amount: 0, due_date: daysAgo(5) },
    // unpaid but not yet due
    { ...base, id: 2, date: daysAgo(2), payable_amount: 5000, paid_amount: 0, due_date: daysAgo(-10) },
    { ...base, id: 3, date: daysAgo(2), payable_amount: 90000, status: 'draft', paid_amount: 0 },
  ] as Document[];
}

const renderPage = () =>
  render(
    <AntApp>
      <MemoryRouter>
        <DashboardPage />
      </MemoryRouter>
    </AntApp>,
  );

beforeEach(() => {
  window.localStorage.setItem('orvandimax-dashboard-layout-hint-seen', '1');
  window.sessionStorage.clear();
  useDocumentStore.setState({ documents: documents(), loading: false, error: null });
  useInstallmentStore.setState({
    overdue: [
      {
        installment: { id: 9, installment_number: 2, due_date: daysAgo(3), remaining_amount: 40, overdue_days: 3 },
        document_id: 4,
        installment_sale_id: 1,
      },
    ] as never,
  });
});

afterEach(() => {
  cleanup();
  removeFakeHost();
});

// The first render loads the charts and the UI kit, which is slow on a busy machine.
const SLOW = { timeout: 30_000 };

describe('classic layout', SLOW, () => {
  it('shows as overdue only what is past due, and the unpaid total on its own card', async () => {
    host([]);
    signInForTests();
    useSettingsStore.setState({ dashboardLayout: 'classic' });
    const { container } = renderPage();
    const overdue = container.querySelector('.kpi-overdue')!;
    const outstanding = container.querySelector('.kpi-outstanding')!;
    // 700 past due + 40 of the overdue installment; the draft counts nowhere
    expect(overdue.querySelector('.key-card-value')!.textContent).toMatch(/۷۴۰/);
    expect(outstanding.querySelector('.key-card-value')!.textContent).toMatch(/۵٬۷۰۰/);
    expect(container.querySelector('.kpi-total .key-card-value')!.textContent).toMatch(/۵٬۷۰۰/);
  });

  it('a long list is worked out in slices, and one replaced during its walk never shows', async () => {
    host([]);
    signInForTests();
    useSettingsStore.setState({ dashboardLayout: 'classic' });
    const long = (count: number, amount: number) =>
      Array.from({ length: count }, (_, i) => ({
        type: 'sale',
        document_type: 'sale',
        status: 'confirmed',
        invoice_kind: 'invoice',
        installment_count: 0,
        id: i + 1,
        date: daysAgo(1),
        payable_amount: amount,
        paid_amount: 0,
      })) as Document[];
    useDocumentStore.setState({ documents: long(SLICED_FROM * 6, 1) });
    const { container } = renderPage();
    const outstanding = () => container.querySelector('.kpi-outstanding .key-card-value')!.textContent;
    // The longer walk would end after the shorter one that replaced it.
    act(() => useDocumentStore.setState({ documents: long(SLICED_FROM + 1_000, 2) }));
    await waitFor(() => expect(outstanding()).toMatch(/۱۲٬۰۰۰/), { timeout: 10_000 });
    await new Promise((r) => setTimeout(r, 500));
    expect(outstanding()).toMatch(/۱۲٬۰۰۰/);
  });

  it('a failed read shows its text with a retry that reads again', async () => {
    let fail = true;
    let reads = 0;
    installFakeHost((cmd) => {
      if (cmd === 'get_documents') {
        reads += 1;
        if (fail) throw new Error('پایگاه داده در دسترس نیست');
      }
      return cmd === 'get_setting' ? null : [];
    });
    signInForTests();
    useSettingsStore.setState({ dashboardLayout: 'classic' });
    await useDocumentStore
      .getState()
      .fetchDocuments()
      .catch(() => undefined);
    renderPage();
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('پایگاه داده در دسترس نیست');
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'تلاش دوباره' }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    expect(reads).toBe(2);
  });
});

describe('pro layout', SLOW, () => {
  it('never asks for the profit report, nor offers the export, without the rights', async () => {
    const sent = host([]);
    signInForTests(['invoices.view'], ['clerk']);
    useSettingsStore.setState({ dashboardLayout: 'pro' });
    renderPage();
    await waitFor(() => expect(sent.commands()).toContain('get_receivables'));
    expect(sent.commands()).not.toContain('get_profit_loss_report');
    expect(screen.getByText('وصولی بازه')).toBeTruthy();
    expect(screen.queryByText('خروجی کامل اکسل')).toBeNull();
    expect(screen.queryByText('سود')).toBeNull();
  });

  it('the latest period reply wins', async () => {
    const reports: Pending[] = [];
    host(reports);
    signInForTests();
    useSettingsStore.setState({ dashboardLayout: 'pro' });
    renderPage();
    expect(screen.getByText('خروجی کامل اکسل')).toBeTruthy();
    await waitFor(() => expect(reports).toHaveLength(1));
    fireEvent.click(screen.getByText('۳۰ روز'));
    await waitFor(() => expect(reports).toHaveLength(2));
    fireEvent.click(screen.getByText('همه'));
    await waitFor(() => expect(reports).toHaveLength(3));
    expect(reports[2].from).toBeNull();
    expect(window.sessionStorage.getItem('orvandimax-dashboard-pro-range')).toBe('all');
    await act(async () => {
      reports[2].resolve(report('آخرین'));
      reports[1].resolve(report('قدیمی'));
      reports[0].resolve(report('قدیمی‌تر'));
    });
    await waitFor(() => expect(screen.getAllByText('آخرین').length).toBeGreaterThan(0));
    expect(screen.queryByText('قدیمی')).toBeNull();
    expect(screen.queryByText('قدیمی‌تر')).toBeNull();
  });

  it('opens one drawer at a time and closes it from its tile', async () => {
    host([]);
    signInForTests();
    useSettingsStore.setState({ dashboardLayout: 'pro' });
    const { container } = renderPage();
    fireEvent.click(container.querySelector('.tile-receivables')!);
    expect(screen.getByText('ترکیب مطالبات')).toBeTruthy();
    fireEvent.click(container.querySelector('.tile-payables')!);
    expect(screen.queryByText('ترکیب مطالبات')).toBeNull();
    expect(screen.getByText('ترکیب تعهدات')).toBeTruthy();
    fireEvent.click(container.querySelector('.tile-payables')!);
    expect(screen.queryByText('ترکیب تعهدات')).toBeNull();
  });
});

describe('calendar layout', SLOW, () => {
  it('shows the financial calendar of this month and asks for none of the figures', async () => {
    const sent = host([]);
    signInForTests();
    useSettingsStore.setState({ dashboardLayout: 'calendar' });
    const { container } = renderPage();
    // the screen's chunk is fetched on first show
    await waitFor(() => expect(container.querySelector('.calendar-dashboard .financial-calendar')).not.toBeNull(), {
      timeout: 15_000,
    });
    await waitFor(() => expect(sent.args('get_financial_events')).toHaveLength(1));
    // the month shown is this one: its range holds today
    const { startDate, endDate } = sent.args('get_financial_events')[0] as { startDate: string; endDate: string };
    expect(startDate <= daysAgo(0) && daysAgo(0) <= endDate).toBe(true);
    expect(container.querySelector('.pro-dashboard, .classic-dashboard')).toBeNull();
    expect(sent.commands()).not.toContain('get_receivables');
    expect(sent.commands()).not.toContain('get_profit_loss_report');
  });
});

describe('the layout hint', SLOW, () => {
  it('shown on the first visit, goes when the user leaves the dashboard', async () => {
    window.localStorage.removeItem('orvandimax-dashboard-layout-hint-seen');
    host([]);
    signInForTests();
    useSettingsStore.setState({ dashboardLayout: 'calendar' });
    const page = (shown: boolean) => (
      <AntApp>
        <MemoryRouter>{shown ? <DashboardPage /> : <p>صفحه دیگر</p>}</MemoryRouter>
      </AntApp>
    );
    const { rerender } = render(page(true));
    await screen.findByText(LAYOUT_HINT.title);
    rerender(page(false));
    // the kit lets it fade out; here no transition ever ends, so its leaving is what shows
    await waitFor(() =>
      expect(screen.getByText(LAYOUT_HINT.title).closest('.ant-notification-notice')?.className).toMatch(/-leave\b/),
    );
  });
});
