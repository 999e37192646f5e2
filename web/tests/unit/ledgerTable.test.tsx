// A contact's statement table as the ledger page holds it: the rows in view of
// a newly read statement first, then the rest of the page with its totals and
// pager; and each kind of row with its tag, amounts, tooltips and buttons.
import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LedgerTable, type LedgerRowActions } from '../../src/pages/contacts/LedgerTable';
import {
  filterLedgerRows,
  shownTotals,
  splitPayments,
  withRunningBalance,
  type LedgerRow,
} from '../../src/pages/contacts/ledgerLogic';
import { ledgerRow as row } from './ledgerRows';

afterEach(cleanup);

const money = (v: unknown) => Number(v).toLocaleString('en');

function Statement({ list, actions }: { list: LedgerRow[]; actions: LedgerRowActions }) {
  const shown = filterLedgerRows(withRunningBalance(list), 'all', 'all', '');
  return (
    <ConfigProvider direction="rtl">
      <AntApp>
        <div className="contact-ledger">
          <LedgerTable
            shown={shown}
            shownCount={shown.length}
            list={list}
            loading={false}
            totals={shownTotals(shown)}
            splits={splitPayments(list)}
            money={money}
            currencyLabel="ریال"
            actions={actions}
          />
        </div>
      </AntApp>
    </ConfigProvider>
  );
}

const NO_ACTIONS: LedgerRowActions = { settle: () => undefined, remove: () => undefined, go: () => undefined };

describe('the statement table', () => {
  it('draws the rows in view of a newly read statement first, then the rest of the page with its totals and pager', async () => {
    const list = Array.from({ length: 45 }, (_, i) =>
      row({
        document_id: i + 1,
        invoice_number: `F-${i + 1}`,
        amount: 1000,
        status: 'unpaid',
        transaction_date: `2024-05-${String(1 + (i % 28)).padStart(2, '0')}`,
      }),
    );
    const drawn = () => ({
      rows: document.querySelectorAll('.contact-ledger tr.ledger-row').length,
      pager: document.querySelector('.contact-ledger .ant-table-wrapper .ant-pagination') !== null,
      totals: document.querySelector('.contact-ledger .ledger-totals')?.textContent ?? null,
    });
    let first: ReturnType<typeof drawn> | null = null;
    const seen = new MutationObserver(() => {
      if (first === null && document.querySelector('.contact-ledger tr.ledger-row')) first = drawn();
    });
    seen.observe(document.body, { childList: true, subtree: true });
    render(<Statement list={list} actions={NO_ACTIONS} />);
    await waitFor(() => expect(drawn()).toMatchObject({ rows: 20, pager: true }));
    seen.disconnect();
    expect(first).toEqual({ rows: 12, pager: false, totals: null });
    // the totals are those of every shown row, not of the page
    expect(drawn().totals).toContain('جمع (45 ردیف)');
    expect(drawn().totals).toContain('45,000');
    // the second page's balances run on from the first's
    const second = document.querySelector('.contact-ledger .ant-table-wrapper .ant-pagination-item-2 a')!;
    await act(async () => {
      fireEvent.click(second);
    });
    const lastBalance = () =>
      [...document.querySelectorAll('.contact-ledger tr.ledger-row')].at(-1)!.querySelectorAll('td')[5].textContent;
    await waitFor(() => expect(lastBalance()).toBe('40,000 بدهکار'));
    expect(drawn().rows).toBe(20);
  });

  it('draws each kind of row with its tag, amounts, tooltips and buttons', async () => {
    const cases: {
      name: string;
      row: Partial<LedgerRow>;
      kind: string;
      debit: string;
      credit: string;
      tips: string[];
      buttons: string[];
    }[] = [
      {
        name: 'an open sale invoice',
        row: {
          document_id: 7,
          invoice_number: 'F-7',
          amount: 500,
          status: 'unpaid',
          paid_amount: 0,
          remaining_amount: 500,
        },
        kind: 'فاکتور فروش',
        debit: '500',
        credit: '—',
        tips: [],
        buttons: ['تسویه', 'مشاهده فاکتور'],
      },
      {
        name: 'a paid sale invoice',
        row: {
          document_id: 8,
          invoice_number: 'F-8',
          amount: 500,
          status: 'paid',
          paid_amount: 500,
          remaining_amount: 0,
        },
        kind: 'فاکتور فروش',
        debit: '500',
        credit: '—',
        tips: [],
        buttons: ['مشاهده فاکتور'],
      },
      {
        name: 'a draft invoice',
        row: { document_id: 9, invoice_number: 'D-1', amount: 300, flow: 'neutral', status: 'unpaid' },
        kind: 'فاکتور فروش',
        debit: '300',
        credit: 'بدون اثر',
        tips: ['فقط برای اطلاع — فاکتور پیش‌نویس یا لغوشده بدهی یا طلبی نمی‌سازد و در مانده نیامده است'],
        buttons: ['تسویه', 'مشاهده فاکتور'],
      },
      {
        name: 'an installment',
        row: { source: 'installment', document_id: 9, amount: 100, remaining_amount: 100 },
        kind: 'قسط',
        debit: '100',
        credit: 'سررسید',
        tips: ['سررسید قسط — تفکیک همان فاکتور است و روی مانده اثر جداگانه ندارد'],
        buttons: ['مشاهده فاکتور'],
      },
      {
        name: 'a cheque not applied',
        row: {
          source: 'cheque_received',
          cheque_id: 4,
          cheque_number: '123',
          amount: 200,
          flow: 'neutral',
          cheque_unapplied: true,
        },
        kind: 'چک دریافتی',
        debit: '200',
        credit: 'اعمال نشده',
        tips: [
          'این چک نه به‌عنوان دریافت/پرداخت ثبت شده و نه فاکتوری را پرداخت کرده؛ پس در مانده حساب نیامده. از صفحه‌ی چک‌ها ویرایشش کنید و روی فاکتورها اعمالش کنید.',
          'این چک روی حساب طرف‌حساب اعمال نشده و در مانده نیامده است',
        ],
        buttons: ['مشاهده چک‌ها', 'حذف / لغو'],
      },
      {
        name: 'a receipt split over two rows',
        row: {
          source: 'manual',
          manual_payment_id: 3,
          amount: 150,
          flow: 'credit',
          manual_payment_type: 'receive_from_customer',
        },
        kind: 'دریافت از طرف‌حساب',
        debit: '—',
        credit: '150',
        tips: ['بخشی از یک پرداخت واحد که بین 2 ردیف تقسیم شده'],
        buttons: ['حذف / لغو'],
      },
      {
        name: 'a manual debt',
        row: { source: 'manual_debt', manual_debt_id: 2, amount: 50 },
        kind: 'سند طلب/بدهی',
        debit: '50',
        credit: '—',
        tips: [],
        buttons: [],
      },
    ];
    const list = cases.map((c, i) => row({ ...c.row, row_key: `case-${i}`, transaction_date: `2024-05-0${i + 1}` }));
    // the other part of the split receipt, on a later day than every case
    list.push(
      row({ source: 'manual', manual_payment_id: 3, amount: 50, flow: 'credit', transaction_date: '2024-06-01' }),
    );
    const settle = vi.fn();
    const remove = vi.fn();
    render(<Statement list={list} actions={{ ...NO_ACTIONS, settle, remove }} />);
    await waitFor(() =>
      expect(document.querySelector('.contact-ledger .ant-table-wrapper .ant-pagination')).not.toBeNull(),
    );
    const rows = [...document.querySelectorAll<HTMLElement>('.contact-ledger tr.ledger-row')];
    cases.forEach((c, i) => {
      const cells = rows[i].querySelectorAll('td');
      const drawn = {
        kind: cells[1].textContent,
        debit: cells[3].textContent,
        credit: cells[4].textContent,
        tips: [...rows[i].querySelectorAll('td:not(:last-child) [data-tip]')].map((el) => el.getAttribute('data-tip')),
        buttons: [...cells[6].querySelectorAll('button')].map((b) => b.getAttribute('aria-label')),
      };
      expect(drawn, c.name).toEqual({
        kind: c.kind,
        debit: c.debit,
        credit: c.credit,
        tips: c.tips,
        buttons: c.buttons,
      });
      // the kind is the kit's tag, with its icon before its text
      expect(cells[1].querySelector('.ant-tag > .anticon + span')?.textContent, c.name).toBe(c.kind);
    });
    // the running balance: the invoices, the debt and the receipt move it; the draft, the installment and the cheque not
    expect(rows.map((r) => r.querySelectorAll('td')[5].textContent)).toEqual([
      '500 بدهکار',
      '1,000 بدهکار',
      '1,000 بدهکار',
      '1,000 بدهکار',
      '1,000 بدهکار',
      '850 بدهکار',
      '900 بدهکار',
      '850 بدهکار',
    ]);
    expect(rows[0].querySelector('td:nth-child(6) .ant-tag-error')).not.toBeNull();

    fireEvent.click(rows[0].querySelector('button[aria-label="تسویه"]')!);
    expect(settle).toHaveBeenCalledWith(expect.objectContaining({ row_key: 'case-0' }));
    fireEvent.click(rows[4].querySelector('button[aria-label="حذف / لغو"]')!);
    expect(remove).toHaveBeenCalledWith(expect.objectContaining({ row_key: 'case-4' }));
  });
});
