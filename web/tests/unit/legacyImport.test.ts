import { describe, expect, it } from 'vitest';
import {
  fileSizeText,
  progressLine,
  reportLines,
  sourceKindLabel,
  TABLE_LABELS,
} from '../../src/pages/settings/legacyImportLogic';

describe('the import panel', () => {
  it('writes file sizes in bytes, kilobytes and megabytes', () => {
    const cases: [number | null, string][] = [
      [null, '—'],
      [0, '0 B'],
      [1023, '1023 B'],
      [1024, '1.0 KB'],
      [1536, '1.5 KB'],
      [1048575, '1024.0 KB'],
      [1048576, '1.0 MB'],
      [83886080, '80.0 MB'],
    ];
    for (const [bytes, text] of cases) expect(fileSizeText(bytes)).toBe(text);
  });

  it('names the source kinds and passes an unknown one through', () => {
    expect(sourceKindLabel('qx_invoice_sql_v2')).toBe('پشتیبان Quenlix - قالب کامل');
    expect(sourceKindLabel('unknown')).toBe('نامشخص');
    expect(sourceKindLabel('something_else')).toBe('something_else');
  });

  it('lists each table with what it took and left out, leaving out tables with neither', () => {
    const lines = reportLines(
      { products: 4, invoices: 0, incomes: 0 },
      { products: 1, invoices: 2, incomes: 0 },
      TABLE_LABELS,
    );
    expect(lines).toEqual([
      { table: 'products', label: 'کالا و خدمات', taken: 4, refused: 1 },
      { table: 'invoices', label: 'فاکتورها', taken: 0, refused: 2 },
    ]);
  });

  it('names the stage of a running import with the share done, and nothing once it ends', () => {
    expect(progressLine({ running: true, stage: 'writing', done: 1, total: 3 })).toEqual({
      label: 'نوشتن در پایگاه داده: ۳۳٪',
      percent: 33,
    });
    expect(progressLine({ running: true, stage: 'reading', done: 0, total: 0 })?.percent).toBe(0);
    expect(progressLine({ running: true, stage: 'checking', done: 9, total: 3 })?.percent).toBe(100);
    expect(progressLine({ running: false, stage: '', done: 0, total: 0 })).toBeNull();
  });
});
