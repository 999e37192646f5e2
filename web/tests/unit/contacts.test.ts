import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import type { Contact } from '../../src/services/contacts';
import {
  collectTagNames,
  contactDedupeKey,
  contactHasAnyTag,
  mergeTags,
  normalizeTags,
  parseTagText,
} from '../../src/widgets/contacts/contactTags';
import {
  contactSearchText,
  filterOption,
  filterSort,
  findContactByText,
  normalizeSearchText,
  contactOption,
} from '../../src/widgets/contacts/contactSearch';
import {
  contactToProfile,
  formatProfileAddress,
  toContactPayload,
  validateProfile,
} from '../../src/widgets/contacts/partyProfile';
import {
  contactRows,
  contactTotals,
  filterContactRows,
  groupDebtors,
  buildDebtorsReport,
  readPageSize,
} from '../../src/pages/contacts/contactsLogic';
import { inPool } from '../../src/transport/inPool';
import {
  contactImportReport,
  matchContactHeader,
  planContactImport,
  prepareImportRows,
  readContactWorkbook,
} from '../../src/pages/contacts/contactImport';

function contact(id: number, fields: Partial<Contact>): Contact {
  return { id, name: `c${id}`, tags: [], created_at: '2024-01-01 10:00:00', ...fields };
}

describe('search normalisation', () => {
  it.each([
    ['arabic yeh and kaf', 'علي كريمي', 'علی کریمی'],
    ['hamza forms and teh marbuta', 'أحمد إسلام آرش ٱ مؤمن فاطمة', 'احمد اسلام ارش ا مومن فاطمه'],
    ['persian and arabic-indic digits', '۰۹۱۲ ٣٤٥', '0912 345'],
    ['zero-width marks, diacritics and tatweel dropped', 'می\u200Cروم \uFEFFمُحَمَّد ـــسلام\u200F', 'میروم محمد سلام'],
    ['case and spaces', '  ALI   Reza\t', 'ali reza'],
    ['variants inside a Latin word, other scripts kept', 'Tك٣۴ 😀 Ω', 'tک34 😀 ω'],
    ['null', null, ''],
  ])('%s', (_name, input, expected) => {
    expect(normalizeSearchText(input)).toBe(expected);
  });

  const ali = contact(1, { name: 'علی رضایی', phone_fax: '0912-345-6789', city: 'شیراز', tags: ['عمده'] });
  const zahra = contact(2, { name: 'زهرا علیزاده', phone_fax: '0711' });
  const mohammad = contact(3, { name: 'محمد', province: 'فارس', city: 'فارس' });
  it('the picker matches Arabic letters, Persian digits, tags and words in any order', () => {
    const option = contactOption(ali);
    expect(filterOption('علي', option)).toBe(true);
    expect(filterOption('۰۹۱۲', option)).toBe(true);
    expect(filterOption('09123456789', option)).toBe(true); // the phone's digits alone are a word too
    expect(filterOption('رضایی علی', option)).toBe(true);
    expect(filterOption('عمده شیراز', option)).toBe(true);
    expect(filterOption('تهران', option)).toBe(false);
    expect(filterOption('   ', option)).toBe(true);
    expect(contactSearchText(mohammad)).toBe('محمد فارس فارس');
    expect(contactOption(mohammad).place).toBe('فارس');
  });
  it('names that begin with the query come first, then those that contain it', () => {
    const options = [zahra, mohammad, ali].map(contactOption);
    expect(options.sort((a, b) => filterSort(a, b, 'علی')).map((o) => o.value)).toEqual([1, 2, 3]);
  });
  it('findContactByText prefers the exact name over another match', () => {
    const aliShort = contact(4, { name: 'علي' });
    expect(findContactByText([ali, aliShort], 'علی')?.id).toBe(4);
    expect(findContactByText([ali, zahra], 'رضایی')?.id).toBe(1);
    expect(findContactByText([ali], '  ')).toBeUndefined();
  });
});

describe('tags and the duplicate key', () => {
  it('parses and normalises tag texts and lists', () => {
    expect(normalizeTags('الف، ب;ب|ج')).toEqual(['الف', 'ب', 'ج']);
    expect(normalizeTags('[" x ", "y "]')).toEqual(['x', 'y']);
    expect(normalizeTags('[not json')).toEqual(['[not json']);
    expect(normalizeTags([' a', '', 'a', 'b'])).toEqual(['a', 'b']);
    expect(normalizeTags(42)).toEqual([]);
    expect(parseTagText('a\r\nb؛c,,d')).toEqual(['a', 'b', 'c', 'd']);
    expect(mergeTags(['الف'], 'ب، الف', null)).toEqual(['الف', 'ب']);
  });
  it('collects and filters by tag names', () => {
    const list = [contact(1, { tags: ['ب'] }), contact(2, { tags: ['الف', 'ج'] }), contact(3, {})];
    expect(collectTagNames(list, [{ name: 'ج' }, { name: 'د' }])).toEqual(['الف', 'ب', 'ج', 'د']);
    expect(list.filter((c) => contactHasAnyTag(c, ['ب', 'ج'])).map((c) => c.id)).toEqual([1, 2]);
    expect(list.filter((c) => contactHasAnyTag(c, [])).length).toBe(3);
  });
  it.each([
    ['persian digits with hyphens', { phone_fax: '۰۹۱۲-۳۴۵-۶۷۸۹', name: 'x' }, 'phone:09123456789'],
    ['arabic-indic digits', { phone_fax: '٠٧١١٢٣٤٥٦٧', name: 'x' }, 'phone:0711234567'],
    ['a short phone falls back to the name', { phone_fax: '4567', name: '  Ali  Reza ' }, 'name:ali reza'],
    ['no phone', { name: 'Ali' }, 'name:ali'],
  ])('dedupe key: %s', (_n, c, key) => {
    expect(contactDedupeKey(c)).toBe(key);
  });
});

describe('party profile', () => {
  it.each([
    ['economic number in persian digits', { name: 'a', economic_number: '۱۲۳' }, {}],
    ['economic number in arabic-indic digits', { name: 'a', economic_number: '٤٥٦' }, {}],
    [
      'economic number with a letter among persian digits',
      { name: 'a', economic_number: '۱۲x' },
      { economic_number: 'شماره اقتصادی فقط باید شامل رقم باشد' },
    ],
    ['postal code in persian digits', { name: 'a', postal_code: '۷۱۳۴۵۶۷۸۹۰' }, {}],
    ['economic number in latin digits', { name: 'a', economic_number: '123' }, {}],
    [
      '15-digit economic number',
      { name: 'a', economic_number: '123456789012345' },
      { economic_number: 'شماره اقتصادی حداکثر ۱۴ رقم است' },
    ],
    ['9-digit postal code', { name: 'a', postal_code: '123456789' }, { postal_code: 'کد پستی باید ۱۰ رقم باشد' }],
    [
      'registration with a letter',
      { name: 'a', registration_number: '12a' },
      { registration_number: 'شماره ثبت فقط باید شامل رقم باشد' },
    ],
    ['persian phone with hyphen, space and parentheses', { name: 'a', phone_fax: '(۰۷۱) ۳۲-۱۲' }, {}],
    ['phone with a letter', { name: 'a', phone_fax: '0912x' }, { phone_fax: 'شماره تلفن / نمابر نامعتبر است' }],
    ['blank name', { name: '  ' }, { name: 'نام الزامی است' }],
  ])('validate: %s', (_n, values, errors) => {
    expect(validateProfile(values)).toEqual(errors);
  });
  it('saves numbers typed in Persian or Arabic-Indic digits as Latin digits', () => {
    const payload = toContactPayload({
      name: 'a',
      economic_number: '۱۲۳٤',
      national_id: '٠٠١',
      postal_code: '۷۱۳۴۵۶۷۸۹۰',
      phone_fax: '۰۷۱-۳۲۱۲۳۴۵۶',
    });
    expect([payload.economic_number, payload.national_id, payload.postal_code, payload.phone_fax]).toEqual([
      '1234',
      '001',
      '7134567890',
      '071-32123456',
    ]);
    // a phone an older version stored as typed is offered in Latin digits
    expect(contactOption({ id: 1, name: 'a', phone_fax: '۰۹۱۲۱۲۳۴۵۶۷' } as Contact).phone).toBe('09121234567');
  });
  it('address line, payload and the older fields of a contact', () => {
    expect(formatProfileAddress({ city: 'شیراز', postal_code: '7134567890' })).toBe(
      'شهرستان: شیراز — کد پستی: 7134567890',
    );
    expect(toContactPayload({ name: ' X ', city: ' ', notes: '' })).toEqual({
      name: 'X',
      economic_number: null,
      national_id: null,
      province: null,
      city: null,
      address_detail: null,
      postal_code: null,
      registration_number: null,
      phone_fax: null,
      notes: null,
    });
    const old = contactToProfile({ ...contact(1, { name: 'قدیمی' }), address: 'کوچه ۱', phone: '0711' } as Contact);
    expect([old.address_detail, old.phone_fax]).toEqual(['کوچه ۱', '0711']);
  });
});

describe('contact list rows', () => {
  const list = [
    contact(1, { name: 'Ali', phone_fax: '09123456789', tags: ['عمده'], city: 'شیراز' }),
    contact(2, { name: 'Sara', notes: 'Farm owner' }),
    contact(3, { name: 'بدون خلاصه' }),
    contact(4, { name: 'علی', phone_fax: '۰۷۱-۳۲۱۲' }),
  ];
  const rows = contactRows(list, {
    1: { document_count: 2, purchase_total: 1000, net_balance: 400, manual_receipt_total: 600, has_cheque: true },
    2: { net_balance: -500, manual_payment_total: 500, installment_debt_total: 70 },
  });
  it('a net balance shows as debt or credit; a missing summary shows nothing', () => {
    expect(rows.map((r) => [r._debtTotal, r._creditTotal, r._hasCheque])).toEqual([
      [400, 0, true],
      [0, 500, false],
      [0, 0, false],
      [0, 0, false],
    ]);
  });
  it('totals add every shown row, not only one page', () => {
    expect(contactTotals(rows)).toEqual({
      _purchaseTotal: 1000,
      _debtTotal: 400,
      _creditTotal: 500,
      _manualReceipt: 600,
      _manualPayment: 500,
      _installmentDebt: 70,
    });
  });
  it('search by phone prefix, tag, address, notes; tag filter', () => {
    expect(filterContactRows(rows, '09123', []).map((r) => r.id)).toEqual([1]);
    expect(filterContactRows(rows, 'عمده', []).map((r) => r.id)).toEqual([1]);
    expect(filterContactRows(rows, 'شیراز', []).map((r) => r.id)).toEqual([1]);
    expect(filterContactRows(rows, 'farm', []).map((r) => r.id)).toEqual([2]);
    expect(filterContactRows(rows, '', ['عمده']).map((r) => r.id)).toEqual([1]);
    // digits and letters in another form, and a phone written with hyphens
    expect(filterContactRows(rows, '0713', []).map((r) => r.id)).toEqual([4]);
    expect(filterContactRows(rows, '۰۷۱-۳', []).map((r) => r.id)).toEqual([4]);
    expect(filterContactRows(rows, 'علي', []).map((r) => r.id)).toEqual([4]);
  });
  it('search keeps up with reloaded money figures and with edited contacts', () => {
    // the figures load again: the same contacts, new rows carrying the new amounts
    const reloaded = contactRows(list, { 1: { net_balance: 900 } });
    expect(filterContactRows(rows, 'عمده', []).map((r) => r._debtTotal)).toEqual([400]);
    expect(filterContactRows(reloaded, 'عمده', []).map((r) => r._debtTotal)).toEqual([900]);
    // an edited contact arrives as a new object and is searched by what it holds now
    const edited = contactRows([{ ...list[0], name: 'Hasan', tags: [], city: null }, ...list.slice(1)], {});
    expect(filterContactRows(edited, 'عمده', [])).toEqual([]);
    expect(filterContactRows(edited, 'hasan', []).map((r) => r.id)).toEqual([1]);
    expect(filterContactRows(edited, 'ali', []).map((r) => r.id)).toEqual([]);
    // the same list reordered in place between two searches
    const held = [...rows];
    expect(filterContactRows(held, 'farm', []).map((r) => r.id)).toEqual([2]);
    held.reverse();
    expect(filterContactRows(held, 'farm', []).map((r) => r.id)).toEqual([2]);
    expect(filterContactRows(held, '09123', ['عمده']).map((r) => r.id)).toEqual([1]);
  });
  it.each([
    [null, 20, false],
    ['abc', 20, false],
    ['0', 20, false],
    ['15', 20, true],
    ['10', 20, true],
    ['50', 50, false],
  ])('stored page size %s', (stored, size, rewrite) => {
    expect(readPageSize(stored)).toEqual({ size, rewrite });
  });
});

describe('debtors', () => {
  const item = (fields: Record<string, unknown>) => ({
    id: 1,
    source_type: 'invoice',
    total_amount: 0,
    paid_amount: 0,
    remaining_amount: 0,
    date: '2024-01-01',
    payment_status: 'unpaid',
    days_overdue: 0,
    aging_bucket: 'current',
    ...fields,
  });
  it('groups by contact, else by name, ordered by the debt', () => {
    const groups = groupDebtors(
      [
        item({ contact_id: 1, remaining_amount: 100 }),
        item({ contact_name: 'X', remaining_amount: 300 }),
        item({ contact_name: 'X', remaining_amount: 50 }),
        item({ contact_id: 1, remaining_amount: 0 }),
        item({ remaining_amount: 10 }),
      ],
      [contact(1, { name: 'Ali', phone_fax: '9121234567' })],
    );
    expect(groups.map((g) => [g.key, g.name, g.phone, g.totalDebt, g.items.length])).toEqual([
      ['n-X', 'X', '', 350, 2],
      ['c-1', 'Ali', '09121234567', 100, 1],
      ['نامشخص', 'نامشخص', '', 10, 1],
    ]);
  });
  it('names from data are escaped in the report', () => {
    const html = buildDebtorsReport(
      [{ key: 'n', name: '<img src=x onerror=alert(1)>', phone: '', totalDebt: 5, items: [] }],
      'ریال',
    );
    expect(html).not.toContain('<img');
    expect(html).toContain('&lt;img');
    expect(html).toContain('۵ ریال');
  });
});

describe('contact import', () => {
  it.each([
    ['نام مشتری', 'name'],
    ['تلفن همراه', 'phone_fax'],
    ['شهرستان', 'city'],
    ['استان', 'province'],
    ['گروه‌ها', 'tags'],
    ['كد پستی', 'postal_code'],
    ['ستون ناشناس', null],
  ])('header %s', (title, field) => {
    expect(matchContactHeader(title)).toBe(field);
  });

  async function workbook(build: (wb: ExcelJS.Workbook) => void) {
    const wb = new ExcelJS.Workbook();
    build(wb);
    return new Uint8Array(await wb.xlsx.writeBuffer());
  }
  it('finds the title row below a title and a blank line, and keeps the sheet with most valid rows', async () => {
    const bytes = await workbook((wb) => {
      const junk = wb.addWorksheet('a');
      junk.addRow(['نام']);
      junk.addRow(['تنها']);
      const ws = wb.addWorksheet('b');
      ws.addRow(['فهرست مشتریان']);
      ws.addRow([]);
      ws.addRow(['نام', 'موبایل', 'گروه‌ها', '__proto__']);
      ws.addRow(['علی', '09120000001', 'الف، ب', 'x']);
      ws.addRow(['', '09120000002', '', '']);
      ws.addRow(['سارا', '', '', '']);
    });
    const read = await readContactWorkbook(bytes);
    expect(read.error).toBeNull();
    expect(read.rows.map((r) => [r.row, r.name, r.phone_fax, r.tags])).toEqual([
      [4, 'علی', '09120000001', ['الف', 'ب']],
      [5, null, '09120000002', []],
      [6, 'سارا', null, []],
    ]);
    expect(Object.prototype.hasOwnProperty.call(read.rows[0], '__proto__')).toBe(false);
    const { prepared, failures } = prepareImportRows(read.rows);
    expect(prepared.map((p) => p.name)).toEqual(['علی', 'سارا']);
    expect(failures).toEqual([{ row: 5, message: 'نام شخص خالی است' }]);
  });
  it('says which titles it read when no row is valid, and refuses bad bytes', async () => {
    const bytes = await workbook((wb) => {
      const ws = wb.addWorksheet('s');
      ws.addRow(['موبایل', 'Foo']);
      ws.addRow(['0912', '2']);
    });
    expect((await readContactWorkbook(bytes)).error).toBe(
      'سرستون‌های خوانده‌شده: «موبایل، Foo». ستون‌های مورد انتظار: نام، تلفن، برچسب (و سایر فیلدهای اختیاری). ردیف اول باید عنوان ستون‌ها باشد.',
    );
    const unknown = await workbook((wb) => wb.addWorksheet('s').addRows([['Foo'], ['1']]));
    expect((await readContactWorkbook(unknown)).error).toBe('هیچ داده‌ای در فایل اکسل یافت نشد');
    expect((await readContactWorkbook(123)).error).toBe('فرمت بایت فایل نامعتبر است');
    expect((await readContactWorkbook(Array.from('not a workbook', (c) => c.charCodeAt(0)))).error).toBe(
      'خواندن فایل اکسل ناموفق بود',
    );
  });

  const held = [
    contact(7, {
      name: 'علی',
      phone_fax: '0912 000 0001',
      tags: ['الف'],
      economic_number: '111',
      notes: 'قدیمی',
      city: 'شیراز',
    }),
  ];
  const row = (fields: Record<string, unknown>) =>
    ({
      row: 2,
      name: 'x',
      phone_fax: null,
      economic_number: null,
      national_id: null,
      province: null,
      city: null,
      address_detail: null,
      postal_code: null,
      registration_number: null,
      notes: null,
      tags: [] as string[],
      ...fields,
    }) as Parameters<typeof planContactImport>[0][number];
  it('the same phone twice in a file imports once; a held contact is skipped or updated', () => {
    const file = [
      row({ name: 'علی', phone_fax: '09120000001', tags: ['ب'] }),
      row({ name: 'علی ۲', phone_fax: '۰۹۱۲۰۰۰۰۰۰۱' }),
      row({ name: 'تازه', tags: ['ج'] }),
      row({ name: 'بی‌برچسب' }),
    ];
    const skip = planContactImport(file, held, { skipDuplicates: true, mergeTags: true });
    expect(skip.duplicates).toBe(2);
    expect(skip.items.map((i) => [i.id, i.name, i.tags, i.set_tags])).toEqual([
      [null, 'تازه', ['ج'], true],
      [null, 'بی‌برچسب', [], false],
    ]);

    const merge = planContactImport(file, held, { skipDuplicates: false, mergeTags: true });
    expect(merge.duplicates).toBe(1);
    const update = merge.items[0];
    // what the file leaves empty keeps the held value instead of being erased
    expect(update).toMatchObject({
      id: 7,
      name: 'علی',
      tags: ['الف', 'ب'],
      set_tags: true,
      economic_number: '111',
      notes: 'قدیمی',
      city: 'شیراز',
      phone_fax: '09120000001',
    });
    expect(planContactImport(file, held, { skipDuplicates: false, mergeTags: false }).items[0].tags).toEqual(['ب']);
  });
  it.each([
    [
      { inserted: 2, updated: 1, duplicates: 1, invalid: 1 },
      '۲ شخص اضافه شد — ۱ شخص به‌روزرسانی شد — ۱ تکراری رد شد — ۱ ردیف نامعتبر',
      false,
    ],
    [{ inserted: 0, updated: 0, duplicates: 3, invalid: 0 }, '۳ تکراری رد شد', true],
    [{ inserted: 0, updated: 0, duplicates: 0, invalid: 0 }, 'هیچ شخص جدیدی اضافه نشد', true],
  ])('import report %#', (counts, text, warning) => {
    expect(contactImportReport(counts)).toEqual({ text, warning });
  });
});

describe('the invoice workbook pool', () => {
  it('runs at most the limit at once and keeps the list order', async () => {
    let running = 0;
    let peak = 0;
    const out = await inPool([50, 10, 30, 5, 20, 1, 15, 25, 40, 2], 8, async (ms) => {
      running += 1;
      peak = Math.max(peak, running);
      await new Promise((r) => setTimeout(r, ms));
      running -= 1;
      return ms * 2;
    });
    expect(peak).toBe(8);
    expect(out).toEqual([100, 20, 60, 10, 40, 2, 30, 50, 80, 4]);
  });
});
