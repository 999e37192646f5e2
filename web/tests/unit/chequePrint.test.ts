import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { amountInWords } from '../../src/output/amountInWords';
import {
  ACTIVE_PROFILE_KEY,
  boxPosition,
  canvasSize,
  chequeLayerTransform,
  defaultPrintProfile,
  deletePrintProfile,
  designerItems,
  designerScale,
  draggedPosition,
  droppedItemPosition,
  englishAmountStyle,
  fieldTexts,
  loadActivePrintProfile,
  loadPrintProfiles,
  normalizePrintProfile,
  pageRule,
  pageSizeForProfile,
  printItems,
  PROFILES_KEY,
  resolvePrintTemplate,
  savePrintProfile,
  stepZoom,
  type PrintProfile,
} from '../../src/pages/cheques/print/chequePrint';
import { formatChequeAmountEnglish, formatChequeAmountPersian } from '../../src/widgets/cheques/chequeNumberFormat';
import { dayOrdinal, jalaliDateInWords, yearInWords } from '../../src/pages/cheques/print/dateInWords';

describe('the due date in words', () => {
  it.each([
    ['Persian digits', '۱۴۰۵/۰۷/۱۵', 'پانزدهم مهر سال یک هزار و چهارصد و پنج'],
    ['twenty-first', '1403/12/21', 'بیست و اول اسفند سال یک هزار و چهارصد و سه'],
    ['thirtieth', '1400/01/30', 'سیام فروردین سال یک هزار و چهارصد'],
    ['thirty-first', '1402/06/31', 'سی و اول شهریور سال یک هزار و چهارصد و دو'],
    ['twentieth, a teen year', '1413/02/20', 'بیستم اردیبهشت سال یک هزار و چهارصد و سیزده'],
    ['tens and units', '1399/10/09', 'نهم دی سال یک هزار و سیصد و نود و نه'],
    ['month 13', '1403/13/01', ''],
    ['day 0', '1403/01/00', ''],
    ['day 32', '1403/01/32', ''],
    ['two parts', '1403/01', ''],
    ['four parts', '1403/01/02/03', ''],
    ['a letter in the day', '1403/01/0x', ''],
    ['empty', '', ''],
  ])('%s: %s', (_name, text, words) => {
    expect(jalaliDateInWords(text)).toBe(words);
  });

  it('writes years of four digits only, the thousand always counted', () => {
    expect(yearInWords(2000)).toBe('دو هزار');
    expect(yearInWords(1010)).toBe('یک هزار و ده');
    expect(yearInWords(1100)).toBe('یک هزار و صد');
    expect(yearInWords(1405)).toBe('یک هزار و چهارصد و پنج');
    expect(yearInWords(999)).toBe('');
    expect(yearInWords(10000)).toBe('');
    expect(jalaliDateInWords('999/01/01')).toBe('');
  });

  it('has an ordinal for every day of a month and none outside', () => {
    const all = Array.from({ length: 31 }, (_, i) => dayOrdinal(i + 1));
    expect(all.every((w) => w !== '')).toBe(true);
    expect(new Set(all).size).toBe(31);
    expect([dayOrdinal(0), dayOrdinal(32), dayOrdinal(1.5)]).toEqual(['', '', '']);
    expect([dayOrdinal(1), dayOrdinal(19), dayOrdinal(29)]).toEqual(['اول', 'نوزدهم', 'بیست و نهم']);
  });
});

describe('what a cheque prints in each field', () => {
  const cheque = {
    amount: 500000000,
    payee_name: 'شرکت نمونه',
    payee_national_id: '0012345678',
    description: '',
    sayadi_number: null,
    jalaliDue: '۱۴۰۵/۰۷/۱۵',
  };

  it('writes the amount in words without a unit, and in both digit forms between their marks', () => {
    const t = fieldTexts(cheque);
    expect(t.amount_text).toBe('پانصد میلیون');
    expect(t.amount_text).toBe(amountInWords(500000000));
    expect(t.amount_digit).toBe('--۵۰۰,۰۰۰,۰۰۰--');
    expect(t.amount_digit_english).toBe('#500,000,000#');
    expect(t.date_text).toBe('پانزدهم مهر سال یک هزار و چهارصد و پنج');
    expect(t.date_digit).toBe('۱۴۰۵/۰۷/۱۵');
    expect(t.national_id).toBe('۰۰۱۲۳۴۵۶۷۸');
    expect(t.receiver).toBe('شرکت نمونه');
  });

  it('leaves out the optional fields a cheque does not have', () => {
    const t = fieldTexts({ ...cheque, payee_national_id: '  ', description: null, sayadi_number: '' });
    expect([t.national_id, t.description, t.sayadi_id]).toEqual([null, null, null]);
    expect(fieldTexts({ ...cheque, sayadi_number: '1234567890123456' }).sayadi_id).toBe('1234567890123456');
  });

  it.each([
    ['Persian-digit text', '۱۲۰۰۰', '--۱۲,۰۰۰--', '#12,000#'],
    ['null', null, '', ''],
    ['empty text', '', '', ''],
    ['not a number', 'abc', '', ''],
    ['a number', 1234567, '--۱,۲۳۴,۵۶۷--', '#1,234,567#'],
  ])('amount forms of %s', (_name, value, persian, english) => {
    expect(formatChequeAmountPersian(value)).toBe(persian);
    expect(formatChequeAmountEnglish(value)).toBe(english);
  });
});

describe('template items', () => {
  it('reads stored items over the defaults in the designer, so an older template shows a newer field hidden', () => {
    const older = JSON.stringify({ amount_text: { x: 7, y: 9, label: 'مبلغ', visible: false, fontSize: 20 } });
    const items = designerItems(older);
    expect(items.amount_text).toEqual({ x: 7, y: 9, label: 'مبلغ', visible: false, fontSize: 20 });
    expect(items.amount_digit_english).toEqual({
      x: 500,
      y: 80,
      label: 'مبلغ انگلیسی (#عدد#)',
      visible: false,
      fontSize: 16,
    });
    expect(Object.keys(items)).toHaveLength(9);
  });

  it('gives the defaults for unreadable items in the designer and no items on the print page', () => {
    for (const bad of ['{not json', '[1,2]', '"text"', 'null', '']) {
      expect(designerItems(bad).receiver.x).toBe(100);
      expect(printItems(bad)).toBeNull();
    }
    expect(printItems('{}')).toBeNull();
  });

  it('prints the stored items alone, taking an object as it is and filling unreadable values', () => {
    const stored = printItems({ receiver: { x: '12', y: null, visible: true } });
    expect(Object.keys(stored ?? {})).toEqual(['receiver']);
    expect(stored?.receiver).toEqual({ x: 12, y: 100, label: 'در وجه', visible: true, fontSize: 14 });
  });
});

describe('printer profiles', () => {
  beforeEach(() => window.localStorage.clear());
  afterEach(() => window.localStorage.clear());

  it.each<[string, Record<string, unknown>, Partial<PrintProfile>]>([
    ['scale and rotation out of range', { scale: 150, rotation: 45 }, { scale: 120, rotation: 0 }],
    ['scale below range', { scale: 10 }, { scale: 80 }],
    ['unknown paper', { paperMode: 'letter' }, { paperMode: 'cheque' }],
    ['template id as text', { templateId: '7' }, { templateId: 7 }],
    ['template id not a number', { templateId: 'x' }, { templateId: null }],
    ['empty template id', { templateId: '' }, { templateId: null }],
    ['offsets not numbers', { offsetX: 'a', offsetY: null }, { offsetX: 0, offsetY: 0 }],
    [
      'zero custom paper',
      { customPaperWidth: 0, customPaperHeight: 'x' },
      { customPaperWidth: 210, customPaperHeight: 297 },
    ],
    ['zoom out of range', { previewZoom: 3 }, { previewZoom: 1.5 }],
    ['zoom not finite', { previewZoom: Infinity }, { previewZoom: 1 }],
    ['grid not a boolean', { showTestGrid: 'yes' }, { showTestGrid: false }],
  ])('normalises %s', (_name, given, expected) => {
    expect(normalizePrintProfile(given)).toMatchObject(expected);
  });

  it('reads a missing, unreadable or empty list as the one default profile', () => {
    expect(loadPrintProfiles()).toEqual([defaultPrintProfile()]);
    for (const stored of ['{oops', '[]', '{"a":1}']) {
      window.localStorage.setItem(PROFILES_KEY, stored);
      expect(loadPrintProfiles()).toEqual([defaultPrintProfile()]);
    }
  });

  it('reads a stored profile back through its rules', () => {
    window.localStorage.setItem(PROFILES_KEY, JSON.stringify([{ id: 'p1', name: 'اپسون', scale: 150, rotation: 45 }]));
    window.localStorage.setItem(ACTIVE_PROFILE_KEY, 'p1');
    expect(loadActivePrintProfile()).toMatchObject({ id: 'p1', name: 'اپسون', scale: 120, rotation: 0 });
    window.localStorage.setItem(ACTIVE_PROFILE_KEY, 'gone');
    expect(loadActivePrintProfile().id).toBe('p1');
  });

  it('saves in place or at the end and makes the saved one active', () => {
    savePrintProfile({ id: 'p1', name: 'یک' });
    savePrintProfile({ id: 'p2', name: 'دو' });
    const list = savePrintProfile({ id: 'p1', name: 'یک تازه', offsetX: 3 });
    expect(list.map((p) => [p.id, p.name])).toEqual([
      ['default', 'پیش‌فرض'],
      ['p1', 'یک تازه'],
      ['p2', 'دو'],
    ]);
    expect(loadActivePrintProfile()).toMatchObject({ id: 'p1', offsetX: 3 });
  });

  it('never deletes the default profile and puts it back when the list becomes empty', () => {
    window.localStorage.setItem(PROFILES_KEY, JSON.stringify([{ id: 'default' }, { id: 'p1' }]));
    expect(deletePrintProfile('default').map((p) => p.id)).toEqual(['default', 'p1']);
    window.localStorage.setItem(PROFILES_KEY, JSON.stringify([{ id: 'p1', name: 'تنها' }]));
    window.localStorage.setItem(ACTIVE_PROFILE_KEY, 'p1');
    expect(deletePrintProfile('p1').map((p) => p.id)).toEqual(['default']);
    expect(loadActivePrintProfile().id).toBe('default');
    expect(window.localStorage.getItem(ACTIVE_PROFILE_KEY)).toBe('default');
  });
});

describe('the template a profile prints with', () => {
  const t = (id: number, is_default = false) => ({ id, is_default });
  it.each([
    ['its own template', 2, [t(1), t(2), t(3, true)], t(3, true), 2],
    ['a template that no longer exists: the default given', 9, [t(1), t(3, true)], t(3, true), 3],
    ['no default given: the first marked', 9, [t(1), t(4, true)], null, 4],
    ['nothing marked: the first', null, [t(5), t(6)], null, 5],
  ] as const)('%s', (_name, templateId, templates, fallback, expected) => {
    expect(resolvePrintTemplate({ templateId }, templates, fallback)?.id).toBe(expected);
  });
  it('has none without templates', () => {
    expect(resolvePrintTemplate({ templateId: 1 }, [], null)).toBeNull();
  });
});

// An independent reading of a CSS transform list: the corners of the layer
// after it, so that the test sees where the leaf lands on the page.
function corners(transform: string, w: number, h: number) {
  const ops = [...transform.matchAll(/(\w+)\(([^)]*)\)/g)].map((m) => ({
    fn: m[1],
    args: m[2].split(',').map((a) => parseFloat(a)),
  }));
  const apply = (x: number, y: number) => {
    for (let i = ops.length - 1; i >= 0; i -= 1) {
      const { fn, args } = ops[i];
      if (fn === 'translate') [x, y] = [x + args[0], y + (args[1] ?? 0)];
      else if (fn === 'translateX') x += args[0];
      else if (fn === 'translateY') y += args[0];
      else if (fn === 'scale') [x, y] = [x * args[0], y * args[0]];
      else if (fn === 'rotate') {
        const a = (args[0] * Math.PI) / 180;
        [x, y] = [x * Math.cos(a) - y * Math.sin(a), x * Math.sin(a) + y * Math.cos(a)];
      }
    }
    return [Math.round(x * 1000) / 1000 + 0, Math.round(y * 1000) / 1000 + 0];
  };
  const pts = [apply(0, 0), apply(w, 0), apply(0, h), apply(w, h)];
  const xs = pts.map((p) => p[0]);
  const ys = pts.map((p) => p[1]);
  return { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) };
}

describe('the page and the cheque layer', () => {
  const profile = (p: Partial<PrintProfile>) => normalizePrintProfile(p);

  it.each([
    ['cheque', 0, { width: 170, height: 85 }],
    ['cheque', 90, { width: 85, height: 170 }],
    ['cheque', 270, { width: 85, height: 170 }],
    ['a4-landscape', 90, { width: 297, height: 210 }],
    ['a4-portrait', 0, { width: 210, height: 297 }],
  ] as const)('%s paper turned %s° is %o', (paperMode, rotation, size) => {
    expect(pageSizeForProfile(profile({ paperMode, rotation }), 170, 85)).toEqual(size);
  });

  it('takes the custom paper size as set', () => {
    expect(
      pageSizeForProfile(profile({ paperMode: 'custom', customPaperWidth: 100, customPaperHeight: 50 }), 170, 85),
    ).toEqual({ width: 100, height: 50 });
  });

  it.each([0, 90, 180, 270] as const)('turned %s°, the leaf lies exactly on its page of cheque paper', (rotation) => {
    const p = profile({ rotation });
    const page = pageSizeForProfile(p, 170, 85);
    expect(corners(chequeLayerTransform(p, 170, 85, 'mm'), 170, 85)).toEqual({
      left: 0,
      top: 0,
      right: page.width,
      bottom: page.height,
    });
  });

  it('shifts by the offsets and scales about the top left corner, in mm or in zoomed pixels', () => {
    const p = profile({ offsetX: 5, offsetY: -3, scale: 110 });
    expect(chequeLayerTransform(p, 170, 85, 'mm')).toBe('translate(5mm, -3mm) scale(1.1)');
    expect(chequeLayerTransform(p, 170, 85, 'px', 0.5)).toBe('translate(9.45px, -5.67px) scale(1.1)');
    expect(chequeLayerTransform(profile({ rotation: 90 }), 170, 85, 'px', 1)).toBe(
      'translate(0px, 0px) scale(1) rotate(90deg) translateY(-321.3px)',
    );
    const c = corners(chequeLayerTransform(p, 170, 85, 'mm'), 170, 85);
    expect(c.left).toBe(5);
    expect(c.top).toBe(-3);
    expect(c.right).toBeCloseTo(5 + 187, 6);
  });

  it('writes the page rule from numbers only', () => {
    expect(pageRule(170, 85)).toBe('@page { size: 170mm 85mm; margin: 0; }');
    expect(pageRule('85;}body{display:none' as unknown as number, 0)).toBe('@page { size: 170mm 85mm; margin: 0; }');
  });

  it('boxes the Latin amount white on black, zoomed', () => {
    const s = englishAmountStyle({ x: 500, y: 80, fontSize: 16 }, 0.25);
    expect(s).toMatchObject({
      right: '125px',
      top: '20px',
      fontSize: '4px',
      padding: '1px 4px',
      color: '#ffffff',
      background: '#000000',
      direction: 'ltr',
    });
    expect(englishAmountStyle({ x: 10, y: 10 }, 1).fontSize).toBe('16px');
    expect(englishAmountStyle({ x: 10, y: 10 }, 1.5).padding).toBe('3px 12px');
  });
});

describe('the designer canvas', () => {
  it('draws the leaf at 3.78 px to the millimetre, twice the zoom', () => {
    expect(designerScale(1)).toBe(2);
    expect(canvasSize(170, 85, designerScale(1))).toEqual({ width: 170 * 3.78 * 2, height: 85 * 3.78 * 2 });
    expect([stepZoom(1, 0.1), stepZoom(1.5, 0.1), stepZoom(0.5, -0.1), stepZoom(0.7, -0.1)]).toEqual([
      1.1, 1.5, 0.5, 0.6,
    ]);
  });

  it('places a box from the right edge as the print does, so x = 0 sits at the right edge on both', () => {
    expect(boxPosition({ x: 0, y: 20 }, 2)).toEqual({ right: 0, top: 40 });
    expect(boxPosition({ x: 100, y: 50 }, 1.5)).toEqual({ right: 150, top: 75 });
  });

  it('moves a dragged box with the pointer and never past the right or top edge', () => {
    // Pointer 30 px to the left and 10 px down: 30 px further from the right edge.
    expect(draggedPosition({ right: 200, top: 100 }, -30, 10)).toEqual({ right: 230, top: 110 });
    expect(draggedPosition({ right: 20, top: 10 }, 50, -40)).toEqual({ right: 0, top: 0 });
  });

  it('stores a dropped box as whole pixels at scale 1', () => {
    expect(droppedItemPosition({ right: 231, top: 99 }, 2)).toEqual({ x: 116, y: 50 });
    expect(droppedItemPosition({ right: 0, top: 0 }, 3)).toEqual({ x: 0, y: 0 });
  });
});
