// A list the host sent packed, read as the reply worker reads it and made
// records as the page makes them. A number read as another, a text put in
// another row's place, a cell the same as the one above taken from the wrong
// row, or a frame cut at a piece's edge would put wrong figures on a screen,
// so the rows hold every kind of value and arrive in pieces of every size.
import { describe, expect, it } from 'vitest';
import { PackedListReader } from '../../src/transport/packedFrames';
import { PackedRecords } from '../../src/transport/packedRows';
import { readReplyStream, REPLY_UNREADABLE_TEXT } from '../../src/transport/replyStream';
import { packed } from './packedReply';

function arriving(bytes: Uint8Array, size: number): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (let at = 0; at < bytes.length; at += size) controller.enqueue(bytes.slice(at, at + size));
      controller.close();
    },
  });
  return new Response(body);
}

// Read as the worker reads it, each frame crossing to the page as a message
// carries it; the page's records and the rows of each slice.
async function read(bytes: Uint8Array, size: number) {
  let records: PackedRecords | null = null;
  const all: unknown[] = [];
  const slices: number[] = [];
  const reader = new PackedListReader((rows, keys) => {
    records ??= new PackedRecords(keys);
    records.append(structuredClone(rows, { transfer: [rows.values.buffer] }), all);
    slices.push(rows.rows);
  });
  const result = await readReplyStream(
    arriving(bytes, size),
    1000,
    () => {
      throw new Error('read as text');
    },
    reader,
  );
  return { result, all, slices };
}

const keys = ['id', 'v', 'note'];
const values: unknown[] = [
  0,
  -0,
  7,
  -7,
  123456789012345,
  -999999999999999,
  1234567890123456,
  2 ** 60 + 2 ** 10,
  -(2 ** 53) - 2,
  Number.MAX_SAFE_INTEGER,
  1.5,
  -2.5e3,
  1e-7,
  0.1,
  '',
  'سلام، «جهان»',
  '😀 \ud83d\ude00',
  'q"uote \\ back\nline\ttab\u0001\u001f\u2028',
  'nul\u0000inside',
  true,
  false,
  null,
  { a: [1, { b: '],}' }] },
  [],
  [',', ['{']],
  {},
];
// Each value in a row, and again in the row below (the same as the one
// above), with a row of other keys and one that is no record among them.
const rows: unknown[] = values.flatMap((v, i) => [
  { id: i, v, note: i % 2 ? 'odd' : 'even' },
  { id: i, v, note: i % 2 ? 'odd' : 'even' },
  ...(i % 5 === 0 ? [{ v, id: i }, [i, v]] : []),
]);

describe('a list the host sent packed', () => {
  it('makes its records again, every kind of value as JSON.parse reads it, whatever the pieces it arrives in', async () => {
    const bytes = packed(rows, keys);
    for (const size of [1, 2, 3, 7, 64, 1000, bytes.length]) {
      const { result, all, slices } = await read(bytes, size);
      expect(result, `pieces of ${size}`).toEqual({ list: true });
      expect(all, `pieces of ${size}`).toEqual(rows);
      expect(all.map((r) => Object.keys(r ?? {}))).toEqual(rows.map((r) => Object.keys(r ?? {})));
      expect(all.map((r) => Object.is((r as { v: unknown }).v, -0))).toEqual(
        rows.map((r) => Object.is((r as { v: unknown }).v, -0)),
      );
      expect(slices).toEqual(
        Array.from({ length: Math.ceil(rows.length / 3) }, (_, i) => Math.min(3, rows.length - 3 * i)),
      );
    }
    // each record holds objects of its own
    const { all } = await read(bytes, 64);
    const nested = all.filter((r) => Array.isArray((r as { v: unknown }).v)) as { v: unknown[] }[];
    nested[0].v.push('changed');
    expect(nested[1].v).toEqual([]);
    // records without keys, and a key that names an object's prototype
    expect((await read(packed([{}, {}, [1]], []), 2)).all).toEqual([{}, {}, [1]]);
    const proto = (await read(packed([JSON.parse('{"__proto__":{"x":1},"b":2}')], ['__proto__', 'b']), 5))
      .all[0] as object;
    expect(Object.getPrototypeOf(proto)).toBe(Object.prototype);
    expect(Object.entries(proto)).toEqual([
      ['__proto__', { x: 1 }],
      ['b', 2],
    ]);
  });

  it("fails with the host's text on a list its command's failure closed, and on a list cut off or broken", async () => {
    const error = 'فهرست نیمه‌کاره ماند: "دیسک" پر است';
    const failed = packed(rows, keys, 3, `,"ok":false,"error":${JSON.stringify(error)}}`);
    for (const size of [1, 5, failed.length]) await expect(read(failed, size)).rejects.toThrow(error);
    const good = packed(rows, keys);
    const frameAt = good.indexOf(1, 12 + 4 + JSON.stringify(keys).length);
    const broken = (at: number, byte: number) => {
      const b = good.slice();
      b[at] = byte;
      return b;
    };
    const cellsAt = frameAt + 5 + 16;
    for (const [what, bytes] of [
      ['cut off before its end', good.slice(0, good.length - 2)],
      ['cut off inside a frame', good.slice(0, frameAt + 30)],
      ['no end after the list', good.slice(0, good.lastIndexOf(2))],
      ['a frame of another tag', broken(frameAt, 5)],
      ['a cell of no kind', broken(cellsAt, 12)],
      ['the same as the one above with no row above', broken(cellsAt, 7)],
      ['a text not sent before', Uint8Array.from([...good.slice(0, cellsAt + 2), 2, 9, ...good.slice(cellsAt + 4)])],
      ['keys that are no list of texts', packed([{ a: 1 }], ['a']).map((b, i) => (i === 17 ? 0x31 : b))],
    ] as const)
      await expect(read(bytes, 3), what).rejects.toThrow(REPLY_UNREADABLE_TEXT);
  });
});
