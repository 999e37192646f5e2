// The rows of a list that names its keys once, read in the reply worker and
// handed to the page as values rather than text. Parsed on the page's thread,
// a hundred thousand rows of nineteen values took longer than the command
// that wrote them, and almost all of it was the parse making one string after
// another (a short one costs it half a microsecond). Here the worker reads the
// rows' bytes and hands on, for each slice, its values in typed arrays (moved
// to the page, not copied) and each text it has not sent before once, in one
// string; the page makes each record from them with no parse at all, and a
// text that repeats down a column (a date, a status, a category) is one
// string for every row that holds it.
//
// A slice's cells go row by row, a row's values in the order of the keys:
// its kind in `kinds`, and in `values` a number's value, or the place of a
// text in the list's texts (all the texts the list has sent so far, in the
// order sent), or the place of a value in the slice's `others` (a text with
// escapes, a nested value, a row that is not the list's array of values).
import { REPLY_UNREADABLE_TEXT } from './replyStream';

/** One slice of a list's rows as the worker hands it to the page. */
export type PackedRows = {
  rows: number;
  /** Both over one buffer, `values` first: the one to move. */
  kinds: Uint8Array;
  values: Float64Array;
  /** The texts first seen in this slice, each after a NUL (a character no JSON text holds unescaped). */
  texts: string;
  /** Values too rare to pack (see the top of the file), as the structured clone carries them. */
  others: unknown[];
};

export const NUMBER = 0;
export const TEXT = 1;
export const NULL = 2;
export const TRUE = 3;
export const FALSE = 4;
export const OTHER = 5;
/** The whole row is `others[value]`; the row's other cells are unused. */
export const ROW = 6;
/** A list of no values, made anew for each record (most records' lists of tags are empty). */
export const EMPTY_LIST = 7;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const MINUS = 0x2d;
const PLUS = 0x2b;
const DOT = 0x2e;
const ZERO = 0x30;
const NINE = 0x39;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;
const SEPARATOR = '\u0000';

const isSpace = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;
const isDigit = (c: number) => c >= ZERO && c <= NINE;

// A column's texts are looked up among those it has sent until it has sent
// this many different ones: a column of numbers, names or descriptions that
// seldom repeat is not worth the look-ups (a text the same as the one above
// it is left out by the host, see records/keys_once.h).
const COLUMN_TEXTS_LOOKED_UP = 2048;

// The texts a column has sent, found by their bytes: making a string of a
// text to look it up costs the worker as much as the parse it saves the page.
class SeenTexts {
  private slots = new Int32Array(64).fill(-1); // entries, by hash
  private hashes: number[] = [];
  private starts: number[] = [];
  private lengths: number[] = [];
  private places: number[] = [];
  private pool = new Uint8Array(1 << 12);
  private used = 0;

  get size() {
    return this.places.length;
  }

  /** The place of the text in bytes [from, to), -1 when it is not here. */
  find(bytes: Uint8Array, from: number, to: number, hash: number): number {
    const mask = this.slots.length - 1;
    for (let slot = hash & mask; ; slot = (slot + 1) & mask) {
      const entry = this.slots[slot];
      if (entry < 0) return -1;
      if (this.hashes[entry] !== hash || this.lengths[entry] !== to - from) continue;
      const start = this.starts[entry];
      let k = 0;
      while (from + k < to && this.pool[start + k] === bytes[from + k]) k++;
      if (from + k === to) return this.places[entry];
    }
  }

  add(bytes: Uint8Array, from: number, to: number, hash: number, place: number) {
    const length = to - from;
    if (this.used + length > this.pool.length) {
      const grown = new Uint8Array(Math.max(this.pool.length * 2, this.used + length));
      grown.set(this.pool.subarray(0, this.used));
      this.pool = grown;
    }
    copy(bytes, from, to, this.pool, this.used);
    this.hashes.push(hash);
    this.starts.push(this.used);
    this.lengths.push(length);
    this.places.push(place);
    this.used += length;
    if (this.places.length * 2 > this.slots.length) {
      this.slots = new Int32Array(this.slots.length * 2).fill(-1);
      for (let e = 0; e < this.places.length; e++) this.put(e);
    } else {
      this.put(this.places.length - 1);
    }
  }

  private put(entry: number) {
    const mask = this.slots.length - 1;
    let slot = this.hashes[entry] & mask;
    while (this.slots[slot] >= 0) slot = (slot + 1) & mask;
    this.slots[slot] = entry;
  }
}

// A text's bytes are copied one by one: most are a few bytes long, shorter
// than the making of the view that TypedArray.set would copy them from.
function copy(from: Uint8Array, start: number, end: number, to: Uint8Array, at: number) {
  for (let i = start; i < end; i++) to[at++] = from[i];
}

function hashOf(bytes: Uint8Array, from: number, to: number): number {
  let h = 0x811c9dc5;
  for (let i = from; i < to; i++) h = Math.imul(h ^ bytes[i], 0x01000193);
  return h | 0;
}

const unreadable = () => new Error(REPLY_UNREADABLE_TEXT);

/**
 * Packs the slices of one list, in order: it remembers the texts it has sent,
 * so that each goes to the page once.
 */
export class RowPacker {
  // Each column's texts sent so far; null once it has sent too many to look up.
  private readonly seen: (SeenTexts | null)[];
  private texts = 0; // the texts sent so far
  private readonly decoder = new TextDecoder();
  // This slice's new texts, as bytes each after a NUL.
  private fresh = new Uint8Array(1 << 16);
  private freshLength = 0;
  // The cells of the slice being read; the slice's own arrays are made of
  // them at its end (a typed array made for its length costs a hundred
  // times one made over a buffer made first).
  private kinds = new Uint8Array(0);
  private values = new Float64Array(0);
  // The last row of values: a value left out of a row is the one above it.
  private above = false;
  private readonly aboveKinds: Uint8Array;
  private readonly aboveValues: Float64Array;
  private readonly aboveOthers: unknown[];

  constructor(private readonly width: number) {
    this.aboveKinds = new Uint8Array(width);
    this.aboveValues = new Float64Array(width);
    this.aboveOthers = new Array<unknown>(width);
    this.seen = Array.from({ length: width }, () => new SeenTexts());
  }

  /** The packed form of a slice's bytes (a JSON list of its rows); fails on anything that is not one. */
  pack(bytes: Uint8Array): PackedRows {
    const width = this.width;
    let { kinds, values } = this;
    let size = kinds.length;
    const others: unknown[] = [];
    this.freshLength = 0;
    let cell = 0;
    let rows = 0;
    const end = bytes.length;
    let at = this.skip(bytes, 0);
    if (bytes[at] !== OPEN_BRACKET) throw unreadable();
    at = this.skip(bytes, at + 1);
    if (bytes[at] === CLOSE_BRACKET) at++;
    else
      for (;;) {
        if (cell + Math.max(width, 1) > size) {
          size = Math.max(size * 2, 1024 * Math.max(width, 1));
          const room = new ArrayBuffer(size * 9);
          const v = new Float64Array(room, 0, size);
          v.set(values);
          values = this.values = v;
          const k = new Uint8Array(room, size * 8, size);
          k.set(kinds);
          kinds = this.kinds = k;
        }
        const open = bytes[at];
        if (open === OPEN_BRACKET) {
          // The common cells are read here, in one loop; the rest by `other`.
          at++;
          for (let k = 0; k < width; k++, cell++) {
            let c = bytes[at];
            if (k) {
              while (isSpace(c)) c = bytes[++at];
              if (c !== COMMA) throw unreadable();
              c = bytes[++at];
            }
            while (isSpace(c)) c = bytes[++at];
            if (k < width - 1 ? c === COMMA : c === CLOSE_BRACKET) {
              // left out: the value above it
              const kind = this.aboveKinds[k];
              if (!this.above) throw unreadable();
              kinds[cell] = kind;
              if (kind !== OTHER) values[cell] = this.aboveValues[k];
              else {
                const value = this.aboveOthers[k];
                if (typeof value === 'object' && value !== null) throw unreadable(); // never left out
                values[cell] = others.push(value) - 1;
              }
              continue;
            }
            if (c === QUOTE) {
              let i = at + 1;
              let d = bytes[i];
              while (d !== QUOTE && d !== BACKSLASH && d >= 0x20) d = bytes[++i];
              if (d === QUOTE) {
                kinds[cell] = TEXT;
                values[cell] = this.place(bytes, at + 1, i, k);
                at = i + 1;
                continue;
              }
            } else if (c === 0x6e) {
              // null
              if (bytes[at + 1] !== 0x75 || bytes[at + 2] !== 0x6c || bytes[at + 3] !== 0x6c) throw unreadable();
              kinds[cell] = NULL;
              at += 4;
              continue;
            } else if ((c >= ZERO && c <= NINE) || c === MINUS) {
              // an integer of up to 15 digits is added up exactly here
              const from = at;
              const negative = c === MINUS;
              if (negative) c = bytes[++at];
              const first = at;
              let n = 0;
              if (c === ZERO) c = bytes[++at];
              else
                while (c >= ZERO && c <= NINE) {
                  n = n * 10 + (c - ZERO);
                  c = bytes[++at];
                }
              if (at > first && at - first <= 15 && c !== DOT && c !== 0x65 && c !== 0x45) {
                kinds[cell] = NUMBER;
                values[cell] = negative ? -n : n;
                continue;
              }
              at = from;
            }
            at = this.other(bytes, at, kinds, values, cell, others);
          }
          let c = bytes[at];
          while (isSpace(c)) c = bytes[++at];
          if (c !== CLOSE_BRACKET) throw unreadable();
          at++;
          if (width === 0) kinds[cell++] = NULL; // a row takes a cell at least
          for (let k = 0, from = cell - width; k < width; k++) {
            const kind = (this.aboveKinds[k] = kinds[from + k]);
            this.aboveValues[k] = values[from + k];
            if (kind === OTHER) this.aboveOthers[k] = others[values[from + k]];
          }
          this.above = true;
        } else if (open === OPEN_BRACE) {
          const close = nestedEnd(bytes, at);
          const row = this.parsed(bytes, at, close) as { row?: unknown } | null;
          if (typeof row !== 'object' || row === null || !Object.hasOwn(row, 'row')) throw unreadable();
          for (let k = 0; k < width; k++) kinds[cell + k] = ROW;
          kinds[cell] = ROW;
          values[cell] = others.push(row.row) - 1;
          cell += Math.max(width, 1);
          at = close;
        } else {
          throw unreadable();
        }
        rows++;
        at = this.skip(bytes, at);
        if (bytes[at] === COMMA) {
          at = this.skip(bytes, at + 1);
          continue;
        }
        if (bytes[at] !== CLOSE_BRACKET) throw unreadable();
        at++;
        break;
      }
    if (this.skip(bytes, at) !== end) throw unreadable();
    const cells = new ArrayBuffer(cell * 9);
    const slice = { values: new Float64Array(cells, 0, cell), kinds: new Uint8Array(cells, cell * 8, cell) };
    slice.values.set(values.subarray(0, cell));
    slice.kinds.set(kinds.subarray(0, cell));
    return {
      rows,
      ...slice,
      texts: this.freshLength ? this.text(this.fresh, 0, this.freshLength) : '',
      others,
    };
  }

  private skip(bytes: Uint8Array, at: number): number {
    while (at < bytes.length && isSpace(bytes[at])) at++;
    return at;
  }

  private text(bytes: Uint8Array, from: number, to: number): string {
    return this.decoder.decode(bytes.subarray(from, to));
  }

  private parsed(bytes: Uint8Array, from: number, to: number): unknown {
    try {
      return JSON.parse(this.text(bytes, from, to));
    } catch {
      throw unreadable();
    }
  }

  // Reads any other value at `at` into the cell (see `pack`); answers where it ends.
  private other(
    bytes: Uint8Array,
    at: number,
    kinds: Uint8Array,
    values: Float64Array,
    cell: number,
    others: unknown[],
  ): number {
    const c = bytes[at];
    if (c === QUOTE || c === OPEN_BRACE || c === OPEN_BRACKET) {
      // a text with an escape, or a nested value
      const close = c === QUOTE ? stringEnd(bytes, at + 1) : nestedEnd(bytes, at);
      kinds[cell] = OTHER;
      values[cell] = others.push(this.parsed(bytes, at, close)) - 1;
      return close;
    }
    if (c === 0x74) return this.word(bytes, at, 'true', TRUE, kinds, cell); // t
    if (c === 0x66) return this.word(bytes, at, 'false', FALSE, kinds, cell); // f
    return this.number(bytes, at, values, kinds, cell);
  }

  private word(bytes: Uint8Array, at: number, word: string, kind: number, kinds: Uint8Array, cell: number): number {
    for (let k = 1; k < word.length; k++) if (bytes[at + k] !== word.charCodeAt(k)) throw unreadable();
    kinds[cell] = kind;
    return at + word.length;
  }

  // A number as JSON writes it, read as JSON.parse reads it.
  private number(bytes: Uint8Array, at: number, values: Float64Array, kinds: Uint8Array, cell: number): number {
    let i = at;
    if (bytes[i] === MINUS) i++;
    const first = i;
    let c = bytes[i];
    if (c === ZERO) c = bytes[++i];
    else while (isDigit(c)) c = bytes[++i];
    if (i === first) throw unreadable();
    if (c === DOT) {
      c = bytes[++i];
      if (!isDigit(c)) throw unreadable();
      while (isDigit(c)) c = bytes[++i];
    }
    if (c === 0x65 || c === 0x45) {
      // e, E
      c = bytes[++i];
      if (c === PLUS || c === MINUS) c = bytes[++i];
      if (!isDigit(c)) throw unreadable();
      while (isDigit(c)) c = bytes[++i];
    }
    kinds[cell] = NUMBER;
    values[cell] = Number(String.fromCharCode(...bytes.subarray(at, i)));
    return i;
  }

  // The place of the text in bytes [from, to) in the list's texts: one its
  // column has sent before, or a new one.
  private place(bytes: Uint8Array, from: number, to: number, column: number): number {
    const seen = this.seen[column];
    if (seen !== null) {
      const hash = hashOf(bytes, from, to);
      const place = seen.find(bytes, from, to, hash);
      if (place >= 0) return place;
      if (seen.size < COLUMN_TEXTS_LOOKED_UP) seen.add(bytes, from, to, hash, this.texts);
      else this.seen[column] = null;
    }
    this.addFresh(bytes, from, to);
    return this.texts++;
  }

  private addFresh(bytes: Uint8Array, from: number, to: number) {
    const need = this.freshLength + 1 + (to - from);
    if (need > this.fresh.length) {
      let size = this.fresh.length * 2;
      while (size < need) size *= 2;
      const grown = new Uint8Array(size);
      grown.set(this.fresh.subarray(0, this.freshLength));
      this.fresh = grown;
    }
    this.fresh[this.freshLength] = 0;
    copy(bytes, from, to, this.fresh, this.freshLength + 1);
    this.freshLength = need;
  }
}

// Just past the string whose opening quote is before `from` (at or before a backslash in it).
function stringEnd(bytes: Uint8Array, from: number): number {
  for (let i = from; i < bytes.length; i++) {
    const c = bytes[i];
    if (c === BACKSLASH) i++;
    else if (c === QUOTE) return i + 1;
  }
  throw unreadable();
}

// Just past the object or array that opens at `at`.
function nestedEnd(bytes: Uint8Array, at: number): number {
  let depth = 0;
  for (let i = at; i < bytes.length; i++) {
    const c = bytes[i];
    if (c === QUOTE) i = stringEnd(bytes, i + 1) - 1;
    else if (c === OPEN_BRACE || c === OPEN_BRACKET) depth++;
    else if ((c === CLOSE_BRACE || c === CLOSE_BRACKET) && --depth === 0) return i + 1;
  }
  throw unreadable();
}

/** The page's side of one list: the texts it has been sent, and its records made from each slice. */
export class PackedRecords {
  private readonly texts: string[] = [];
  // A key the page's objects would take for their prototype is set as data.
  private readonly plain: boolean;
  private readonly keys: string[];
  // Each record starts as a copy of the one made before it (the first, of
  // one whose every value is null) and is given only the values that differ
  // from that one's. The copy is one step of the engine's own, the keys
  // already in place; a value set is a look-up of its key among a record's
  // keys that costs many times as much, and most of a long list's values are
  // those of the row above (a date, a status, the nulls of unused columns).
  // The first is made by JSON.parse, which lays every property inside the
  // object: an engine copies such an object whole, while one whose properties
  // were added one by one may keep most of them in storage of its own and be
  // copied a property at a time, in five times as long as the rest of a
  // record's making.
  private last: Record<string, unknown>;
  // The cells of the record made last: a number's or text's kind and value,
  // or a kind of no value.
  private readonly lastKinds: Uint8Array;
  private readonly lastValues: Float64Array;

  constructor(keys: readonly string[]) {
    this.plain = !keys.includes('__proto__');
    // The keys as the names of an object's properties: a key that came in a
    // message is a text of its own, which every record's property would
    // otherwise look up among the names anew.
    this.keys = keys.map((key) => Object.keys({ [key]: null })[0]);
    this.last = this.plain ? JSON.parse(JSON.stringify(Object.fromEntries(this.keys.map((k) => [k, null])))) : {};
    this.lastKinds = new Uint8Array(keys.length).fill(NULL);
    this.lastValues = new Float64Array(keys.length);
  }

  /** Appends the slice's records to `into`. */
  append(slice: PackedRows, into: unknown[]) {
    const texts = this.texts;
    const fresh = slice.texts;
    if (fresh.length) {
      for (let at = 1; ;) {
        const next = fresh.indexOf(SEPARATOR, at);
        if (next < 0) {
          texts.push(fresh.slice(at));
          break;
        }
        texts.push(fresh.slice(at, next));
        at = next + 1;
      }
    }
    const keys = this.keys;
    const width = keys.length;
    const step = Math.max(width, 1);
    const { kinds, values, others } = slice;
    const { lastKinds, lastValues } = this;
    for (let r = 0, cell = 0; r < slice.rows; r++) {
      if (kinds[cell] === ROW) {
        into.push(others[values[cell]]);
        cell += step;
        continue;
      }
      if (!this.plain) {
        const record = {};
        for (let k = 0; k < width; k++, cell++) {
          const value = valueOf(kinds[cell], values[cell], texts, others);
          Object.defineProperty(record, keys[k], { value, writable: true, enumerable: true, configurable: true });
        }
        into.push(record);
        continue;
      }
      const record: Record<string, unknown> = { ...this.last };
      for (let k = 0; k < width; k++, cell++) {
        const kind = kinds[cell];
        const value = values[cell];
        // the number -0 is not the 0 above it; a nested value or a list is each record's own
        if (
          kind === lastKinds[k] &&
          (kind === NUMBER || kind === TEXT
            ? Object.is(value, lastValues[k])
            : kind === NULL || kind === TRUE || kind === FALSE)
        )
          continue;
        lastKinds[k] = kind;
        lastValues[k] = value;
        record[keys[k]] = valueOf(kind, value, texts, others);
      }
      if (width === 0) cell++;
      into.push(record);
      this.last = record;
    }
    // The page may change a record it was given before the next slice
    // arrives: that slice starts from a copy of its own.
    if (this.plain) this.last = { ...this.last };
  }
}

// A cell's value; a list of no values is made anew for each record.
function valueOf(kind: number, value: number, texts: string[], others: unknown[]): unknown {
  return kind === NUMBER
    ? value
    : kind === TEXT
      ? texts[value]
      : kind === NULL
        ? null
        : kind === OTHER
          ? others[value]
          : kind === EMPTY_LIST
            ? []
            : kind === TRUE;
}
