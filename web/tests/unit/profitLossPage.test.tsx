// The profit and loss page against a scripted host: the sentence on sales
// brought from the older program without a cost shows above the figures only
// for a period that holds such lines.
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import ProfitLossPage from '../../src/pages/profitLoss/ProfitLossPage';
import { useProfitLossStore } from '../../src/stores/profitLossStore';
import { installFakeHost, removeFakeHost, signInForTests } from './fakeHost';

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

function host(imported: number) {
  installFakeHost((cmd) => {
    if (cmd === 'get_profit_loss_report')
      return {
        summary,
        monthly: [],
        persian_monthly: [],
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
