import ExcelJS from 'exceljs';
import { afterEach, describe, expect, it } from 'vitest';
import { amountInWords } from '../../src/output/amountInWords';
import {
  buildStyledWorkbook,
  isSafeLinkTarget,
  safeFileNamePart,
  saveWorkbookWithDialog,
  sheetLink,
  uniqueSheetNames,
} from '../../src/output/excelStyle';
import { base64ToBytes, bytesToBase64, saveBytes, withExtension } from '../../src/output/fileTransfer';
import { imageMimeType, imageToDataUrl } from '../../src/output/imageDataUrl';
import { pageMarginFromHtml, pageSlices } from '../../src/output/pdf';
import { installFakeHost, removeFakeHost } from './fakeHost';

afterEach(() => removeFakeHost());

describe('amount in words', () => {
  it.each([
    [0, undefined, 'صفر'],
    [1250000, 'تومان', 'یک میلیون و دویست و پنجاه هزار تومان'],
    [1001, undefined, 'یک هزار و یک'],
    [-15.7, undefined, 'پانزده'],
    [210, undefined, 'دویست و ده'],
    [19, '   ', 'نوزده'],
    [1_000_000_000_000, 'ریال', 'یک هزار میلیارد ریال'],
    ['abc', undefined, 'صفر'],
    [999_999, undefined, 'نهصد و نود و نه هزار و نهصد و نود و نه'],
  ])('%s %s', (amount, label, words) => {
    expect(amountInWords(amount, label)).toBe(words);
  });
});

describe('file names, sheet names and links', () => {
  it('sheet names are cleaned, cut to 31 characters and made unique', () => {
    expect(uniqueSheetNames([{ name: 'a/b' }, { name: 'فاکتورها' }, { name: 'فاکتورها' }, { name: '  ' }])).toEqual([
      'a-b',
      'فاکتورها',
      'فاکتورها-2',
      'Sheet4',
    ]);
    expect(uniqueSheetNames([{ name: 'X' }, { name: 'X' }, { name: 'X-2' }])).toEqual(['X', 'X-2', 'X-2-2']);
    const long = 'ن'.repeat(40);
    const names = uniqueSheetNames([{ name: long }, { name: long }]);
    expect(names.map((n) => [...n].length)).toEqual([31, 31]);
    expect(names[1].endsWith('-2')).toBe(true);
  });

  it('file name parts, extensions and internal links', () => {
    expect(safeFileNamePart('گزارش: فروش / آذر ۱۴۰۳')).toBe('گزارش--فروش---آذر-۱۴۰۳');
    expect(safeFileNamePart('  ')).toBe('export');
    expect(withExtension('/tmp/out', '.pdf')).toBe('/tmp/out.pdf');
    expect(withExtension('/tmp/OUT.PDF', '.pdf')).toBe('/tmp/OUT.PDF');
    expect(sheetLink("O'Brien")).toBe("#'O''Brien'!A1");
    expect(['#x!A1', 'https://a.ir', 'file:///etc/passwd', 'javascript:alert(1)'].map(isSafeLinkTarget)).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });

  it('a page margin comes from the first @page rule that gives one in mm', () => {
    expect(pageMarginFromHtml('<style>@page { size: A4; margin: 0 } @page { margin: 12.5mm }</style>')).toBe(12.5);
    expect(pageMarginFromHtml('<p>no rules</p>')).toBe(10);
  });
});

describe('styled workbook', () => {
  it('reads back with its title, header, formats, totals, merges and right-to-left view', async () => {
    const bytes = await buildStyledWorkbook([
      {
        name: 'کالا/خدمات',
        title: 'گزارش',
        titleTone: 'danger',
        columns: [
          { header: 'نام', key: 'name', link: (r) => (r as { url?: string }).url ?? null },
          { header: 'مبلغ', key: 'amount', type: 'money' },
          { header: 'مقدار', key: 'qty', type: 'decimal' },
        ],
        rows: [
          { name: 'پیچ', amount: 12500, qty: 1.5, url: 'https://example.ir/a' },
          { name: '=1+1', amount: 'not a number', qty: null, url: 'file:///etc/passwd' },
        ],
        totals: { name: 'جمع', amount: 12500 },
      },
      { name: 'خالی', columns: [{ header: 'a' }, { header: 'b' }], rows: [] },
    ]);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load(bytes as unknown as ArrayBuffer);
    const [ws, empty] = wb.worksheets;
    expect(ws.name).toBe('کالا-خدمات');
    expect(ws.views[0].rightToLeft).toBe(true);
    expect(ws.getCell('A1').value).toBe('گزارش');
    expect(ws.getCell('A1').fill).toMatchObject({ fgColor: { argb: 'FFFFF1F0' } });
    expect(ws.model.merges).toContain('A1:C1');
    expect(ws.getRow(2).values).toEqual([undefined, 'نام', 'مبلغ', 'مقدار']);
    expect(ws.getCell('B3').value).toBe(12500);
    expect(ws.getCell('B3').numFmt).toBe('#,##0');
    expect(ws.getCell('C3').numFmt).toBe('#,##0.##');
    expect(ws.getCell('A3').value).toMatchObject({ hyperlink: 'https://example.ir/a' });
    // a formula-looking text stays text, a file: link is not written, a bad number is empty
    expect(ws.getCell('A4').value).toBe('=1+1');
    expect(ws.getCell('A4').type).toBe(ExcelJS.ValueType.String);
    expect(ws.getCell('B4').value).toBeNull();
    expect(ws.getCell('A5').value).toBe('جمع');
    expect(ws.getCell('A5').font.bold).toBe(true);
    expect(ws.autoFilter).toBe('A2:C2');
    expect(empty.getCell('A2').value).toBe('رکوردی برای نمایش وجود ندارد');
    expect(empty.model.merges).toContain('A2:B2');
  });

  it('saving in the window asks the native dialog, adds the extension and writes Base64', async () => {
    const calls: [string, Record<string, unknown>][] = [];
    installFakeHost((cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'save_excel_file_dialog') return '/home/u/products';
      return null;
    });
    const bytes = new Uint8Array(70_000).map((_, i) => i % 256);
    expect(await saveWorkbookWithDialog(bytes, 'products-2024-01-01.xlsx')).toBe('/home/u/products.xlsx');
    expect(calls[0]).toEqual(['save_excel_file_dialog', { defaultPath: 'products-2024-01-01.xlsx' }]);
    expect(calls[1][0]).toBe('write_file_base64');
    expect(calls[1][1].path).toBe('/home/u/products.xlsx');
    expect(Uint8Array.from(atob(String(calls[1][1].base64Data)), (c) => c.charCodeAt(0))).toEqual(bytes);
  });

  it('a cancelled dialog writes nothing and a refused write is thrown as its text', async () => {
    const calls: string[] = [];
    let answer: string | null = null;
    installFakeHost((cmd) => {
      calls.push(cmd);
      if (cmd === 'save_pdf_file_dialog') return answer;
      if (cmd === 'write_file_base64') throw new Error('Permission denied (os error 13)');
      return null;
    });
    expect(await saveBytes('pdf', new Uint8Array([1]), 'a.pdf')).toEqual({ saved: false, cancelled: true });
    expect(calls).toEqual(['save_pdf_file_dialog']);
    answer = '/root/a.PDF';
    await expect(saveBytes('pdf', new Uint8Array([1]), 'a.pdf')).rejects.toThrow('Permission denied (os error 13)');
  });
});

describe('images as data URLs', () => {
  it('types by extension and gives null for a blank path or a failed read', async () => {
    expect(['a.PNG', 'b.jpeg', 'c.JPG', 'd.webp', 'e.gif', 'f.bmp', 'noext'].map(imageMimeType)).toEqual([
      'image/png',
      'image/jpeg',
      'image/jpeg',
      'image/webp',
      'image/gif',
      'image/png',
      'image/png',
    ]);
    installFakeHost((cmd, args) => {
      if (cmd !== 'read_file_bytes') return null;
      if (args.path === '/x/logo.jpg') return [255, 216, 255];
      throw new Error('No such file or directory (os error 2)');
    });
    expect(await imageToDataUrl('  /x/logo.jpg ')).toBe(
      `data:image/jpeg;base64,${bytesToBase64(new Uint8Array([255, 216, 255]))}`,
    );
    expect(await imageToDataUrl('/x/gone.png')).toBeNull();
    expect(await imageToDataUrl('   ')).toBeNull();
  });
});

describe('pages of a captured sheet', () => {
  it.each([
    ['one page exactly', 1000, 1000, [[0, 1000]]],
    ['a page and a pixel', 1001, 1000, [[0, 1000]]],
    ['a page and a few pixels', 1010, 1000, [[0, 1000]]],
    [
      'a page and a real piece',
      1011,
      1000,
      [
        [0, 1000],
        [1000, 11],
      ],
    ],
    [
      'two pages and a half',
      2500,
      1000,
      [
        [0, 1000],
        [1000, 1000],
        [2000, 500],
      ],
    ],
    ['shorter than a page', 3, 1000, [[0, 3]]],
  ])('%s', (_n, total, slice, want) => {
    expect(pageSlices(total, slice).map((s) => [s.top, s.height])).toEqual(want);
  });
});

describe('base64 both ways', () => {
  it('reads back what it wrote, for every length of the last group', () => {
    for (const bytes of [[], [0], [255, 1], [1, 2, 3], [251, 255, 0, 7]]) {
      expect([...base64ToBytes(bytesToBase64(Uint8Array.from(bytes)))]).toEqual(bytes);
    }
  });
});
