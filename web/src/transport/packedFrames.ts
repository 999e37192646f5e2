// The rows of a list the host sent packed (records/packed_list.h): read in
// the reply worker into the same slices a `RowPacker` makes of a list's text
// (packedRows.ts), without reading any text but the list's new texts, each
// frame's in one decode. The host has read the rows' text and found the
// texts it sent before; here each frame's cells are copied into typed arrays
// for the page, which makes its records from them as from any packed slice.
import { EMPTY_LIST, OTHER, FALSE, NULL, NUMBER, ROW, TEXT, TRUE, type PackedRows } from './packedRows';
import { REPLY_UNREADABLE_TEXT, failureAfterList, roomFor, type ListSink } from './replyStream';

/** The header by which a reader asks for a long list packed. */
export const PACKED_ROWS_HEADER = { 'X-Orvandimax-Rows': 'packed' } as const;

// The host's kinds of a cell.
const H_INTEGER = 0;
const H_NUMBER = 1;
const H_TEXT = 2;
const H_NEW_TEXT = 3;
const H_NULL = 4;
const H_TRUE = 5;
const H_FALSE = 6;
const H_SAME = 7;
const H_OTHER = 8;
const H_ROW = 9;
const H_EMPTY_LIST = 10;

const FRAME = 1;
const END = 2;
const FRAME_HEAD = 16; // its four sizes

const unreadable = () => new Error(REPLY_UNREADABLE_TEXT);

/**
 * Reads a packed list from just after the reply's `{"ok":true,` and the NUL
 * that says it is packed, fed in pieces as they arrive; hands on each frame's
 * rows with the list's keys.
 */
export class PackedListReader implements ListSink {
  private buf = new Uint8Array(1 << 16);
  private len = 0; // bytes held
  private at = 0; // the next byte to read
  private keys: string[] | null = null;
  private ended = false;
  private tail: Uint8Array[] = [];
  private readonly decoder = new TextDecoder();
  private texts = 0; // the texts the list has sent so far
  // The last row of cells: a cell the same as the one above takes its kind and value.
  private above = false;
  private aboveKinds = new Uint8Array(0);
  private aboveValues = new Float64Array(0);

  constructor(private readonly onSlice: (rows: PackedRows, keys: string[]) => void) {}

  push(chunk: Uint8Array) {
    if (this.ended) {
      this.tail.push(chunk.slice());
      return;
    }
    this.hold(chunk);
    this.read();
  }

  /** The reply ended: fails unless the list and the reply around it were whole, or with the failure that closed it. */
  finish() {
    if (!this.ended) throw unreadable();
    const tail = this.decoder.decode(joined(this.tail)).trim();
    if (tail === '}') return;
    const after = failureAfterList(tail);
    if (after !== null) throw new Error(after);
    throw unreadable();
  }

  private hold(chunk: Uint8Array) {
    if (this.len + chunk.length > this.buf.length) {
      this.buf.copyWithin(0, this.at, this.len);
      this.len -= this.at;
      this.at = 0;
      this.buf = roomFor(this.buf, this.len, chunk.length);
    }
    this.buf.set(chunk, this.len);
    this.len += chunk.length;
  }

  private u32(at: number): number {
    const b = this.buf;
    return (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + b[at + 3] * 0x1000000;
  }

  private read() {
    for (;;) {
      const left = this.len - this.at;
      if (this.keys === null) {
        if (left < 4) return;
        const size = this.u32(this.at);
        if (left < 4 + size) return;
        let keys: unknown;
        try {
          keys = JSON.parse(this.decoder.decode(this.buf.subarray(this.at + 4, this.at + 4 + size)));
        } catch {
          throw unreadable();
        }
        if (!Array.isArray(keys) || !keys.every((k) => typeof k === 'string')) throw unreadable();
        this.keys = keys;
        this.aboveKinds = new Uint8Array(keys.length);
        this.aboveValues = new Float64Array(keys.length);
        this.at += 4 + size;
        continue;
      }
      if (left < 1) return;
      const tag = this.buf[this.at];
      if (tag === END) {
        this.ended = true;
        this.tail.push(this.buf.slice(this.at + 1, this.len));
        this.at = this.len;
        return;
      }
      if (tag !== FRAME) throw unreadable();
      if (left < 5) return;
      const size = this.u32(this.at + 1);
      if (size < FRAME_HEAD) throw unreadable();
      if (left < 5 + size) return;
      this.onSlice(this.frame(this.at + 5, this.at + 5 + size), this.keys);
      this.at += 5 + size;
    }
  }

  // The rows of the frame in bytes [from, to).
  private frame(from: number, to: number): PackedRows {
    const bytes = this.buf;
    const rows = this.u32(from);
    const cellsEnd = from + FRAME_HEAD + this.u32(from + 4);
    const textsEnd = cellsEnd + this.u32(from + 8);
    if (textsEnd + this.u32(from + 12) !== to) throw unreadable();
    let others: unknown[] = [];
    if (to > textsEnd) {
      try {
        others = JSON.parse(this.decoder.decode(bytes.subarray(textsEnd, to)));
      } catch {
        throw unreadable();
      }
      if (!Array.isArray(others)) throw unreadable();
    }
    const texts = textsEnd > cellsEnd ? this.decoder.decode(bytes.subarray(cellsEnd, textsEnd)) : '';
    const width = this.keys!.length;
    const step = Math.max(width, 1);
    const count = rows * step;
    const room = new ArrayBuffer(count * 9);
    const values = new Float64Array(room, 0, count);
    const kinds = new Uint8Array(room, count * 8, count);
    const aboveKinds = this.aboveKinds;
    const aboveValues = this.aboveValues;
    const view = new DataView(bytes.buffer, bytes.byteOffset);
    let at = from + FRAME_HEAD;
    let sent = this.texts;
    let other = 0;
    let cell = 0;
    for (let r = 0; r < rows; r++) {
      if (at < cellsEnd && bytes[at] === H_ROW) {
        at++;
        if (other >= others.length) throw unreadable();
        kinds[cell] = ROW;
        values[cell] = other++;
        for (let k = 1; k < step; k++) kinds[cell + k] = ROW;
        cell += step;
        continue;
      }
      for (let k = 0; k < width; k++, cell++) {
        if (at >= cellsEnd) throw unreadable();
        const kind = bytes[at++];
        switch (kind) {
          case H_INTEGER: {
            let b = bytes[at++];
            let v = b & 0x7f;
            for (let scale = 128; b & 0x80; scale *= 128) {
              b = bytes[at++];
              v += (b & 0x7f) * scale;
            }
            kinds[cell] = NUMBER;
            values[cell] = v % 2 ? -(v + 1) / 2 : v / 2;
            break;
          }
          case H_NUMBER:
            kinds[cell] = NUMBER;
            values[cell] = view.getFloat64(at, true);
            at += 8;
            break;
          case H_TEXT: {
            let b = bytes[at++];
            let v = b & 0x7f;
            for (let scale = 128; b & 0x80; scale *= 128) {
              b = bytes[at++];
              v += (b & 0x7f) * scale;
            }
            if (v >= sent) throw unreadable();
            kinds[cell] = TEXT;
            values[cell] = v;
            break;
          }
          case H_NEW_TEXT:
            kinds[cell] = TEXT;
            values[cell] = sent++;
            break;
          case H_NULL:
            kinds[cell] = NULL;
            break;
          case H_TRUE:
            kinds[cell] = TRUE;
            break;
          case H_FALSE:
            kinds[cell] = FALSE;
            break;
          case H_EMPTY_LIST:
            kinds[cell] = EMPTY_LIST;
            break;
          case H_SAME:
            // never a nested value but the empty list, made anew: the frame that held it has gone
            if (!this.above || aboveKinds[k] === OTHER) throw unreadable();
            kinds[cell] = aboveKinds[k];
            values[cell] = aboveValues[k];
            break;
          case H_OTHER:
            if (other >= others.length) throw unreadable();
            kinds[cell] = OTHER;
            values[cell] = other++;
            break;
          default:
            throw unreadable();
        }
      }
      if (width === 0) {
        // a row of no keys is a null byte, and takes a cell
        if (bytes[at++] !== H_NULL) throw unreadable();
        kinds[cell++] = NULL;
      } else {
        const start = cell - width;
        for (let k = 0; k < width; k++) {
          aboveKinds[k] = kinds[start + k];
          aboveValues[k] = values[start + k];
        }
      }
      this.above = true;
    }
    if (at !== cellsEnd || other !== others.length) throw unreadable();
    this.texts = sent;
    return { rows, kinds, values, texts, others };
  }
}

function joined(parts: Uint8Array[]): Uint8Array {
  if (parts.length === 1) return parts[0];
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    all.set(p, at);
    at += p.length;
  }
  return all;
}
