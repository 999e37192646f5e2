import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useHeadCount } from '../../src/components/afterPaint';
import { ContactTable, type ContactRowActions } from '../../src/pages/contacts/ContactTable';
import { contactRows } from '../../src/pages/contacts/contactsLogic';
import type { Contact } from '../../src/transport/commands.gen';
import { holdResizes } from './heldResizes';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const tick = () => act(() => new Promise((r) => setTimeout(r, 30)));
const none = () => undefined;
const ACTIONS: ContactRowActions = {
  exportInvoices: none,
  openWizard: none,
  remove: none,
  edit: none,
  openLedger: none,
};

const contact = (id: number): Contact => ({ id, name: `طرف ${id}`, tags: [], created_at: '2024-01-01 10:00:00' });

// The table as the list screen holds it: its page and page size kept by the
// screen, and the rows in view of a newly read list drawn first.
function Screen({ rows }: { rows: ReturnType<typeof contactRows> }) {
  const [paging, setPaging] = useState({ page: 1, pageSize: 20 });
  const head = useHeadCount(rows, undefined, rows.length > 0);
  return (
    <ConfigProvider direction="rtl">
      <AntApp>
        <div className="contact-list">
          <ContactTable
            shown={rows}
            head={head}
            loading={false}
            highlight={null}
            page={paging.page}
            pageSize={paging.pageSize}
            currencyLabel="ریال"
            precision={0}
            exportingId={null}
            actions={ACTIONS}
            onPageChange={(page, pageSize) => setPaging({ page, pageSize })}
          />
        </div>
      </AntApp>
    </ConfigProvider>
  );
}

describe('the contact list table', () => {
  it('draws the rows in view of a list first, with no pager, and the rest of the page with the pager after', async () => {
    const rows = contactRows(
      Array.from({ length: 45 }, (_, i) => contact(i + 1)),
      {},
    );
    // what the document holds when the rows first come
    const drawn = () => ({
      rows: document.querySelectorAll('.contact-list tr.ant-table-row').length,
      pager: document.querySelector('.contact-list .ant-table-wrapper .ant-pagination') !== null,
      sizeChoice:
        document.querySelector('.contact-list .ant-table-wrapper .ant-pagination-options .ant-select') !== null,
      count: document.querySelector('.contact-list .contact-count')?.textContent ?? null,
    });
    let first: ReturnType<typeof drawn> | null = null;
    const seen = new MutationObserver(() => {
      if (first === null && document.querySelector('.contact-list tr.ant-table-row')) first = drawn();
    });
    seen.observe(document.body, { childList: true, subtree: true });
    render(<Screen rows={rows} />);
    // the rest follows a frame later
    await waitFor(() => expect(drawn()).toMatchObject({ rows: 20, pager: true, sizeChoice: true }));
    seen.disconnect();
    expect(first).toMatchObject({ rows: 12, pager: false, sizeChoice: false });
    expect(drawn().count).toContain('۴۵');

    // the pager's size choice sets how many rows a page shows
    await act(async () => {
      const choice = document.querySelector('.contact-list .ant-table-wrapper .ant-pagination-options .ant-select')!;
      fireEvent.mouseDown(choice.querySelector('.ant-select-content, .ant-select-selector') ?? choice);
    });
    await tick();
    await act(async () => {
      fireEvent.click(screen.getByTitle('50 / page'));
    });
    await waitFor(() => expect(drawn().rows).toBe(45));
  });
  it('draws a row’s figures in their columns’ colours, the empty ones and its name as plain text in the cell', async () => {
    const [row] = contactRows([{ ...contact(1), phone_fax: '09120000001' }], {
      '1': { document_count: 2, purchase_total: 1500, net_balance: -700, manual_receipt_total: 0 },
    });
    render(<Screen rows={[row]} />);
    await waitFor(() => expect(document.querySelector('.contact-list .contact-count')).not.toBeNull());
    const cells = [...document.querySelector('.contact-list tr.ant-table-row')!.children];
    const byTitle = (title: string) => {
      const titles = [...document.querySelectorAll('.contact-list thead th')].map((th) => th.textContent ?? '');
      return cells[titles.findIndex((t) => t.startsWith(title))];
    };
    // a figure above zero in its colour, a zero as a dash with no box of its own
    const drawn = (title: string) => {
      const cell = byTitle(title);
      const span = cell.querySelector('span');
      return { text: cell.textContent, colour: span?.style.color ?? null, boxes: cell.children.length };
    };
    expect(drawn('جمع خرید')).toEqual({ text: '۱٬۵۰۰', colour: 'rgb(22, 119, 255)', boxes: 1 });
    expect(drawn('طلب')).toEqual({ text: '۷۰۰', colour: 'rgb(19, 194, 194)', boxes: 1 });
    for (const title of ['بدهی', 'دریافت از طرف‌حساب', 'پرداخت به طرف‌حساب', 'اقساط'])
      expect(drawn(title)).toEqual({ text: '—', colour: null, boxes: 0 });
    expect(byTitle('نام').textContent).toBe('طرف 1');
    expect(byTitle('نام').children).toHaveLength(0);
    expect(byTitle('نام').className).toContain('contact-list-name');
    // each row button is named and shows its icon's svg as its only child
    const buttons = [...byTitle('عملیات').querySelectorAll('button')];
    expect(buttons.map((b) => [b.getAttribute('aria-label'), b.firstElementChild?.getAttribute('data-icon')])).toEqual([
      ['خروجی اکسل فاکتورها و ریز اقلام', 'file-excel'],
      ['دریافت از طرف‌حساب', 'dollar'],
      ['پرداخت به طرف‌حساب', 'wallet'],
      ['حساب و تراکنش‌ها', 'read'],
      ['ویرایش', 'edit'],
      ['حذف', 'delete'],
    ]);
    for (const b of buttons) expect(b.children).toHaveLength(1);
  });
  it('scrolls sideways in its own box with the row buttons pinned to the end, reading no layout as a list comes', async () => {
    const resized = holdResizes();
    // every read of a box's size or scroll, which makes the engine lay the page out
    const reads: string[] = [];
    for (const name of ['offsetWidth', 'clientWidth', 'scrollWidth'] as const) {
      const own =
        Object.getOwnPropertyDescriptor(HTMLElement.prototype, name) ??
        Object.getOwnPropertyDescriptor(Element.prototype, name);
      vi.spyOn(HTMLElement.prototype, name, 'get').mockImplementation(function (this: HTMLElement) {
        reads.push(name);
        return own?.get?.call(this) ?? 0;
      });
    }
    const { rerender } = render(<Screen rows={[]} />);
    await tick();
    reads.length = 0;
    rerender(
      <Screen
        rows={contactRows(
          Array.from({ length: 45 }, (_, i) => contact(i + 1)),
          {},
        )}
      />,
    );
    await waitFor(() => expect(document.querySelectorAll('.contact-list tr.ant-table-row')).toHaveLength(20));
    await tick();
    expect(reads).toEqual([]);
    expect(document.querySelector('.contact-list .ant-table-measure-row')).toBeNull();

    // the header's and every row's last cell stand pinned to the inline end
    const lastCells = [...document.querySelectorAll('.contact-list thead tr, .contact-list tr.ant-table-row')].map(
      (row) => row.lastElementChild!,
    );
    expect(lastCells).toHaveLength(21);
    for (const cell of lastCells) expect(cell.className).toContain('ant-table-cell-fix-end');

    // a window narrower than the table: the shadow at the end first, at the start once scrolled
    const holder = document.querySelector('.contact-list .sideways-table')!;
    const content = holder.querySelector<HTMLElement>('.ant-table-content')!;
    vi.restoreAllMocks();
    Object.defineProperty(content, 'scrollWidth', { configurable: true, value: 1200 });
    Object.defineProperty(content, 'clientWidth', { configurable: true, value: 700 });
    act(() => resized.forEach((callback) => callback()));
    expect([
      holder.classList.contains('sideways-shadow-start'),
      holder.classList.contains('sideways-shadow-end'),
    ]).toEqual([false, true]);
    content.scrollLeft = -500;
    act(() => {
      content.dispatchEvent(new Event('scroll'));
    });
    expect([
      holder.classList.contains('sideways-shadow-start'),
      holder.classList.contains('sideways-shadow-end'),
    ]).toEqual([true, false]);
  });
});
