// A list's packed reply made as the host makes it (records/packed_list.h),
// for the tests of its reader: the reader's bytes come from no program here.
const utf8 = new TextEncoder();

/** The host's packed reply of `rows` under `keys`, `frameRows` rows a frame, `after` after the list. */
export function packed(rows: unknown[], keys: string[], frameRows = 3, after = '}'): Uint8Array<ArrayBuffer> {
  const out: number[] = [];
  const u32 = (to: number[], n: number) => to.push(n & 0xff, (n >>> 8) & 0xff, (n >>> 16) & 0xff, n >>> 24);
  const varint = (to: number[], n: number) => {
    for (; n >= 0x80; n = Math.floor(n / 128)) to.push((n % 128) | 0x80);
    to.push(n);
  };
  const bytes = (to: number[], text: string) => to.push(...utf8.encode(text));
  out.push(...utf8.encode('{"ok":true,'), 0);
  const keysText = utf8.encode(JSON.stringify(keys));
  u32(out, keysText.length);
  out.push(...keysText);
  const seen = keys.map(() => new Map<string, number>());
  let sent = 0;
  let above: unknown[] | null = null;
  for (let from = 0; from < rows.length; from += frameRows) {
    const cells: number[] = [];
    const texts: number[] = [];
    const others: unknown[] = [];
    const part = rows.slice(from, from + frameRows);
    for (const row of part) {
      const own =
        typeof row === 'object' &&
        row !== null &&
        !Array.isArray(row) &&
        Object.keys(row).join('\n') === keys.join('\n');
      if (!own) {
        cells.push(9);
        others.push(row);
        continue;
      }
      const values = keys.map((k) => (row as Record<string, unknown>)[k]);
      if (!keys.length) cells.push(4);
      const emptyList = (v: unknown) => Array.isArray(v) && v.length === 0;
      values.forEach((v, k) => {
        const nested = typeof v === 'object' && v !== null && !emptyList(v);
        if (above && emptyList(v) && emptyList(above[k])) return cells.push(7);
        if (above && !nested && Object.is(above[k], v) && !(typeof v === 'string' && v.includes('\u0000')))
          return cells.push(7);
        if (emptyList(v)) cells.push(10);
        else if (v === null) cells.push(4);
        else if (v === true) cells.push(5);
        else if (v === false) cells.push(6);
        else if (typeof v === 'number') {
          if (Number.isInteger(v) && Math.abs(v) < 1e15 && !Object.is(v, -0)) {
            cells.push(0);
            varint(cells, v < 0 ? -2 * v - 1 : 2 * v);
          } else {
            cells.push(1);
            cells.push(...new Uint8Array(new Float64Array([v]).buffer));
          }
        } else if (typeof v === 'string' && !v.includes('\u0000')) {
          const place = seen[k].get(v);
          if (place !== undefined) {
            cells.push(2);
            varint(cells, place);
          } else {
            seen[k].set(v, sent++);
            cells.push(3);
            texts.push(0);
            bytes(texts, v);
          }
        } else {
          cells.push(8);
          others.push(v);
        }
      });
      above = values;
    }
    const otherBytes: number[] = [];
    if (others.length) bytes(otherBytes, JSON.stringify(others));
    const frame: number[] = [];
    u32(frame, part.length);
    u32(frame, cells.length);
    u32(frame, texts.length);
    u32(frame, otherBytes.length);
    out.push(1);
    u32(out, 16 + cells.length + texts.length + otherBytes.length);
    out.push(...frame, ...cells, ...texts, ...otherBytes);
  }
  out.push(2);
  bytes(out, after);
  return new Uint8Array(out);
}
