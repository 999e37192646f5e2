import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import AntApp from 'antd/es/app';
import { MemoryRouter, useLocation, useNavigate } from 'react-router';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ChequeIssued, ChequeReceived, ChequeStats } from '../../src/services/cheques';
import type { Document } from '../../src/transport/commands.gen';
import { toPickerDate } from '../../src/formatting/pickerDates';
import { isOpenChequeStatus } from '../../src/widgets/cheques/banks';
import { ChequesHub, HUB_TABS, hubTabOf } from '../../src/pages/cheques/ChequesHub';
import { ROUTES } from '../../src/routes';
import {
  formatChequeAmountEnglish,
  formatChequeAmountPersian,
  normalizeSayadi,
  sayadiRules,
} from '../../src/widgets/cheques/chequeNumberFormat';
import {
  buildChequeRecord,
  buildStatusInput,
  chequeFormFlags,
  deletedMessage,
  filterCheques,
  matchesChequeSearch,
  settlementNotice,
  settlementPart,
  statusChangedMessage,
  statusesOf,
  statusNoteText,
  statusTag,
  summaryCards,
  transferInvoiceOptions,
  type LinkChoice,
  type SettlementState,
} from '../../src/pages/cheques/chequesLogic';
import { InvoiceSettlementPicker } from '../../src/widgets/money/InvoiceSettlementPicker';
import { SayadiInput } from '../../src/widgets/cheques/SayadiInput';
import { useChequeStore } from '../../src/stores/chequeStore';
import { useChequeBookStore } from '../../src/stores/chequeBookStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

const received = (fields: Partial<ChequeReceived> = {}): ChequeReceived => ({
  id: 1,
  cheque_number: '7001',
  bank_name: 'بانک ملت',
  amount: 1200000,
  issue_date: '2024-03-01',
  due_date: '2024-04-01',
  contact_name: 'رضا',
  document_type: 'sale',
  status: 'pending',
  created_at: '',
  updated_at: '',
  ...fields,
});
const issued = (fields: Partial<ChequeIssued> = {}): ChequeIssued => ({
  id: 2,
  cheque_number: '9001',
  bank_name: 'بانک سپه',
  amount: 500,
  issue_date: '2024-03-01',
  due_date: '2024-04-01',
  payee_name: 'شرکت نمونه',
  document_type: 'purchase',
  status: 'issued',
  created_at: '',
  updated_at: '',
  ...fields,
});

afterEach(() => {
  cleanup();
  removeFakeHost();
});

describe('Sayad numbers and printed amounts', () => {
  it.each([
    ['persian digits and separators', '۹۸۷-۶۵۴', undefined, '987654'],
    ['arabic-indic digits', '١٢٣', undefined, '123'],
    ['cut to sixteen', '12345678901234567890', undefined, '1234567890123456'],
    ['own maximum', 'a1b2c3', 2, '12'],
    ['nothing', null, undefined, ''],
  ])('normalises %s', (_n, text, max, expected) => {
    expect(normalizeSayadi(text, max)).toBe(expected);
  });

  it.each([
    ['empty, not required', false, '', null],
    ['empty, required', true, '', 'شناسه صیادی الزامی است'],
    ['sixteen persian digits', false, '۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶', null],
    ['fifteen digits', false, '123456789012345', 'شناسه صیادی باید دقیقاً 16 رقم باشد'],
    [
      'seventeen digits are not shortened into passing',
      false,
      '12345678901234567',
      'شناسه صیادی باید دقیقاً 16 رقم باشد',
    ],
  ])('%s', async (_n, required, value, failure) => {
    const errors: string[] = [];
    for (const rule of sayadiRules(required)) {
      if (rule.required && !value) errors.push(rule.message!);
      else if (rule.validator) await rule.validator(null, value).catch((e: Error) => errors.push(e.message));
    }
    expect(errors[0] ?? null).toBe(failure);
  });

  it.each([
    [500000000, '--۵۰۰,۰۰۰,۰۰۰--', '#500,000,000#'],
    ['۱۲۰۰۰', '--۱۲,۰۰۰--', '#12,000#'],
    [null, '', ''],
    ['', '', ''],
    ['abc', '', ''],
  ])('amount %s prints as %s and %s', (value, persian, english) => {
    expect(formatChequeAmountPersian(value)).toBe(persian);
    expect(formatChequeAmountEnglish(value)).toBe(english);
  });

  // Rendering tests get room for a loaded machine.
  it('the Sayad field shows Persian digits and hands on only Latin digits', { timeout: 20_000 }, () => {
    const seen: (string | undefined)[] = [];
    render(<SayadiInput value="1234" onChange={(v) => seen.push(v)} />);
    const input = screen.getByRole('textbox') as HTMLInputElement;
    expect(input.value).toBe('۱۲۳۴');
    fireEvent.change(input, { target: { value: '۱۲-۳۴۵' } });
    fireEvent.change(input, { target: { value: '--' } });
    expect(seen).toEqual(['12345', undefined]);
  });
});

describe('statuses', () => {
  it.each([
    ['pending', true],
    ['bounced', true],
    ['delivered', true],
    ['cashed', false],
    ['cancelled', false],
  ])('%s open: %s', (status, open) => {
    expect(isOpenChequeStatus(status)).toBe(open);
  });

  it('offers each kind its own statuses only', () => {
    expect(statusesOf('received').map((s) => s.value)).toEqual([
      'pending',
      'cashed',
      'bounced',
      'transferred',
      'cancelled',
    ]);
    expect(statusesOf('issued').map((s) => s.value)).toEqual(['issued', 'delivered', 'cashed', 'bounced', 'cancelled']);
    expect(statusTag('issued', 'transferred')).toEqual({ label: 'transferred', color: 'default' });
    expect(statusTag('received', 'transferred')).toEqual({ label: 'واگذار شده', color: 'orange' });
  });
});

describe('the lists', () => {
  const rows = [
    received({ id: 1, amount: 1200000, cheque_number: '5512' }),
    received({ id: 2, amount: 880, contact_name: 'Ali Baba', document_id: 9 }),
    received({ id: 3, amount: 40, description: 'بابت فاکتور 12', document_id: 9 }),
  ];

  it.each([
    ['persian amount digits', '۱۲۰۰', [1]],
    ['two digits match text only', '12', [1, 3]],
    ['letter case of a name', '  ali ', [2]],
    ['empty keeps all', '   ', [1, 2, 3]],
    ['nothing', 'zzz', []],
  ])('search %s', (_n, query, ids) => {
    expect(rows.filter((r) => matchesChequeSearch(r, query)).map((r) => r.id)).toEqual(ids);
  });

  it('applies the invoice filter before the search', () => {
    expect(filterCheques(rows, 9, '').map((r) => r.id)).toEqual([2, 3]);
    expect(filterCheques(rows, 9, '۱۲۰۰').map((r) => r.id)).toEqual([]);
  });

  it('describes a passed-on cheque by its taker, date and note', () => {
    expect(
      statusNoteText(
        'received',
        received({
          status: 'transferred',
          transferred_to: 'حسن',
          transferred_date: '2024-03-20',
          status_note: 'بابت خرید',
        }),
      ),
    ).toBe('حسن — ۱۴۰۳/۰۱/۰۱ — بابت خرید');
    expect(statusNoteText('received', received({ status: 'bounced' }))).toBe('—');
  });

  it('counts issued cheques still to pay as pending, received ones only when pending', () => {
    const stats: ChequeStats = {
      total_count: 3,
      total_amount: 3,
      pending_amount: 2,
      cashed_amount: 1,
      bounced_amount: 0,
    };
    const list = [
      issued({ id: 1, status: 'delivered' }),
      issued({ id: 2, status: 'bounced' }),
      issued({ id: 3, status: 'cashed' }),
    ];
    const cards = summaryCards('issued', list, stats);
    expect(cards.map((c) => [c.label, c.amount, c.rows.map((r) => r.id)])).toEqual([
      ['کل چک‌ها:', 3, [1, 2, 3]],
      ['در انتظار:', 2, [1, 2]],
      ['نقد شده:', 1, [3]],
      ['برگشتی:', 0, [2]],
    ]);
    expect(summaryCards('received', [received({ status: 'bounced' })], null)[1]).toMatchObject({
      label: 'در جریان:',
      amount: 0,
      rows: [],
    });
  });

  it('names the invoice whose payment went with a deleted cheque', () => {
    expect(deletedMessage(received({ document_number: 'F-12' }), { payment_deleted: true })).toBe(
      'چک و پرداخت مرتبط از فاکتور شماره F-12 حذف شد',
    );
    expect(deletedMessage(received({ document_number: 'F-12' }), { payment_deleted: false })).toBe('چک حذف شد');
  });
});

describe('the cheque form', () => {
  const values = {
    bank_name: 'بانک ملت',
    cheque_number: ' 7001 ',
    amount: 1500.6,
    issue_date: toPickerDate('2024-03-20'),
    due_date: toPickerDate('2024-05-01'),
    contact_id: 4,
    party_name: '  ',
    party_phone: ' 0912 ',
    payee_national_id: ' 0012 ',
    branch_name: '',
    sayadi_number: '۱۲۳۴',
    unused_cheque_id: 31,
    cheque_book_id: 3,
  };
  const none = { settlement_mode: null, allocations: null, link_manual_payment_id: null };

  it('builds a received record: the contact name stands in, issued-only fields stay empty', () => {
    expect(buildChequeRecord('received', values, { name: 'رضا' }, none)).toMatchObject({
      cheque_number: '7001',
      amount: 1501,
      issue_date: '2024-03-20',
      due_date: '2024-05-01',
      contact_id: 4,
      contact_name: 'رضا',
      contact_phone: '0912',
      payee_name: '',
      payee_phone: null,
      payee_national_id: null,
      branch_name: null,
      sayadi_number: '1234',
      document_id: null,
      document_number: null,
      unused_cheque_id: null,
      cheque_book_id: null,
    });
  });

  it('builds an issued record with its payee, national id and blank leaf', () => {
    expect(buildChequeRecord('issued', { ...values, party_name: 'شرکت الف' }, null, none)).toMatchObject({
      payee_name: 'شرکت الف',
      payee_phone: '0912',
      payee_national_id: '0012',
      contact_name: '',
      unused_cheque_id: 31,
      cheque_book_id: 3,
    });
  });

  const manual = { mode: 'manual' as const, allocations: { 5: 300 } };
  const payload = {
    settlement_mode: 'manual',
    allocations: [{ document_id: 5, amount: 300 }],
    link_manual_payment_id: null,
  };
  it.each<
    [string, 'received' | 'issued', string | null, SettlementState | null, LinkChoice, boolean, string | null, object]
  >([
    ['a new cheque settles', 'received', null, null, 'keep', true, null, payload],
    ['booked and open settles again', 'received', 'pending', 'booked', 'keep', true, null, payload],
    ['booked issued leaf in delivery settles again', 'issued', 'delivered', 'booked', 'keep', true, null, payload],
    [
      'booked but bounced keeps its booking',
      'received',
      'bounced',
      'booked',
      'keep',
      false,
      'در این وضعیت، مبلغ و نحوه‌ی تسویه‌ی چک ثابت است؛ فقط مشخصات آن قابل ویرایش است.',
      none,
    ],
    [
      'unbooked left alone',
      'received',
      'pending',
      'unbooked',
      'keep',
      false,
      'این چک هنوز روی حساب طرف‌حساب اعمال نشده؛ در ریز حساب دیده می‌شود ولی مانده را تغییر نداده است.',
      none,
    ],
    [
      'unbooked applied',
      'received',
      'pending',
      'unbooked',
      'apply',
      true,
      'این چک هنوز روی حساب طرف‌حساب اعمال نشده؛ در ریز حساب دیده می‌شود ولی مانده را تغییر نداده است.',
      payload,
    ],
    [
      'legacy linked',
      'issued',
      'issued',
      'legacy_invoice',
      'link',
      false,
      'این چک در نسخه‌های قبلی مستقیم روی یک فاکتور ثبت شده و دریافت/پرداخت جداگانه ندارد.',
      { ...none, link_manual_payment_id: 77 },
    ],
    [
      'voided',
      'received',
      'bounced',
      'voided',
      'keep',
      false,
      'این چک برگشت خورده یا باطل شده و روی حساب طرف‌حساب اثری ندارد.',
      none,
    ],
  ])('%s', (_n, kind, status, state, link, picker, notice, part) => {
    const cheque = status === null ? null : kind === 'issued' ? issued({ status }) : received({ status });
    const flags = chequeFormFlags(kind, cheque, state, link, 0);
    expect(flags.pickerShown).toBe(picker);
    expect(cheque ? (settlementNotice(state, flags.settlementEditable)?.text ?? null) : null).toBe(notice);
    expect(settlementPart(flags, state, link, manual, 77)).toEqual(part);
  });

  it('offers blank leaves only to a new issued cheque', () => {
    expect(chequeFormFlags('issued', null, null, 'keep', 2).leavesOffered).toBe(true);
    expect(chequeFormFlags('issued', issued(), 'booked', 'keep', 2).leavesOffered).toBe(false);
    expect(chequeFormFlags('received', null, null, 'keep', 2).leavesOffered).toBe(false);
    expect(chequeFormFlags('issued', null, null, 'keep', 0).leavesOffered).toBe(false);
  });
});

describe('the status dialog', () => {
  const date = toPickerDate('2024-03-20');
  const filled = {
    cashed_date: date,
    cashed_bank: ' ملت ',
    cashed_reference: 'R1',
    cashed_account_id: 3,
    status_note: '  ',
    transferred_to: ' حسن ',
    transferred_date: date,
    transferred_to_contact_id: 8,
    transferred_document_id: 41,
  };

  it.each([
    [
      'cashed keeps the cashing fields only',
      'cashed',
      {
        status: 'cashed',
        cashed_date: '2024-03-20',
        cashed_bank: 'ملت',
        cashed_reference: 'R1',
        cashed_account_id: 3,
        status_note: null,
        transferred_to: null,
        transferred_date: null,
        transferred_to_contact_id: null,
        transferred_document_id: null,
      },
    ],
    [
      'transferred keeps the transfer fields only',
      'transferred',
      {
        status: 'transferred',
        cashed_date: null,
        cashed_bank: null,
        cashed_reference: null,
        cashed_account_id: null,
        status_note: null,
        transferred_to: 'حسن',
        transferred_date: '2024-03-20',
        transferred_to_contact_id: 8,
        transferred_document_id: 41,
      },
    ],
  ])('%s', (_n, status, expected) => {
    expect(buildStatusInput({ ...filled, status })).toEqual(expected);
  });

  it.each([
    ['cashed', { status: 'cashed' }, false, 'وضعیت چک به پاس شده تغییر یافت و فاکتور بروزرسانی شد'],
    ['bounced with its payment gone', { status: 'bounced' }, true, 'چک برگشتی شد و پرداخت مرتبط از فاکتور حذف شد'],
    ['bounced without a payment', { status: 'bounced' }, false, 'وضعیت چک بروزرسانی شد'],
    [
      'transferred onto an invoice',
      { status: 'transferred', transferred_to_contact_id: 8, transferred_document_id: 41 },
      false,
      'چک واگذار شد و روی فاکتور خرید انتخاب‌شده اعمال شد',
    ],
    [
      'transferred against the debt',
      { status: 'transferred', transferred_to_contact_id: 8 },
      false,
      'چک واگذار شد و بدهی شما به این مخاطب کاهش یافت',
    ],
  ])('%s', (_n, input, deleted, text) => {
    expect(statusChangedMessage(input, { payment_deleted: deleted })).toBe(text);
  });

  it('offers the open purchase invoices and sale returns of the chosen contact', () => {
    const doc = (id: number, document_type: string, contact_id: number, remaining_amount: number) =>
      ({
        id,
        document_type,
        contact_id,
        remaining_amount,
        payable_amount: 900,
        invoice_number: `P-${id}`,
      }) as unknown as Document;
    const docs = [
      doc(1, 'purchase', 8, 300),
      doc(2, 'purchase', 8, 0),
      doc(3, 'sale', 8, 50),
      doc(4, 'return_sale', 8, 20),
      doc(5, 'purchase', 9, 10),
    ];
    expect(transferInvoiceOptions(docs, 8, String)).toEqual([
      { value: 1, label: 'P-1 - 300' },
      { value: 4, label: 'P-4 - 20' },
    ]);
    expect(transferInvoiceOptions(docs, null, String)).toEqual([]);
  });
});

describe('the cheque stores', () => {
  beforeEach(() => signInForTests());
  afterEach(signOutForTests);
  it('deletes through the cascading command and reads the list again only after success', async () => {
    const calls: string[] = [];
    let refuse = false;
    installFakeHost((cmd) => {
      calls.push(cmd);
      if (cmd === 'delete_cheque_received_cascade') {
        if (refuse) throw new Error('چک یافت نشد');
        return { payment_deleted: true };
      }
      if (cmd === 'get_cheques_received') return [received()];
      if (cmd === 'get_cheque_received_stats')
        return { total_count: 1, total_amount: 1, pending_amount: 1, cashed_amount: 0, bounced_amount: 0 };
      return null;
    });
    await expect(useChequeStore.getState().deleteReceived(1)).resolves.toEqual({ payment_deleted: true });
    expect(calls.sort()).toEqual([
      'delete_cheque_received_cascade',
      'get_cheque_received_stats',
      'get_cheques_received',
    ]);
    expect(useChequeStore.getState().received).toHaveLength(1);
    calls.length = 0;
    refuse = true;
    await expect(useChequeStore.getState().deleteReceived(1)).rejects.toThrow('چک یافت نشد');
    expect(calls).toEqual(['delete_cheque_received_cascade']);
  });

  it('keeps a failed fetch text and passes the failure on', async () => {
    installFakeHost((cmd) => {
      if (cmd === 'get_cheques_issued') throw new Error('خطای پایگاه داده');
      return null;
    });
    await expect(useChequeStore.getState().fetchIssued()).rejects.toThrow('خطای پایگاه داده');
    expect(useChequeStore.getState()).toMatchObject({ loading: false, error: 'خطای پایگاه داده' });
  });

  it('asks for every bank when no bank is named', async () => {
    const asked: unknown[] = [];
    installFakeHost((cmd, args) => {
      if (cmd === 'get_unused_cheques') asked.push(args.bankName);
      return [issued({ status: 'unused' })];
    });
    await useChequeBookStore.getState().fetchUnused('');
    await useChequeBookStore.getState().fetchUnused('بانک سپه');
    expect(asked).toEqual([null, 'بانک سپه']);
    expect(useChequeBookStore.getState().unusedCheques).toHaveLength(1);
  });
});

describe('the settlement picker', () => {
  it('drops the open invoices of a contact that is no longer chosen', { timeout: 20_000 }, async () => {
    const pending = new Map<number, (rows: unknown) => void>();
    installFakeHost((cmd, args) =>
      cmd === 'get_contact_open_invoices'
        ? new Promise((resolve) => pending.set(Number(args.contactId), resolve))
        : null,
    );
    const props = {
      amount: 1000,
      value: { mode: 'auto' as const, allocations: {} },
      onChange: () => undefined,
      moneyOpts: { currencyLabel: '', precision: 0 },
    };
    const view = render(<InvoiceSettlementPicker {...props} contactId={1} />);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    view.rerender(<InvoiceSettlementPicker {...props} contactId={2} />);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
      pending.get(2)!([
        { document_id: 20, invoice_number: 'NEW-20', date: '2024-02-01', payable_amount: 700, remaining_amount: 700 },
      ]);
      await new Promise((r) => setTimeout(r, 0));
      pending.get(1)!([
        { document_id: 10, invoice_number: 'OLD-10', date: '2024-01-01', payable_amount: 600, remaining_amount: 600 },
      ]);
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(screen.queryByText('OLD-10')).toBeNull();
    expect(screen.getByText('NEW-20')).toBeTruthy();
    expect(screen.getByTestId('settlement-summary').textContent).toContain('باقیمانده');
  });
});

function WhereAmI() {
  const navigate = useNavigate();
  return (
    <>
      <output data-testid="where">{useLocation().pathname}</output>
      <button type="button" onClick={() => navigate('/cheques/reports')}>
        to reports
      </button>
    </>
  );
}

function renderHub(path: string) {
  render(
    <AntApp>
      <MemoryRouter initialEntries={[path]}>
        <ChequesHub />
        <WhereAmI />
      </MemoryRouter>
    </AntApp>,
  );
}

const activeTabText = () =>
  document.querySelector('.cheques-hub > .ant-tabs > .ant-tabs-nav [aria-selected="true"]')?.textContent;

// The whole page renders with the UI kit, which is slow in jsdom on a busy machine.
describe('the cheques page', { timeout: 30_000 }, () => {
  beforeEach(() => signInForTests());
  afterEach(signOutForTests);
  it.each([
    ['/cheques', 'list'],
    ['/cheques/books', 'books'],
    ['/cheques/templates', 'templates'],
    ['/cheques/reports', 'reports'],
    ['/cheques/reports/', 'reports'],
    ['/cheques/unknown', 'list'],
  ])('the address %s chooses the tab %s', (path, tab) => {
    expect(hubTabOf(path)).toBe(tab);
  });

  it('routes every tab address to the page, and only addresses of its tabs', () => {
    const hubPaths = ROUTES.filter((r) => r.screen === 'ChequesHub').map((r) => r.path);
    expect(hubPaths.map(hubTabOf).sort()).toEqual(HUB_TABS.map((t) => t.key).sort());
  });

  it('opens on the tab its address names, with that tab built and the others not', async () => {
    installFakeHost((cmd) => (cmd === 'get_cheque_books' ? [] : null));
    renderHub('/cheques/books');
    expect(activeTabText()).toContain('دسته چک');
    expect(await screen.findByText('دسته چک‌ها', {}, { timeout: 10_000 })).toBeTruthy();
    expect(document.querySelector('.cheque-list-tab')).toBeNull();
    // A link to another tab while the page is open moves to that tab.
    fireEvent.click(screen.getByText('to reports'));
    await waitFor(() => expect(activeTabText()).toContain('گزارش و ورود داده'));
    expect(document.querySelector('.cheque-books-tab')).toBeNull();
  });

  it("an issued cheque's print action opens its print page", async () => {
    installFakeHost((cmd) => {
      if (cmd === 'get_cheques_issued') return [issued({ id: 42 })];
      if (cmd.endsWith('_stats'))
        return { total_count: 1, total_amount: 500, pending_amount: 500, cashed_amount: 0, bounced_amount: 0 };
      return [];
    });
    renderHub('/cheques');
    expect(activeTabText()).toContain('لیست چک‌ها');
    fireEvent.click(screen.getByText('چک‌های پرداختی'));
    fireEvent.click(await screen.findByText('چاپ', {}, { timeout: 10_000 }));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/cheques/print/42'));
  });
});
