import ExcelJS from 'exceljs';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildStyledWorkbook } from '../../src/output/excelStyle';
import type { AccountLedgerEntry, FinancialAccount } from '../../src/services/accounts';
import { jalaliPickerValue } from '../../src/formatting/pickerDates';
import {
  accountFormValues,
  accountInput,
  accountLedgerSheet,
  allAccountsSheet,
  buildAccountLedgerPrint,
  copyAllText,
  copyItems,
  deleteTexts,
  entryAction,
  ledgerEntryLabel,
  ledgerFileName,
  searchLedger,
  signedAmountText,
  TRANSFER_DATE_REQUIRED,
  transferInput,
  withAccountBalance,
  type AccountValues,
} from '../../src/pages/accounts/accountsLogic';
import { useAccountStore } from '../../src/stores/accountStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

const entry = (
  id: number,
  entry_date: string,
  amount: number,
  fields: Partial<AccountLedgerEntry> = {},
): AccountLedgerEntry => ({
  id,
  account_id: 1,
  entry_date,
  amount,
  direction: amount >= 0 ? 'in' : 'out',
  source_type: 'income',
  created_at: entry_date,
  ...fields,
});
const account: FinancialAccount = {
  id: 1,
  name: 'بانک ملت',
  account_type: 'bank',
  initial_balance: 0,
  balance: 400,
  bank_name: 'ملت',
  holder_name: ' رضا ',
  iban: '',
  is_default: true,
  is_active: true,
  created_at: '',
};
const money = { currencyLabel: 'تومان', precision: 0 };
// Reply order is not date order.
const entries = [
  entry(3, '2024-03-01', 100),
  entry(1, '2024-01-01', 500),
  entry(2, '2024-02-01', -200, { description: 'اجاره', counterparty_account_name: 'صندوق' }),
];

describe('the ordered ledger', () => {
  it('runs the balance in date order whatever order the reply had', () => {
    expect(withAccountBalance(entries).map((e) => [e.rowNumber, e.id, e.runningBalance])).toEqual([
      [1, 1, 500],
      [2, 2, 300],
      [3, 3, 400],
    ]);
    expect(
      withAccountBalance([entry(9, '2024-01-01', 5), entry(4, '2024-01-01', Number.NaN)]).map((e) => [
        e.id,
        e.runningBalance,
      ]),
    ).toEqual([
      [4, 0],
      [9, 5],
    ]);
  });

  it('signs amounts with a true minus and shows zero as a dash', () => {
    expect(signedAmountText(-200, 0)).toBe('\u2212۲۰۰');
    expect(signedAmountText(1500, 0)).toBe('+۱٬۵۰۰');
    expect(signedAmountText(0, 0)).toBe('—');
  });

  it('prints the running balances, the type line and the stored balance', () => {
    const html = buildAccountLedgerPrint(account, entries, money);
    const balances = [...html.matchAll(/<td>([۰-۹٬]+)<\/td><td>(?:صندوق|—)/g)].map((m) => m[1]);
    expect(balances).toEqual(['۵۰۰', '۳۰۰', '۴۰۰']);
    expect(html).toContain('نوع: بانک · ملت');
    expect(html).toContain('\u2212۲۰۰');
    expect(buildAccountLedgerPrint(account, [], money)).toContain('گردشی ثبت نشده');
  });
});

describe('entry kinds', () => {
  it.each([
    ['opening', undefined, 'none', 'موجودی اولیه'],
    ['opening_adjustment', undefined, 'none', 'تعدیل موجودی اولیه'],
    ['transfer', 7, 'cancel-transfer', 'انتقال'],
    ['transfer', undefined, 'none', 'انتقال'],
    ['cheque_cashed', 3, 'delete', 'نقد شدن چک'],
    ['mystery', 3, 'delete', 'mystery'],
  ])('%s offers %s', (source_type, source_id, action, label) => {
    const e = entry(1, '2024-01-01', 10, { source_type, source_id });
    expect(entryAction(e)).toBe(action);
    expect(ledgerEntryLabel(e)).toBe(label);
  });

  it('names the invoices of a manual payment and offers detach only where the source allows it', () => {
    expect(ledgerEntryLabel({ source_type: 'manual_payment', linked_invoice_numbers: 'F-1,F-2' })).toBe(
      'پرداخت دستی — فاکتور F-1,F-2',
    );
    expect(ledgerEntryLabel({ source_type: 'manual_payment', linked_invoice_numbers: null })).toBe(
      'دریافت/پرداخت طرف‌حساب',
    );
    expect(deleteTexts('cheque_cashed').detach).toBeNull();
    expect(deleteTexts('manual_debt_opening')).toEqual(deleteTexts('manual_debt_payment'));
    expect(deleteTexts('unknown')).toEqual({ full: 'رکورد منبع مرتبط با این تراکنش نیز حذف می‌شود.', detach: null });
  });

  it('searches the label, description and counterparty', () => {
    expect(searchLedger(entries, ' اجاره ').map((e) => e.id)).toEqual([2]);
    expect(searchLedger(entries, 'صندوق').map((e) => e.id)).toEqual([2]);
    expect(searchLedger(entries, 'درآمد')).toHaveLength(3);
  });

  it('copies only present values, trimmed', () => {
    const items = copyItems(account);
    expect(items).toEqual([
      { label: 'نام حساب', value: 'بانک ملت' },
      { label: 'نام دارنده حساب', value: 'رضا' },
    ]);
    expect(copyAllText(items)).toBe('نام حساب: بانک ملت\nنام دارنده حساب: رضا');
  });
});

describe('ledger workbooks', () => {
  it('writes the one-account sheet with its final balance and the all-accounts sheet with the account column', async () => {
    const one = accountLedgerSheet(
      { ...account, name: 'a/b' },
      [entry(1, '2024-01-01', 500), entry(2, '2024-01-02', -1700)],
      'تومان',
    );
    expect(one.title).toBe('گردش حساب a/b — موجودی نهایی: -1,200 تومان');
    expect(one.titleTone).toBe('danger');
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load(
      (await buildStyledWorkbook([one, allAccountsSheet([{ account, entries }], 'تومان')])).buffer as ArrayBuffer,
    );
    const sheet = wb.getWorksheet('گردش-حساب')!;
    const last = sheet.lastRow!;
    expect(last.getCell(7).value).toBe('موجودی نهایی');
    expect(last.getCell(5).value).toBe(-1200);
    const all = wb.getWorksheet('همه-حساب‌ها')!;
    expect(all.getCell('A1').value).toBe('گردش همه حساب‌ها — 3 تراکنش');
    expect(all.getRow(3).getCell(1).value).toBe('بانک ملت');
    expect(ledgerFileName('a/b:c')).toMatch(/^ledger-a-b-c-\d{4}-\d{2}-\d{2}\.xlsx$/);
    expect(ledgerFileName('  ')).toMatch(/^ledger-account-/);
  });
});

describe('the records of the account and transfer dialogs', () => {
  const full: FinancialAccount = {
    ...account,
    initial_balance: 2500,
    bank_name: 'ملت',
    branch_name: 'مرکزی',
    holder_name: 'رضا',
    account_number: '123-4',
    card_number: '6104 3300',
    iban: 'IR12',
    color: '#ff0000',
    is_default: false,
    notes: 'حساب جاری',
  };

  it('saves an edited account back with every field it opened with', () => {
    const { id: _id, balance: _balance, is_active: _active, created_at: _created, ...fields } = full;
    expect(accountInput(accountFormValues(full) as AccountValues, true)).toEqual(fields);
  });

  it.each<{ name: string; values: AccountValues; editing: boolean; sent: Partial<ReturnType<typeof accountInput>> }>([
    {
      name: 'a new account, its name trimmed and no opening balance read as 0',
      values: { ...(accountFormValues(null) as AccountValues), name: '  صندوق  ', initial_balance: null },
      editing: false,
      sent: { name: 'صندوق', account_type: 'bank', initial_balance: 0, is_default: false, color: '#3b82f6' },
    },
    {
      name: 'an edited account, its name as typed and the balance made whole',
      values: { name: ' ملت ', account_type: 'cash', initial_balance: 1200.6, is_default: undefined },
      editing: true,
      sent: { name: ' ملت ', account_type: 'cash', initial_balance: 1201, is_default: false },
    },
  ])('sends $name', ({ values, editing, sent }) => {
    expect(accountInput(values, editing)).toMatchObject(sent);
  });

  it.each([
    {
      name: 'a whole amount and a Gregorian date',
      date: jalaliPickerValue(new Date(2024, 2, 20)),
      amount: 1500.6,
      out: { transfer: { source_account_id: 1, destination_account_id: 2, amount: 1501, transfer_date: '2024-03-20' } },
    },
    { name: 'no date', date: null, amount: 10, out: { refused: TRANSFER_DATE_REQUIRED } },
    {
      name: 'a date that is no day',
      date: jalaliPickerValue(new Date(Number.NaN)),
      amount: 10,
      out: { refused: TRANSFER_DATE_REQUIRED },
    },
  ])('reads a transfer of $name', ({ date, amount, out }) => {
    const got = transferInput({
      source_account_id: 1,
      destination_account_id: 2,
      amount,
      transfer_date: date,
      description: 'جابجایی',
    });
    expect(got).toMatchObject(out);
  });
});

describe('the account store', () => {
  beforeEach(() => signInForTests());
  afterEach(() => {
    removeFakeHost();
    signOutForTests();
  });

  it('keeps the open ledger in step with each change it makes', async () => {
    const calls: string[] = [];
    installFakeHost((cmd, args) => {
      calls.push(args.accountId === undefined ? cmd : `${cmd} ${String(args.accountId)}`);
      if (cmd === 'get_financial_accounts') return [account];
      if (cmd === 'get_accounts_summary') return [400, 1];
      if (cmd === 'get_account_ledger') return entries;
      if (cmd === 'update_financial_account' && args.id === 2) throw new Error('حساب یافت نشد');
      return null;
    });
    const store = useAccountStore.getState();
    await store.fetchLedger(1);
    // Each change reads the list and its totals again; the open ledger is read
    // again after it unless the change was to another account.
    const steps: { name: string; run: () => Promise<unknown>; command: string; ledger: string[] }[] = [
      {
        name: 'update of the open account',
        run: () => store.updateAccount(1, {} as never),
        command: 'update_financial_account',
        ledger: ['get_account_ledger 1'],
      },
      {
        name: 'update of another account',
        run: () => store.updateAccount(5, {} as never),
        command: 'update_financial_account',
        ledger: [],
      },
      {
        name: 'transfer',
        run: () => store.transfer({} as never),
        command: 'transfer_between_accounts',
        ledger: ['get_account_ledger 1'],
      },
      {
        name: 'cancelled transfer',
        run: () => store.cancelTransfer(8),
        command: 'cancel_account_transfer',
        ledger: ['get_account_ledger 1'],
      },
    ];
    for (const { name, run, command, ledger } of steps) {
      calls.length = 0;
      await run();
      expect(calls[0], name).toBe(command);
      expect(calls.slice(1, 3).sort(), name).toEqual(['get_accounts_summary', 'get_financial_accounts']);
      expect(calls.slice(3), name).toEqual(ledger);
    }
    expect(useAccountStore.getState()).toMatchObject({ accounts: [account], totalBalance: 400, accountCount: 1 });

    // A refused change reads nothing again and keeps its text.
    calls.length = 0;
    await expect(store.updateAccount(2, {} as never)).rejects.toThrow('حساب یافت نشد');
    expect(calls).toEqual(['update_financial_account']);
    expect(useAccountStore.getState()).toMatchObject({ loading: false, error: 'حساب یافت نشد' });

    // Deleting the open account closes its ledger.
    await store.deleteAccount(1);
    expect(useAccountStore.getState()).toMatchObject({ ledger: [], ledgerAccountId: null });
  });
});
