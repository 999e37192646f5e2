import ExcelJS from 'exceljs';
import { afterEach, describe, expect, it } from 'vitest';
import { buildStyledWorkbook } from '../../src/output/excelStyle';
import { bookInput, bookUpdate, createdText, leavesOfBook } from '../../src/pages/cheques/books/chequeBooksLogic';
import { useChequeTemplateStore } from '../../src/pages/cheques/print/chequeTemplateStore';
import {
  detailRows,
  exportSheet,
  importSummaryText,
  monthlySeries,
  reportFigures,
  reportFilters,
  reportStatusLabel,
  statusSlices,
} from '../../src/pages/cheques/reports/chequeReportsLogic';
import type { ChequeExportRow, ChequeIssued, ChequeReportStats } from '../../src/transport/commands.gen';
import { installFakeHost, removeFakeHost } from './fakeHost';

const stats: ChequeReportStats = {
  status_stats: [
    { kind: 'received', status: 'pending', count: 2, total: 3000 },
    { kind: 'received', status: 'cashed', count: 1, total: 1000 },
    { kind: 'issued', status: 'issued', count: 3, total: 4500 },
    { kind: 'issued', status: 'cancelled', count: 1, total: 0 },
    { kind: 'other', status: 'odd', count: 1, total: 250 },
  ],
  // newest first, as the reply gives them
  monthly_stats: [
    { month: '2024-03', kind: 'issued', total: 4500 },
    { month: '2024-02', kind: 'received', total: 1000 },
    { month: '2024-01', kind: 'received', total: 3000 },
    { month: '', kind: 'received', total: 999 },
    { month: '2024-04', kind: 'issued', total: 0 },
  ],
};

describe('the report grouping', () => {
  it('adds received cheques to one figure and every other kind to the other', () => {
    expect(reportFigures(stats)).toEqual({ received: 4000, issued: 4750 });
    expect(reportFigures(null)).toEqual({ received: 0, issued: 0 });
  });

  it('slices the pie by kind and status, leaving out rows without money', () => {
    expect(statusSlices(stats)).toEqual([
      { name: 'دریافتی — در جریان', value: 3000 },
      { name: 'دریافتی — نقد شده', value: 1000 },
      { name: 'پرداختی — صادر شده', value: 4500 },
      { name: 'پرداختی — odd', value: 250 },
    ]);
  });

  it('orders the months oldest first with a series per kind, dropping empty months and rows without a month', () => {
    expect(monthlySeries(stats)).toEqual({
      months: ['2024-01', '2024-02', '2024-03'],
      series: [
        { name: 'پرداختی', values: [0, 0, 4500] },
        { name: 'دریافتی', values: [3000, 1000, 0] },
      ],
    });
    expect(monthlySeries({ status_stats: [], monthly_stats: [] })).toEqual({ months: [], series: [] });
  });

  it('lists one detail row per kind and status with the report labels', () => {
    expect(detailRows(stats).map((r) => [r.kind, r.status, r.count])).toEqual([
      ['دریافتی', 'در جریان', 2],
      ['دریافتی', 'نقد شده', 1],
      ['پرداختی', 'صادر شده', 3],
      ['پرداختی', 'باطل', 1],
      ['پرداختی', 'odd', 1],
    ]);
    expect(['transferred', 'delivered', 'unused', 'bounced'].map(reportStatusLabel)).toEqual([
      'واگذار شده',
      'تحویل شده',
      'خالی',
      'برگشتی',
    ]);
  });

  it('sends null for the filters left empty', () => {
    expect(reportFilters({ bank: '', start: null, end: '2024-05-01' })).toEqual({
      bank_name: null,
      start_date: null,
      end_date: '2024-05-01',
    });
  });

  it('words the import summary with Persian counts', () => {
    expect(
      importSummaryText({
        cheques_received: 12,
        cheques_issued: 3,
        books_imported: 1,
        templates_imported: 0,
        skipped: 4,
      }),
    ).toBe('وارد شد: ۱۲ دریافتی، ۳ پرداختی، ۱ دسته چک، ۰ قالب');
  });
});

const exportRow = (f: Partial<ChequeExportRow>): ChequeExportRow => ({
  kind: 'received',
  id: 1,
  cheque_number: '100',
  bank_name: 'بانک ملت',
  branch_name: null,
  amount: 0,
  issue_date: '2024-03-20',
  due_date: '2024-04-20',
  party_name: 'علی',
  status: 'pending',
  description: null,
  sayadi_number: null,
  ...f,
});

async function readBack(bytes: Uint8Array) {
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(bytes as unknown as ArrayBuffer);
  return wb.getWorksheet('چک‌ها')!;
}

describe('the cheques workbook', () => {
  it('has the title with count and sum, the rows with labels and Jalali dates, and a totals row', async () => {
    const rows = [
      exportRow({ amount: 1200000, description: '=HYPERLINK("x")', sayadi_number: '1234567890123456' }),
      exportRow({
        kind: 'issued',
        id: 2,
        cheque_number: '55',
        amount: 300000,
        status: 'cashed',
        branch_name: 'مرکزی',
        party_name: 'شرکت',
      }),
    ];
    const ws = await readBack(await buildStyledWorkbook([exportSheet(rows)]));
    expect(ws.getCell('A1').value).toBe('گزارش چک‌ها — 2 فقره، جمع 1,500,000');
    expect((ws.getRow(2).values as unknown[]).slice(1)).toEqual([
      'نوع',
      'شماره چک',
      'بانک',
      'شعبه',
      'مبلغ',
      'تاریخ صدور',
      'سررسید',
      'طرف حساب',
      'وضعیت',
      'بابت',
      'صیادی',
    ]);
    expect((ws.getRow(3).values as unknown[]).slice(1)).toEqual([
      'دریافتی',
      '100',
      'بانک ملت',
      '',
      1200000,
      '۱۴۰۳/۰۱/۰۱',
      '۱۴۰۳/۰۲/۰۱',
      'علی',
      'در جریان',
      '=HYPERLINK("x")',
      '1234567890123456',
    ]);
    expect(ws.getCell('A3').formula).toBeUndefined();
    expect(ws.getCell('J3').type).toBe(ExcelJS.ValueType.String);
    expect(ws.getRow(4).getCell(9).value).toBe('نقد شده');
    expect(ws.getRow(5).getCell(4).value).toBe('جمع');
    expect(ws.getRow(5).getCell(5).value).toBe(1500000);
    expect(ws.rowCount).toBe(5);
  });

  it('says there is no cheque, without a totals row, when nothing matched', async () => {
    const sheet = exportSheet([]);
    expect(sheet.totals).toBeNull();
    const ws = await readBack(await buildStyledWorkbook([sheet]));
    expect(ws.getCell('A1').value).toBe('گزارش چک‌ها — 0 فقره، جمع 0');
    expect(ws.getCell('A3').value).toBe('چکی برای نمایش وجود ندارد');
    expect(ws.rowCount).toBe(3);
  });
});

describe('the cheque-book form', () => {
  it('sends trimmed texts, null for the empty ones, the leaf count as a number and the Sayad start in Latin digits', () => {
    expect(
      bookInput({
        bank_name: ' بانک ملت ',
        account_holder: '  ',
        start_cheque_num: ' 1001 ',
        page_count: '25',
        start_sayadi_num: '۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶',
      }),
    ).toEqual({
      bank_name: 'بانک ملت',
      account_holder: null,
      branch_name: null,
      branch_code: null,
      c_series: null,
      account_number: null,
      card_number: null,
      sheba_number: null,
      description: null,
      start_cheque_num: '1001',
      page_count: 25,
      start_sayadi_num: '1234567890123456',
    });
    expect(
      bookInput({ bank_name: 'x', start_cheque_num: '1', page_count: 3, start_sayadi_num: '' }).start_sayadi_num,
    ).toBeNull();
  });

  it('sends no leaf fields when a book is edited', () => {
    const update = bookUpdate(4, { bank_name: 'بانک سپه', start_cheque_num: '9', page_count: 10, c_series: 'الف' });
    expect(update).toMatchObject({ id: 4, bank_name: 'بانک سپه', c_series: 'الف' });
    expect('start_cheque_num' in update || 'page_count' in update).toBe(false);
  });

  it('counts the new leaves in Persian digits', () => {
    expect(createdText(25)).toBe('دسته چک با ۲۵ برگ ایجاد شد');
  });

  it('shows a book its own blank leaves in number order', () => {
    const leaf = (id: number, cheque_number: string, cheque_book_id: number, status = 'unused') =>
      ({ id, cheque_number, cheque_book_id, status }) as ChequeIssued;
    const all = [leaf(1, '100', 1), leaf(2, '99', 1), leaf(3, '98', 2), leaf(4, '101', 1, 'issued')];
    expect(leavesOfBook(all, 1).map((l) => l.cheque_number)).toEqual(['99', '100']);
  });
});

describe('the template store', () => {
  afterEach(() => removeFakeHost());

  it('keeps only the latest report reply when an older one arrives after it', async () => {
    let release: (() => void) | null = null;
    installFakeHost(async (cmd, args) => {
      if (cmd !== 'get_cheque_report_stats') return null;
      const bank = (args.filters as { bank_name: string | null }).bank_name;
      if (bank === 'slow') await new Promise<void>((r) => (release = r));
      return {
        status_stats: [{ kind: 'received', status: 'pending', count: 1, total: bank === 'slow' ? 1 : 2 }],
        monthly_stats: [],
      };
    });
    const store = useChequeTemplateStore.getState();
    const older = store.fetchReportStats({ bank_name: 'slow' });
    await new Promise((r) => setTimeout(r, 10));
    await store.fetchReportStats({ bank_name: 'fast' });
    release!();
    expect(await older).toBeNull();
    expect(useChequeTemplateStore.getState().reportStats?.status_stats[0].total).toBe(2);
  });

  it('refetches after a save and keeps its lists when a fetch fails', async () => {
    const calls: string[] = [];
    let failing = false;
    installFakeHost((cmd) => {
      calls.push(cmd);
      if (failing) throw new Error('خطای پایگاه داده');
      if (cmd === 'save_cheque_print_template') return 7;
      if (cmd === 'get_cheque_print_templates')
        return [{ id: 7, name: 'ملت', width: 170, height: 85, items: '{}', is_default: false, created_at: '' }];
      return null;
    });
    const store = useChequeTemplateStore.getState();
    expect(
      await store.saveTemplate({ id: null, name: 'ملت', width: 170, height: 85, items: '{}', is_default: false }),
    ).toBe(7);
    expect(calls).toEqual([
      'save_cheque_print_template',
      'get_cheque_print_templates',
      'get_default_cheque_print_template',
    ]);
    expect(useChequeTemplateStore.getState().templates.map((t) => t.id)).toEqual([7]);
    failing = true;
    await store.fetchTemplates();
    expect(useChequeTemplateStore.getState().templates.map((t) => t.id)).toEqual([7]);
    expect(useChequeTemplateStore.getState().loading).toBe(false);
  });
});
