// The profit and loss page against a scripted host: the sentence on sales
// brought from the older program without a cost shows above the figures only
// for a period that holds such lines; the monthly rows draw each figure of
// their month in its column and colour; the print takes the report on screen.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { formatNumber } from '../../src/formatting/numberFormat';
import { printHtml } from '../../src/output/printHtml';
import { NEGATIVE_COLOR, POSITIVE_COLOR } from '../../src/pages/profitLoss/profitLossLogic';
import ProfitLossPage from '../../src/pages/profitLoss/ProfitLossPage';
import { useProfitLossStore } from '../../src/stores/profitLossStore';
import { installFakeHost, removeFakeHost, signInForTests } from './fakeHost';

vi.mock('../../src/output/printHtml', () => ({ printHtml: vi.fn(async () => undefined) }));

const summary = {
  revenue: 900,
  sales_returns: 0,
  net_revenue: 900,
  cogs: 0,
  gross_profit: 900,
  operating_expenses: 0,
  other_income: 0,
  net_profit: 900,
};

const month = (persian_month: string, gross_profit: number, net_profit: number) => ({
  persian_month,
  net_revenue: 5000,
  cogs: 3000,
  gross_profit,
  operating_expenses: 700,
  other_income: 40,
  net_profit,
});

function host(imported: number, persian_monthly: ReturnType<typeof month>[] = [], net = summary.net_profit) {
  installFakeHost((cmd) => {
    if (cmd === 'get_profit_loss_report')
      return {
        summary: { ...summary, net_profit: net },
        monthly: [],
        persian_monthly,
        categories: [],
        products: [],
        imported_lines_without_cost: imported,
      };
    if (cmd === 'get_setting') return null;
    return [];
  });
}

const renderPage = () =>
  render(
    <AntApp>
      <MemoryRouter>
        <ProfitLossPage />
      </MemoryRouter>
    </AntApp>,
  );

beforeEach(() => {
  useProfitLossStore.setState({ report: null });
  signInForTests();
});

afterEach(() => {
  cleanup();
  removeFakeHost();
});

describe('imported sales without a cost', { timeout: 30_000 }, () => {
  it('are named in one sentence when the period holds some', async () => {
    host(12);
    const { container } = renderPage();
    const note = await screen.findByText(/۱۲ ردیف فروش از برنامه پیشین/, undefined, { timeout: 20_000 });
    expect(note.textContent).toContain('بهای تمام‌شده ندارد');
    expect(container.querySelectorAll('.profit-loss-imported-cost')).toHaveLength(1);
  });

  it('leave no sentence when there are none', async () => {
    host(0);
    const { container } = renderPage();
    await waitFor(() => expect(container.querySelector('.profit-loss-figure-net_profit')?.textContent).toMatch(/۹۰۰/), {
      timeout: 20_000,
    });
    expect(container.querySelector('.profit-loss-imported-cost')).toBeNull();
  });
});

describe('the report on screen', { timeout: 30_000 }, () => {
  const rowsOf = (container: HTMLElement) =>
    [...container.querySelectorAll('.profit-loss-monthly .ant-table-tbody tr.ant-table-row')].map((row) =>
      [...row.querySelectorAll('td')].map((td) => ({
        text: td.textContent?.replace(/\s+/g, ' ').trim(),
        color: (td.querySelector('b') as HTMLElement | null)?.style.color || null,
      })),
    );
  const rgb = (hex: string) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;

  it('draws the key figures and a row per month, each figure under its heading, profits green and losses red', async () => {
    host(0, [month('1402/11', 2000, -1250), month('1402/12', -400, 1300)], -50);
    const { container } = renderPage();
    await waitFor(() => expect(rowsOf(container)).toHaveLength(2), { timeout: 20_000 });
    // the key figures take the same colours: the loss red, the gross profit green, the sales none
    const figure = (key: string) => container.querySelector<HTMLElement>(`.profit-loss-figure-${key} span[dir="rtl"]`)!;
    expect(figure('net_profit').textContent).toContain(formatNumber(50));
    expect(figure('net_profit').style.color).toBe(rgb(NEGATIVE_COLOR));
    expect(figure('gross_profit').style.color).toBe(rgb(POSITIVE_COLOR));
    expect(figure('net_revenue').style.color).toBe('');
    const headings = [...container.querySelectorAll('.profit-loss-monthly thead th')].map((th) => th.textContent);
    expect(headings).toEqual([
      'ماه',
      'فروش خالص',
      'بهای تمام‌شده',
      'سود ناخالص',
      'هزینه عملیاتی',
      'سایر درآمد',
      'سود خالص',
    ]);
    const [first, second] = rowsOf(container);
    expect(first.map((c) => c.text)).toEqual([
      '۱۴۰۲/۱۱',
      expect.stringContaining(formatNumber(5000)),
      expect.stringContaining(formatNumber(3000)),
      expect.stringContaining(formatNumber(2000)),
      expect.stringContaining(formatNumber(700)),
      expect.stringContaining(formatNumber(40)),
      expect.stringContaining(formatNumber(1250)),
    ]);
    expect([first[3].color, first[6].color]).toEqual([rgb(POSITIVE_COLOR), rgb(NEGATIVE_COLOR)]);
    expect([second[3].color, second[6].color]).toEqual([rgb(NEGATIVE_COLOR), rgb(POSITIVE_COLOR)]);
    expect(first[1].color).toBeNull();
  });

  it('prints the report that arrived after the page was drawn', async () => {
    host(0, [month('1402/11', 2000, 1250)], 4321);
    const { container } = renderPage();
    await waitFor(
      () =>
        expect(container.querySelector('.profit-loss-figure-net_profit')?.textContent).toContain(formatNumber(4321)),
      {
        timeout: 20_000,
      },
    );
    fireEvent.click(screen.getByRole('button', { name: 'چاپ' }));
    await waitFor(() => expect(vi.mocked(printHtml)).toHaveBeenCalledTimes(1));
    const html = vi.mocked(printHtml).mock.calls[0][0];
    expect(html).toContain(formatNumber(4321));
    expect(html).toContain('۱۴۰۲/۱۱');
  });
});
