import ExcelJS from 'exceljs';
import { afterEach, describe, expect, it } from 'vitest';
import type { DataExport, HealthReport } from '../../src/services/reports';
import {
  buildBalancesSheet,
  buildFullExport,
  buildHealthSheet,
  buildSectionSheet,
  chosenGroups,
  columnType,
  EXPORT_GROUPS,
  formatExportCell,
  fullExportSheets,
  orderedColumns,
  sectionColumnType,
} from '../../src/widgets/data/fullExport';
import { installFakeHost, removeFakeHost } from './fakeHost';

afterEach(() => removeFakeHost());

describe('column typing', () => {
  it.each([
    ['national_id', 'text'],
    ['phone', 'text'],
    ['card_number', 'text'],
    ['installment_number', 'integer'],
    ['number_of_installments', 'integer'],
    ['invoice_number', 'text'],
    ['date', 'date'],
    ['due_date', 'date'],
    ['created_at', 'date'],
    ['is_active', 'text'],
    ['has_cheque', 'text'],
    ['tax_enabled', 'text'],
    ['moves_money', 'text'],
    ['current_stock', 'decimal'],
    ['tax_rate', 'decimal'],
    ['quantity_remaining', 'decimal'],
    ['id', 'integer'],
    ['contact_id', 'integer'],
    ['recipient_count', 'integer'],
    ['currency_precision', 'integer'],
    ['installment_period', 'integer'],
    ['total_amount', 'money'],
    ['unit_price', 'money'],
    ['balance_after', 'money'],
    ['debt_total', 'money'],
    ['name', 'text'],
  ])('%s is %s', (name, type) => {
    expect(columnType(name)).toBe(type);
  });

  it('writes a numeric column as text once one of its values is not a number', () => {
    expect(sectionColumnType('amount', [{ amount: 10 }, { amount: '' }, { amount: null }, { amount: '12.5' }])).toBe(
      'money',
    );
    expect(sectionColumnType('amount', [{ amount: 10 }, { amount: 'ده هزار' }])).toBe('text');
    expect(sectionColumnType('id', [{ id: 1 }, { id: Infinity }])).toBe('text');
  });

  it('puts the identifying columns first, the rest in the reply order', () => {
    expect(orderedColumns(['notes', 'date', 'amount', 'name', 'id', 'code'])).toEqual([
      'id',
      'code',
      'name',
      'date',
      'notes',
      'amount',
    ]);
  });
});

describe('cell values', () => {
  it.each([
    ['documents', 'notes', null, 'text', null],
    ['documents', 'notes', '', 'text', null],
    ['documents', 'date', '2024-03-20', 'date', '۱۴۰۳/۰۱/۰۱'],
    ['documents', 'created_at', '2024-03-20 14:05:00', 'date', '۱۴۰۳/۰۱/۰۱ ۱۴:۰۵'],
    ['documents', 'date', 'not a date', 'date', null],
    ['products', 'is_active', 1, 'text', 'بله'],
    ['products', 'is_active', 'true', 'text', 'بله'],
    ['products', 'is_active', 0, 'text', 'خیر'],
    ['contacts', 'type', 'customer', 'text', 'مشتری'],
    ['documents', 'status', 'partial', 'text', 'پرداخت جزئی'],
    ['documents', 'status', 'archived', 'text', 'archived'],
    ['expenses', 'payment_status', 'cancelled', 'text', 'لغو شده'],
    ['cheques_issued', 'status', 'delivered', 'text', 'تحویل شده'],
    ['contact_manual_payments', 'payment_type', 'pay_to_customer', 'text', 'پرداخت به طرف‌حساب'],
    ['documents', 'payment_type', 'cash', 'text', 'نقدی'],
    // the section's own labels of a column win over the general ones
    ['contact_manual_payments', 'payment_type', 'credit', 'text', 'credit'],
    ['document_items', 'tax_mode', 'fixed', 'text', 'مبلغ ثابت'],
    ['document_items', 'tax_mode', 'percent', 'text', 'درصدی'],
    ['manual_debts', 'debt_type', 'payable', 'text', 'بدهی (قرض گرفته‌شده)'],
    ['document_items', 'line_total', '1500', 'money', 1500],
    ['account_ledger_entries', 'source_type', 'document_payment', 'text', 'پرداخت فاکتور'],
    ['account_ledger_entries', 'source_type', 'expense', 'text', 'هزینه'],
    ['account_ledger_entries', 'source_type', 'income', 'text', 'درآمد'],
    // data that looks like a formula stays a text
    ['contacts', 'name', '=HYPERLINK("http://x")', 'text', '=HYPERLINK("http://x")'],
  ])('%s.%s %j', (section, column, raw, type, expected) => {
    expect(formatExportCell(section, column, raw, type as never)).toEqual(expected);
  });

  it('orders, heads and labels the columns of a section sheet', () => {
    const sheet = buildSectionSheet({
      key: 'documents',
      columns: ['status', 'id', 'description', 'total_amount'],
      rows: [{ status: 'paid', id: 7, description: 'x', total_amount: 1200 }],
      skipped: false,
    });
    expect(sheet.name).toBe('فاکتورها');
    expect(sheet.title).toBe('فاکتورها — 1 ردیف');
    expect(sheet.columns.map((c) => [c.header, c.type, c.wrap])).toEqual([
      ['شناسه', 'int', false],
      ['وضعیت', undefined, false],
      ['شرح', undefined, true],
      ['مبلغ کل', 'money', false],
    ]);
    expect(sheet.rows).toEqual([{ id: 7, status: 'تسویه‌شده', description: 'x', total_amount: 1200 }]);
  });

  it('writes a reorder point as a number, and people and categories by name in place of their ids', () => {
    const products = buildSectionSheet({
      key: 'products',
      columns: ['id', 'reorder_point', 'created_by', 'created_by_name', 'created_by_username'],
      rows: [
        { id: 1, reorder_point: 0, created_by: 1, created_by_name: 'مریم کاظمی', created_by_username: 'maryam' },
        { id: 2, reorder_point: '2.5', created_by: 2, created_by_name: '', created_by_username: 'ali' },
        { id: 3, reorder_point: null, created_by: 9, created_by_name: null, created_by_username: null },
        { id: 4, reorder_point: 1, created_by: null, created_by_name: null, created_by_username: null },
      ],
      skipped: false,
    });
    expect(products.columns.map((c) => [c.key, c.header, c.type])).toEqual([
      ['id', 'شناسه', 'int'],
      ['reorder_point', 'نقطه سفارش', 'decimal'],
      ['created_by', 'ثبت‌کننده', undefined],
    ]);
    expect((products.rows as Record<string, unknown>[]).map((r) => [r.reorder_point, r.created_by])).toEqual([
      [0, 'مریم کاظمی'],
      [2.5, 'ali'],
      [null, '#9'],
      [1, null],
    ]);
    const expenses = buildSectionSheet({
      key: 'expenses',
      columns: ['id', 'category_id', 'category_name'],
      rows: [{ id: 1, category_id: 4, category_name: 'اجاره مغازه' }],
      skipped: false,
    });
    expect(expenses.columns.map((c) => c.header)).toEqual(['شناسه', 'دسته']);
    expect(expenses.rows).toEqual([{ id: 1, category_id: 'اجاره مغازه' }]);
  });

  it('tells a table missing from this database from an empty one', () => {
    const skipped = buildSectionSheet({ key: 'sms_templates', columns: [], rows: [], skipped: true });
    const empty = buildSectionSheet({ key: 'unknown_table', columns: ['id'], rows: [], skipped: false });
    expect([skipped.name, skipped.emptyText]).toEqual(['قالب‌های پیامک', 'این جدول در نسخه فعلی دیتابیس وجود ندارد']);
    expect([empty.name, empty.title, empty.emptyText]).toEqual([
      'unknown_table',
      'unknown_table — 0 ردیف',
      'رکوردی ثبت نشده است',
    ]);
  });
});

describe('the balances sheet', () => {
  it('sorts by the balance, splits debtors from creditors and totals them', () => {
    const sheet = buildBalancesSheet({
      key: 'contact_balances',
      columns: [],
      skipped: false,
      rows: [
        { contact_name: 'ب', type: 'supplier', net_balance: -3000, has_cheque: 0, document_count: 1 },
        { contact_name: 'الف', type: 'customer', net_balance: 12500, has_cheque: 1, document_count: 2 },
        { contact_name: null, type: null, net_balance: 0, document_count: null },
      ],
    });
    expect(
      sheet.rows.map((r) => [(r as Record<string, unknown>).contact, (r as Record<string, unknown>).state]),
    ).toEqual([
      ['الف', 'بدهکار'],
      ['', 'تسویه'],
      ['ب', 'بستانکار'],
    ]);
    expect(sheet.rows[2]).toMatchObject({ debtor: null, creditor: 3000, cheque: 'خیر', type: 'تامین‌کننده' });
    expect(sheet.totals).toMatchObject({
      contact: 'جمع',
      debtor: 12500,
      creditor: 3000,
      state: 'خالص بدهکار',
      document_count: 3,
    });
    expect(sheet.title).toBe('طلبکار و بدهکار — جمع بدهکاران 12,500، جمع بستانکاران 3,000');
    expect(sheet.titleTone).toBe('success');
  });

  it('says so when no contact has any business', () => {
    const sheet = buildBalancesSheet({ key: 'contact_balances', columns: [], rows: [], skipped: false });
    expect([sheet.title, sheet.titleTone, sheet.totals]).toEqual([
      'طلبکار و بدهکار — طرف‌حسابی با گردش وجود ندارد',
      'info',
      null,
    ]);
  });
});

const check = (over: Partial<HealthReport['checks'][number]>): HealthReport['checks'][number] => ({
  key: 'k',
  group: 'حسابها',
  title: 'مانده حساب',
  hint: 'راهنما',
  severity: 'error',
  count: 0,
  items: [],
  ...over,
});

describe('the health sheet', () => {
  it('lists each item, a row for a check without items and the overflow row', () => {
    const sheet = buildHealthSheet({
      checked_at: '2024-03-20 10:00:00',
      errors: 1,
      warnings: 1,
      checks: [
        check({ key: 'a', count: 3, items: [{ label: 'فاکتور ۱', detail: 'اختلاف' }] }),
        check({ key: 'b', severity: 'warning', count: 1, items: [] }),
        check({ key: 'c', severity: 'odd', count: 0 }),
      ],
    });
    expect(
      sheet.rows.map((r) => [(r as Record<string, unknown>).severity, (r as Record<string, unknown>).item]),
    ).toEqual([
      ['خطا', 'فاکتور ۱'],
      ['خطا', '… و 2 مورد دیگر'],
      ['هشدار', ''],
      ['هشدار', '… و 1 مورد دیگر'],
    ]);
    expect([sheet.title, sheet.titleTone]).toEqual(['مغایرت‌گیری — 1 خطا و 1 هشدار', 'danger']);
  });

  it('shows a clean report as such', () => {
    const sheet = buildHealthSheet({ checked_at: '', errors: 0, warnings: 0, checks: [check({ count: 0 })] });
    expect([sheet.title, sheet.titleTone, sheet.rows.length]).toEqual(['مغایرت‌گیری — موردی یافت نشد', 'success', 0]);
  });
});

describe('building the workbook', () => {
  it('keeps the groups of the list in its own order, unknown keys dropped', () => {
    expect(chosenGroups(['health', 'base', 'nothing']).map((g) => g.key)).toEqual(['base', 'health']);
    expect(chosenGroups(null)).toHaveLength(EXPORT_GROUPS.length);
  });

  it('refuses a choice of no known group before any command', async () => {
    const calls: string[] = [];
    installFakeHost((cmd) => void calls.push(cmd));
    await expect(buildFullExport({ groups: ['nothing'] })).rejects.toThrow('حداقل یک گروه را انتخاب کنید');
    expect(calls).toEqual([]);
  });

  it('asks once for the chosen sections and writes index, information and data sheets with their links', async () => {
    const health: HealthReport = {
      checked_at: '2024-03-20 10:00:00',
      errors: 1,
      warnings: 0,
      checks: [check({ count: 30, items: Array.from({ length: 20 }, (_, i) => ({ label: `مورد ${i}`, detail: '' })) })],
    };
    const reply: DataExport = {
      generated_at: '2024-03-20T10:00:00+03:30',
      app_version: '3.8.7',
      schema_version: 12,
      sections: [
        {
          key: 'contacts',
          columns: ['name', 'id', 'phone'],
          rows: [
            { id: 1, name: 'علی', phone: '09120000000' },
            { id: 2, name: '=1+1', phone: null },
          ],
          skipped: false,
        },
        // two sections whose sheet names would collide once cut to the workbook's limit
        { key: 'x'.repeat(40), columns: ['id'], rows: [], skipped: false },
        { key: 'x'.repeat(41), columns: ['id'], rows: [], skipped: true },
      ],
      health,
    };
    const asked: unknown[] = [];
    installFakeHost((cmd, args) => {
      asked.push([cmd, args]);
      return reply;
    });
    const progress: string[] = [];
    const result = await buildFullExport({ groups: ['health', 'base'], onProgress: (t) => progress.push(t) });
    expect(asked).toEqual([
      [
        'export_all_data',
        { only: ['contacts', 'products', 'tags', 'contact_tags', 'expense_categories', 'income_categories', 'health'] },
      ],
    ]);
    expect(progress).toEqual(['در حال خواندن اطلاعات از دیتابیس…', 'در حال ساخت شیت‌ها…', 'در حال نوشتن فایل اکسل…']);
    expect([result.sheetCount, result.rowCount]).toEqual([6, 23]);

    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load(result.bytes as unknown as ArrayBuffer);
    const names = wb.worksheets.map((w) => w.name);
    expect(names).toEqual([
      'فهرست',
      'مشخصات خروجی',
      'طرف‌حساب‌ها',
      'x'.repeat(31),
      `${'x'.repeat(29)}-2`,
      'مغایرت‌گیری',
    ]);

    const index = wb.getWorksheet('فهرست')!;
    // title, header, then one row per data sheet linking to its title cell
    const link = index.getRow(3).getCell(2).value as { text: string; hyperlink: string };
    expect(link.text).toBe('طرف‌حساب‌ها');
    expect(link.hyperlink).toBe("#'طرف‌حساب‌ها'!A2");
    expect(index.getRow(3).getCell(4).value).toBe(2);
    expect([index.getRow(7).getCell(2).value, index.getRow(7).getCell(4).value]).toEqual(['جمع', 23]);

    const contacts = wb.getWorksheet('طرف‌حساب‌ها')!;
    const back = contacts.getRow(1).getCell(1).value as { text: string; hyperlink: string };
    expect([back.text, back.hyperlink]).toEqual(['⬅ بازگشت به فهرست', "#'فهرست'!A1"]);
    const { sheets } = fullExportSheets(reply, chosenGroups(['health', 'base']));
    expect(sheets[0].backLink).toBeUndefined();
    expect(sheets.slice(1).map((d) => d.backLink?.tooltip)).toEqual(Array(5).fill('بازگشت به شیت «فهرست»'));
    expect(contacts.getRow(2).getCell(1).value).toBe('طرف‌حساب‌ها — 2 ردیف');
    expect(contacts.getRow(3).values).toEqual([undefined, 'شناسه', 'نام', 'تلفن']);
    expect(contacts.getRow(4).values).toEqual([undefined, 1, 'علی', '09120000000']);
    // a name that looks like a formula is written as the text it is
    expect(contacts.getRow(5).getCell(2).value).toBe('=1+1');
    expect(contacts.getRow(5).getCell(2).type).toBe(ExcelJS.ValueType.String);

    const healthSheet = wb.getWorksheet('مغایرت‌گیری')!;
    expect(healthSheet.getRow(24).getCell(5).value).toBe('… و 10 مورد دیگر');

    const info = wb.getWorksheet('مشخصات خروجی')!;
    expect(info.getRow(7).values).toEqual([undefined, 'گروه‌های انتخاب‌شده', 'اطلاعات پایه، مغایرت‌گیری']);
    expect(info.getRow(6).getCell(2).value).toBe('12');
  });
});
