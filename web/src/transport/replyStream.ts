// Reading a bridge reply while it arrives. A long list is the reply of every
// large screen, and reading it whole before handing any of it on made the
// page wait for the whole text, then for its parse, then for the copy of
// every row into the page, one after another. Here a list's rows are cut out
// of the reply's bytes as they come, a slice at a time, and each slice goes
// on as its own bytes for the page to parse in a short task of its own; any
// other reply is read whole.
//
// The rows are cut on the JSON text's structure: outside strings, a comma at
// the list's own level ends a row. The structural characters are ASCII and
// no byte of a multibyte UTF-8 character is below 0x80, so the bytes are read
// as they are, without decoding them first.
//
// A reader that asks for it (`KEYS_ONCE_HEADER`) may get a long list naming
// its keys once, most of its rows as arrays of their values under them (a
// value the same as the one above it left out), any other as a record of its
// own: `{"ok":true,"keys":["id","name"],"value":[[1,"a"],[2,],{"row":{"id":3}}]}`.
// Its rows are cut as any list's and handed on with the keys, for a
// `RowPacker` (packedRows.ts) to read. The text to carry and read is then
// often a fifth of the records'.

const LIST_START = new TextEncoder().encode('{"ok":true,"value":[');
// A list sent packed (packedFrames.ts): a NUL after the reply's opening.
const PACKED_START = new TextEncoder().encode('{"ok":true,\u0000');
const KEYS_START = new TextEncoder().encode('{"ok":true,"keys":[');
const VALUE_AFTER_KEYS = new TextEncoder().encode(',"value":[');
/** The header by which a reader asks for a long list that names its keys once. */
export const KEYS_ONCE_HEADER = { 'X-Orvandimax-Rows': 'keys-once' } as const;
export const REPLY_UNREADABLE_TEXT = 'پاسخ برنامه ناقص رسید. دوباره تلاش کنید.';

const LINE_BREAK = 0x0a;
const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

const isSpace = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

/**
 * Cuts the rows of a list out of its bytes, fed in pieces from just after
 * the list's opening bracket; hands on each `sliceRows` rows (the last
 * slice may be shorter) as the bytes of a JSON list of them.
 */
export class ListCutter {
  private buf = new Uint8Array(1 << 16);
  private len = 0; // bytes held
  private at = 0; // the next byte to read
  private start = 0; // where the rows not yet handed on begin
  private rows = 0; // rows ended since `start`
  private depth = 0; // nesting inside the current row
  private inString = false;
  private escaped = false;
  private closed = false; // the list's closing bracket was read
  private tail: Uint8Array[] = []; // what follows it, decoded at the end (a character may cross pieces)
  // Whether each row comes on a line of its own (a list that opens with a
  // line break; see `KEYS_ONCE_HEADER`): its rows are then found by their
  // line breaks alone, and only the last row is read byte by byte, at the end.
  private lines: boolean | null = null;

  constructor(
    private readonly sliceRows: number,
    private readonly onSlice: (bytes: Uint8Array) => void,
  ) {}

  push(chunk: Uint8Array) {
    if (this.closed) {
      this.tail.push(chunk.slice());
      return;
    }
    this.hold(chunk);
    if (this.lines === null && this.len > 0) this.lines = this.buf[0] === LINE_BREAK;
    if (this.lines) this.scanLines();
    else if (this.lines === false) this.scan();
  }

  /**
   * The reply ended: fails unless the list and the reply around it were
   * whole. A list the host was still writing when its command failed is
   * closed by that failure (`],"ok":false,"error":"…"}`): its text is
   * the error, and the rows already handed on count for nothing.
   */
  finish() {
    // The last row has no line break after it: it and the list's end are
    // found the long way.
    if (this.lines && !this.closed) this.scan();
    if (!this.closed) throw new Error(REPLY_UNREADABLE_TEXT);
    const tail = new TextDecoder()
      .decode(
        joined(
          this.tail,
          this.tail.reduce((n, p) => n + p.length, 0),
        ),
      )
      .trim();
    if (tail === '}') return;
    const after = failureAfterList(tail);
    if (after !== null) throw new Error(after);
    throw new Error(REPLY_UNREADABLE_TEXT);
  }

  private hold(chunk: Uint8Array) {
    if (this.len + chunk.length > this.buf.length) {
      // The rows handed on are no longer needed: move the rest to the front.
      this.buf.copyWithin(0, this.start, this.len);
      this.len -= this.start;
      this.at -= this.start;
      this.start = 0;
      this.buf = roomFor(this.buf, this.len, chunk.length);
    }
    this.buf.set(chunk, this.len);
    this.len += chunk.length;
  }

  // Each line break after the first ends a row, with the comma before it.
  private scanLines() {
    const buf = this.buf.subarray(0, this.len);
    let at = this.at;
    let rows = this.rows;
    for (;;) {
      const end = buf.indexOf(LINE_BREAK, at);
      if (end < 0) break;
      at = end + 1;
      if (end === 0) continue; // the list's own line
      if (buf[end - 1] !== COMMA) throw new Error(REPLY_UNREADABLE_TEXT);
      if (++rows === this.sliceRows) {
        this.slice(end - 1);
        this.start = at;
        rows = 0;
      }
    }
    this.at = at;
    this.rows = rows;
  }

  private scan() {
    const buf = this.buf;
    const len = this.len;
    let { depth, inString, escaped, rows } = this;
    let i = this.at;
    for (; i < len; i++) {
      const c = buf[i];
      if (inString) {
        if (escaped) escaped = false;
        else if (c === BACKSLASH) escaped = true;
        else if (c === QUOTE) inString = false;
      } else if (c === QUOTE) {
        inString = true;
      } else if (c === OPEN_BRACE || c === OPEN_BRACKET) {
        depth++;
      } else if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
        if (depth === 0) {
          this.slice(i);
          this.closed = true;
          this.tail.push(buf.slice(i + 1, len));
          return;
        }
        depth--;
      } else if (c === COMMA && depth === 0 && ++rows === this.sliceRows) {
        this.slice(i);
        this.start = i + 1;
        rows = 0;
      }
    }
    this.at = i;
    this.depth = depth;
    this.inString = inString;
    this.escaped = escaped;
    this.rows = rows;
  }

  // The rows from `start` to `end` as a JSON list of their own.
  private slice(end: number) {
    let from = this.start;
    while (from < end && isSpace(this.buf[from])) from++;
    if (from === end) return;
    const bytes = new Uint8Array(end - from + 2);
    bytes[0] = OPEN_BRACKET;
    bytes.set(this.buf.subarray(from, end), 1);
    bytes[bytes.length - 1] = CLOSE_BRACKET;
    this.onSlice(bytes);
  }
}

/**
 * `buf` when `extra` more bytes fit after its first `len`, else a buffer of
 * twice its size or more holding those bytes.
 */
export function roomFor(buf: Uint8Array<ArrayBuffer>, len: number, extra: number): Uint8Array<ArrayBuffer> {
  if (len + extra <= buf.length) return buf;
  let size = buf.length * 2;
  while (size < len + extra) size *= 2;
  const grown = new Uint8Array(size);
  grown.set(buf.subarray(0, len));
  return grown;
}

// The host's text of a failure that closed a list (`,"ok":false,"error":"…"}`
// after it), or null for anything else.
export function failureAfterList(tail: string): string | null {
  if (!tail.startsWith(',')) return null;
  try {
    const after = JSON.parse(`{"ok":true${tail}`) as { ok?: unknown; error?: unknown };
    return after.ok === false && typeof after.error === 'string' ? after.error : null;
  } catch {
    return null;
  }
}

/** What reads a list's bytes as they come, and fails at their end unless the reply was whole. */
export type ListSink = { push(chunk: Uint8Array): void; finish(): void };

/** A reply read: a list whose rows went to `onSlice`, or a value read whole (its text). */
export type ReplyRead = { list: true } | { list: false; text: string };

/**
 * Reads `response`'s body: a list's rows go to `onSlice` a slice at a time
 * as they arrive, with the list's keys when it names them once (its rows
 * are then for a `RowPacker`); a packed list's bytes go to `packed` (a
 * reader that asked for one, see packedFrames.ts); any other reply comes
 * back as its whole text.
 */
export async function readReplyStream(
  response: Response,
  sliceRows: number,
  onSlice: (bytes: Uint8Array, keys: string[] | null) => void,
  packed?: ListSink,
): Promise<ReplyRead> {
  const reader = response.body?.getReader();
  if (!reader) return { list: false, text: await response.text() };
  // Until the reply's opening is in, it is not known to be a list.
  const held: Uint8Array[] = [];
  let size = 0;
  let cutter: ListSink | null = null;
  let whole = false;
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    if (cutter) {
      cutter.push(value);
      continue;
    }
    held.push(value);
    size += value.length;
    if (whole || size < LIST_START.length) continue;
    const head = joined(held, size);
    held.length = 0;
    held.push(head);
    if (packed && startsWith(head, PACKED_START)) {
      cutter = packed;
      cutter.push(head.subarray(PACKED_START.length));
    } else if (startsWith(head, LIST_START)) {
      cutter = new ListCutter(sliceRows, (bytes) => onSlice(bytes, null));
      cutter.push(head.subarray(LIST_START.length));
    } else if (startsWith(head, KEYS_START)) {
      const keys = keysOf(head);
      if (keys === undefined) continue; // not all in yet
      cutter = new ListCutter(sliceRows, (bytes) => onSlice(bytes, keys.names));
      cutter.push(head.subarray(keys.end));
    } else {
      whole = true;
      continue;
    }
    held.length = 0;
  }
  if (cutter) {
    cutter.finish();
    return { list: true };
  }
  return { list: false, text: new TextDecoder().decode(joined(held, size)) };
}

function startsWith(bytes: Uint8Array, start: Uint8Array): boolean {
  return bytes.length >= start.length && start.every((b, k) => bytes[k] === b);
}

// The keys at the head of a list that names them once, and where its rows
// begin; undefined while the head is not all in. Fails on a head that is
// not one.
function keysOf(head: Uint8Array): { names: string[]; end: number } | undefined {
  let inString = false;
  let escaped = false;
  for (let i = KEYS_START.length; i < head.length; i++) {
    const c = head[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c === BACKSLASH) escaped = true;
      else if (c === QUOTE) inString = false;
    } else if (c === QUOTE) {
      inString = true;
    } else if (c === CLOSE_BRACKET) {
      const end = i + 1 + VALUE_AFTER_KEYS.length;
      if (head.length < end) return undefined;
      let names: unknown = null;
      if (startsWith(head.subarray(i + 1), VALUE_AFTER_KEYS)) {
        try {
          names = JSON.parse(new TextDecoder().decode(head.subarray(KEYS_START.length - 1, i + 1)));
        } catch {
          names = null;
        }
      }
      if (!Array.isArray(names) || !names.every((n) => typeof n === 'string')) throw new Error(REPLY_UNREADABLE_TEXT);
      return { names, end };
    }
  }
  return undefined;
}

function joined(parts: Uint8Array[], size: number): Uint8Array {
  if (parts.length === 1) return parts[0];
  const all = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    all.set(p, at);
    at += p.length;
  }
  return all;
}
