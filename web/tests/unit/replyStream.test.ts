// A long list's rows are cut out of the reply's bytes while they arrive. A
// row cut in the wrong place, a row lost at a piece's edge or a cut-off reply
// taken for a shorter list would put wrong figures on a screen, so the cutting
// is tried on rows that hold every character that matters to it, arriving in
// pieces of every size.
import { describe, expect, it } from 'vitest';
import { PackedRecords, RowPacker } from '../../src/transport/packedRows';
import { readReplyStream, REPLY_UNREADABLE_TEXT } from '../../src/transport/replyStream';

const rows: unknown[] = [
  { id: 1, name: 'سلام "quoted", back\\slash {not} [nested]', note: null, n: -1.5e3 },
  { id: 2, items: [{ a: [1, 2, { b: '],}' }] }, []], emoji: '😀', escaped: '\\"' },
  'a plain text, with a comma',
  42,
  null,
  true,
  [],
  {},
  [',', ['{']],
  { id: 3, text: '\u2028 \t \\u0041 \\', last: '' },
];

function arriving(text: string, size: number, status = 200): Response {
  const bytes = new TextEncoder().encode(text);
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (let at = 0; at < bytes.length; at += size) controller.enqueue(bytes.slice(at, at + size));
      controller.close();
    },
  });
  return new Response(body, { status });
}

// A list that names its keys once is read as the reply worker reads it, and
// its records made as the page makes them from what the worker hands over.
async function read(text: string, size: number, sliceRows = 3) {
  const slices: unknown[][] = [];
  let packer: RowPacker | null = null;
  let records: PackedRecords | null = null;
  const result = await readReplyStream(arriving(text, size), sliceRows, (bytes, keys) => {
    if (!keys) return void slices.push(JSON.parse(new TextDecoder().decode(bytes)));
    packer ??= new RowPacker(keys.length);
    records ??= new PackedRecords(keys);
    const slice: unknown[] = [];
    records.append(structuredClone(packer.pack(bytes)), slice);
    slices.push(slice);
  });
  const all: unknown[] = [];
  for (const slice of slices) all.push(...slice);
  return { result, slices, all };
}

describe('reading a reply while it arrives', () => {
  const listed = JSON.stringify({ ok: true, value: rows });

  it('cuts a list into its rows in slices, whatever the pieces it arrives in', async () => {
    for (const size of [1, 2, 3, 5, 8, 13, 64, listed.length]) {
      const { result, slices, all } = await read(listed, size);
      expect(result, `pieces of ${size}`).toEqual({ list: true });
      expect(all, `pieces of ${size}`).toEqual(rows);
      expect(slices.map((s) => s.length)).toEqual([3, 3, 3, 1]);
    }
    const one = await read(listed, 7, 1000);
    expect(one.slices).toEqual([rows]);
    // more than the cutter's first room holds, in pieces that cross its edges
    const many = Array.from({ length: 3000 }, (_, i) => ({ id: i, text: `ردیف ${i}, "${'x'.repeat(i % 300)}"` }));
    const long = await read(JSON.stringify({ ok: true, value: many }), 9973, 1000);
    expect(long.all).toEqual(many);
    expect(long.slices.map((s) => s.length)).toEqual([1000, 1000, 1000]);
    // the host's form with a line for each row reads the same
    const lined = `{"ok":true,"value":[\n${rows.map((r) => JSON.stringify(r)).join(',\n')}]}`;
    for (const size of [1, 3, 64, lined.length]) expect((await read(lined, size)).all).toEqual(rows);
    const empty = await read('{"ok":true,"value":[]}', 4);
    expect(empty).toEqual({ result: { list: true }, slices: [], all: [] });
  });

  it('reads any other reply whole', async () => {
    for (const text of [
      JSON.stringify({ ok: true, value: { rows, total: 7 } }),
      JSON.stringify({ ok: true, value: null }),
      JSON.stringify({ ok: false, error: 'Command nope not found' }),
      JSON.stringify({ ok: true, value: rows }, null, 1),
      'forbidden',
      '',
    ]) {
      const { result, slices } = await read(text, 5);
      expect(result).toEqual({ list: false, text });
      expect(slices).toEqual([]);
    }
  });

  it('fails on a list cut off anywhere, rather than answer a shorter one', async () => {
    for (const end of [listed.indexOf('42') + 1, listed.indexOf('},{') + 1, listed.length - 2, listed.length - 1]) {
      await expect(read(listed.slice(0, end), 6)).rejects.toThrow(REPLY_UNREADABLE_TEXT);
    }
    await expect(read(listed + ' trailing', 6)).rejects.toThrow(REPLY_UNREADABLE_TEXT);
  });

  it("fails with the host's text on a list its command's failure closed, whatever rows came before", async () => {
    const error = 'خطا در خواندن فهرست: "دیسک" پر است, دوباره';
    const rowsText = JSON.stringify(rows).slice(0, -1);
    const failed = `{"ok":true,"value":${rowsText},{"id":9}],"ok":false,"error":${JSON.stringify(error)}}`;
    // the same text read whole says the same
    expect(JSON.parse(failed)).toMatchObject({ ok: false, error });
    for (const size of [1, 7, failed.length])
      await expect(read(failed, size), `pieces of ${size}`).rejects.toThrow(error);
    // anything else after the list is no answer at all
    for (const tail of [
      ',"ok":true,"error":"x"}',
      ',"ok":false,"error":3}',
      ',"ok":false',
      ',"ok":false,"error":"x"} ]',
    ])
      await expect(read(`{"ok":true,"value":[1,2]${tail}`, 3), tail).rejects.toThrow(REPLY_UNREADABLE_TEXT);
  });

  // The host's form of a list that names its keys once: a row with just the
  // keys, in their order, as its values, a value the same as the one above
  // it left out unless nested; any other row in a record of its own; each
  // row on a line of its own, or (`lines` false) all on one.
  function keysOnce(list: unknown[], keys: string[], tail = '}', lines = true) {
    const same = (r: unknown): r is Record<string, unknown> =>
      typeof r === 'object' &&
      r !== null &&
      !Array.isArray(r) &&
      JSON.stringify(Object.keys(r)) === JSON.stringify(keys);
    let above: string[] | null = null;
    const text = list.map((r) => {
      if (!same(r)) return JSON.stringify({ row: r });
      const values = keys.map((k) => JSON.stringify(r[k]));
      const written = values.map((v, k) => (above?.[k] === v && !'{['.includes(v[0]) ? '' : v));
      above = values;
      return `[${written.join(',')}]`;
    });
    const open = lines ? '[\n' : '[';
    return `{"ok":true,"keys":${JSON.stringify(keys)},"value":${open}${text.join(lines ? ',\n' : ',')}]${tail}`;
  }
  const keys = ['id', 'name "quoted", [x]', 'نام', 'items'];
  const records: unknown[] = [
    { id: 1, 'name "quoted", [x]': 'سلام, "جهان" ]}', نام: null, items: [{ a: [1, { b: '],}' }] }, []] },
    { id: 2, 'name "quoted", [x]': '', نام: '😀 \\ \u0041', items: {} },
    { id: 2, 'name "quoted", [x]': '', نام: 'x\n', items: {} },
    { id: 3, other: 'keys of its own', items: [] },
    { نام: 'another order', id: 4, 'name "quoted", [x]': 'x', items: null },
    { id: -5.5e3, 'name "quoted", [x]': 'x\n', نام: true, items: [',', ['{']] },
    { id: -5.5e3, 'name "quoted", [x]': 'x\n', نام: true, items: null },
    {},
    [1, 2, 3, 4],
    null,
  ];

  it('makes a list that names its keys once its records again, whatever the pieces it arrives in', async () => {
    for (const lines of [true, false]) {
      const text = keysOnce(records, keys, '}', lines);
      for (const size of [1, 2, 3, 7, 64, text.length]) {
        const { result, slices, all } = await read(text, size, 4);
        expect(result, `pieces of ${size}`).toEqual({ list: true });
        expect(all, `pieces of ${size}`).toEqual(records);
        expect(slices.map((s) => s.length)).toEqual([4, 4, 2]);
        // the keys of a record made again keep their order
        expect(all.map((r) => Object.keys(r ?? {}))).toEqual(records.map((r) => Object.keys(r ?? {})));
      }
      const many = Array.from({ length: 3000 }, (_, i) => ({
        id: i,
        text: `ردیف ${i}, "${'x'.repeat(i % 300)}"`,
        day: `2024-01-${10 + (Math.floor(i / 7) % 20)}`,
        none: i % 500 ? null : [i],
      }));
      const long = await read(keysOnce(many, ['id', 'text', 'day', 'none'], '}', lines), 9973, 1000);
      expect(long.all).toEqual(many);
      expect(long.slices.map((s) => s.length)).toEqual([1000, 1000, 1000]);
      const one = await read(keysOnce(many.slice(0, 1), ['id', 'text', 'day', 'none'], '}', lines), 5, 1000);
      expect(one.all).toEqual(many.slice(0, 1));
    }
    const noKeys = await read(keysOnce([{}, {}, { a: 1 }], []), 2);
    expect(noKeys.all).toEqual([{}, {}, { a: 1 }]);
    // a key that names an object's prototype is the record's own
    const proto = (await read('{"ok":true,"keys":["__proto__","b"],"value":[[{"x":1},2]]}', 5)).all[0] as object;
    expect(Object.getPrototypeOf(proto)).toBe(Object.prototype);
    expect(Object.entries(proto)).toEqual([
      ['__proto__', { x: 1 }],
      ['b', 2],
    ]);
  });

  it('fails on a list that names its keys once and does not hold to them, or is cut off', async () => {
    const good = keysOnce(records, keys);
    const goodOnOneLine = keysOnce(records, keys, '}', false);
    for (const text of [
      goodOnOneLine.slice(0, goodOnOneLine.indexOf('"value":') + 20),
      goodOnOneLine.slice(0, -2),
      // cut off just after a row's line, or with a line break that ends no row
      good.slice(0, good.lastIndexOf('\n') + 1),
      '{"ok":true,"keys":["a","b"],"value":[\n[1,2]\n,[3,4]]}',
      '{"ok":true,"keys":["a","b"],"value":[[1,2],[1]]}',
      '{"ok":true,"keys":["a","b"],"value":[[1,2],[1,2,3]]}',
      '{"ok":true,"keys":["a"],"value":[[1],2]}',
      '{"ok":true,"keys":["a"],"value":[[1],{"a":2}]}',
      '{"ok":true,"keys":["a",1],"value":[[1,2]]}',
      '{"ok":true,"keys":["a"],"rows":[[1]]}',
      good.slice(0, good.indexOf('"value":') + 20),
      good.slice(0, -2),
    ])
      await expect(read(text, 3), text).rejects.toThrow(REPLY_UNREADABLE_TEXT);
    const error = 'فهرست نیمه‌کاره ماند: "دیسک" پر است';
    for (const lines of [true, false]) {
      const failed = keysOnce(records, keys, `,"ok":false,"error":${JSON.stringify(error)}}`, lines);
      for (const size of [1, 5, failed.length]) await expect(read(failed, size)).rejects.toThrow(error);
    }
  });
});
