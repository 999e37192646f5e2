// The rows of a list that names its keys once, read by the reply worker and
// made records again by the page from what it hands over. A value read as
// another kind, a text put in another row's place, or a value left out taken
// for anything but the one above it would put wrong figures on a screen.
import { describe, expect, it } from 'vitest';
import { PackedRecords, RowPacker } from '../../src/transport/packedRows';
import { REPLY_UNREADABLE_TEXT } from '../../src/transport/replyStream';

const bytes = (text: string) => new TextEncoder().encode(text);

// Each slice's text read by one packer and made records by one page side,
// the packed slices crossing to the page as a message would carry them.
function records(keys: string[], slices: string[]): unknown[] {
  const packer = new RowPacker(keys.length);
  const page = new PackedRecords(keys);
  const all: unknown[] = [];
  for (const text of slices) {
    const packed = packer.pack(bytes(text));
    page.append(structuredClone(packed, { transfer: [packed.values.buffer] }), all);
  }
  return all;
}

describe('rows packed in the worker and made records in the page', () => {
  it('reads every kind of value as JSON.parse does', () => {
    const values = [
      '0',
      '-0',
      '7',
      '-7',
      '123456789012345',
      '1234567890123456789',
      '-9007199254740993',
      '1.5',
      '-2.5e3',
      '1e-7',
      '3E+2',
      '0.1',
      '"a"',
      '""',
      '"سلام، «جهان»"',
      '"😀"',
      '"x\\ny"',
      '"q\\"uote"',
      '"back\\\\slash"',
      '"\\u0041\\u2028"',
      '" "',
      'true',
      'false',
      'null',
      '{"a":[1,{"b":"],}"}]}',
      '[]',
      '[",",["{"]]',
      '{}',
    ];
    const text = `[${values.map((v) => `[${v}]`).join(',\n')}]`;
    const got = (records(['v'], [text]) as { v: unknown }[]).map((r) => r.v);
    expect(got).toEqual(values.map((v) => JSON.parse(v)));
    expect(got.map((v) => Object.is(v, -0))).toEqual(values.map((v) => v === '-0'));
    // the same, written with spaces between the parts
    expect(records(['a', 'b'], ['[ [ 1 , "x" ] ,\n [\t2,null ] ]'])).toEqual([
      { a: 1, b: 'x' },
      { a: 2, b: null },
    ]);
  });

  it('gives each record the keys in the order the list names them, as its parse would', () => {
    const keys = ['name', 'amount', 'date', 'tags', 'id'];
    const text = '[["a",1,"2024-01-01",[],7],\n["b",2.5,null,["x"],8]]';
    const got = records(keys, [text]) as Record<string, unknown>[];
    expect(got).toEqual(JSON.parse(text).map((row: unknown[]) => Object.fromEntries(keys.map((k, i) => [k, row[i]]))));
    for (const record of got) expect(Object.keys(record)).toEqual(keys);
  });

  it('takes a value left out for the one above it, across slices, and a row of its own for no row above', () => {
    const keys = ['id', 'date', 'note', 'done', 'tag'];
    const slices = [
      '[[1,"2024-01-01",null,true,"a\\"b"],\n[2,,,,],\n{"row":{"other":1}},\n[3,"2024-01-02",,false,]]',
      '[[,,"n",,],\n[4,,,,"c"]]',
      '[]',
      '[[5,,,,]]',
    ];
    expect(records(keys, slices)).toEqual([
      { id: 1, date: '2024-01-01', note: null, done: true, tag: 'a"b' },
      { id: 2, date: '2024-01-01', note: null, done: true, tag: 'a"b' },
      { other: 1 },
      { id: 3, date: '2024-01-02', note: null, done: false, tag: 'a"b' },
      { id: 3, date: '2024-01-02', note: 'n', done: false, tag: 'a"b' },
      { id: 4, date: '2024-01-02', note: 'n', done: false, tag: 'c' },
      { id: 5, date: '2024-01-02', note: 'n', done: false, tag: 'c' },
    ]);
  });

  it('sends a text that repeats down a column once, and each record its own objects', () => {
    const packer = new RowPacker(3);
    const sent: string[] = [];
    const page = new PackedRecords(['status', 'name', 'items']);
    const all: unknown[] = [];
    for (let s = 0; s < 3; s++) {
      const rows = Array.from({ length: 50 }, (_, i) =>
        JSON.stringify([['paid', 'pending', 'cancelled'][i % 3], `نام ${s * 50 + i}`, [i]]),
      );
      const packed = packer.pack(bytes(`[${rows.join(',')}]`));
      sent.push(...packed.texts.split('\u0000').slice(1));
      page.append(packed, all);
    }
    expect(sent.filter((t) => !t.startsWith('نام'))).toEqual(['paid', 'pending', 'cancelled']);
    expect(sent.filter((t) => t.startsWith('نام'))).toHaveLength(150);
    expect(all[149]).toEqual({ status: 'pending', name: 'نام 149', items: [49] });
    const [first, second] = all as { items: unknown[] }[];
    first.items.push('changed');
    expect(second.items).toEqual([1]);
  });

  it('gives each record its own values where the row above holds the same cells', () => {
    // [slices, the records]: a nested value and a text with an escape are
    // read anew in each slice from the place 0 of its own values, and -0 is
    // another number than the 0 above it
    const cases: [string[], Record<string, unknown>[]][] = [
      [
        ['[[1,{"n":1},"a"]]', '[[1,{"n":2},"a"]]'],
        [
          { a: 1, b: { n: 1 }, c: 'a' },
          { a: 1, b: { n: 2 }, c: 'a' },
        ],
      ],
      [
        ['[[1,"x\\ny",null]]', '[[1,"q\\"z",null]]'],
        [
          { a: 1, b: 'x\ny', c: null },
          { a: 1, b: 'q"z', c: null },
        ],
      ],
      [
        ['[[0,true,"t"],[-0,,]]', '[[-0,false,"t"]]', '[[0,false,"t"]]'],
        [
          { a: 0, b: true, c: 't' },
          { a: -0, b: true, c: 't' },
          { a: -0, b: false, c: 't' },
          { a: 0, b: false, c: 't' },
        ],
      ],
      [
        ['[[null,null,null],{"row":{"a":5}},[null,"n",null]]'],
        [{ a: null, b: null, c: null }, { a: 5 }, { a: null, b: 'n', c: null }],
      ],
    ];
    for (const [slices, expected] of cases) {
      const got = records(['a', 'b', 'c'], slices) as Record<string, unknown>[];
      expect(got, slices.join(' ')).toEqual(expected);
      for (let r = 1; r < got.length; r++) expect(got[r], slices.join(' ')).not.toBe(got[r - 1]);
    }
    // a record edited on the page leaves the one below it as it came
    const [first, second] = records(['a', 'b'], ['[[1,"x"],[1,"x"]]']) as Record<string, unknown>[];
    first.b = 'edited';
    expect(second).toEqual({ a: 1, b: 'x' });
    expect(Object.keys(second)).toEqual(['a', 'b']);
    // and so does the last record of a slice edited before the next slice arrives
    const packer = new RowPacker(2);
    const page = new PackedRecords(['a', 'b']);
    const all: Record<string, unknown>[] = [];
    page.append(packer.pack(bytes('[[1,"x"]]')), all);
    all[0].b = 'edited';
    page.append(packer.pack(bytes('[[1,"x"]]')), all);
    expect(all[1]).toEqual({ a: 1, b: 'x' });
  });

  it('makes a key that names an object’s prototype the record’s own', () => {
    const [record] = records(['__proto__', 'b'], ['[[{"x":1},2]]']) as object[];
    expect(Object.getPrototypeOf(record)).toBe(Object.prototype);
    expect(Object.entries(record)).toEqual([
      ['__proto__', { x: 1 }],
      ['b', 2],
    ]);
  });

  it('fails on anything else, rather than make records of it', () => {
    for (const [keys, text] of [
      [['a', 'b'], '[[,1]]'], // left out with no row above
      [['a', 'b'], '[{"row":1},[,1]]'],
      [['a', 'b'], '[[{"n":1},1],[,2]]'], // a nested value is never left out
      [['a', 'b'], '[[1,2],[,,]]'],
      [['a', 'b'], '[[1,2],[1]]'],
      [['a', 'b'], '[[1,2,3]]'],
      [['a'], '[[1],2]'],
      [['a'], '[[1],{"a":2}]'],
      [['a'], '[[01]]'],
      [['a'], '[[1.]]'],
      [['a'], '[[-]]'],
      [['a'], '[[1e]]'],
      [['a'], '[[nul]]'],
      [['a'], '[[tru]]'],
      [['a'], '[["a\nb"]]'], // a raw line break in a text
      [['a'], '[["\\x"]]'],
      [['a'], '[["open]]'],
      [['a'], '[[{"a":1]]'],
      [['a'], '[[1]'],
      [['a'], '[[1]] x'],
      [['a'], '[[1],]'],
      [['a'], '[[1] [2]]'],
    ] as const)
      expect(() => records([...keys], [text]), text).toThrow(REPLY_UNREADABLE_TEXT);
  });
});
