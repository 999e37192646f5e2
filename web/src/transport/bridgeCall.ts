// One call of the browser-mode bridge: the POST with the run's token and the
// reading of its reply. The page's thread runs it where no worker can, and the
// reply worker runs it everywhere else: both make the same request and read a
// whole reply the same way; the worker alone hands a list on while it arrives.
import { PACKED_ROWS_HEADER, PackedListReader } from './packedFrames';
import { RowPacker, type PackedRows } from './packedRows';
import { readReplyStream } from './replyStream';

const sliceText = new TextDecoder();

export const BRIDGE_ERROR_TEXT = (status: number) => `Host bridge error (${status})`;

// `base`: the bridge's address; none for the page's own origin (browser
// mode), the window's loopback bridge for the window's long replies.
// `packed`: the reply is read by the list reader, which takes a long list
// packed.
function bridgeRequest(op: string, body: string, token: string, base = '', packed = false): Promise<Response> {
  return fetch(`${base}/__host/${op}`, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      'X-Orvandimax-Token': token,
      ...(packed ? PACKED_ROWS_HEADER : {}),
    },
    body,
  });
}

/** The value of a reply's whole text; fails with the host's text. */
function replyValue(text: string, status: number): unknown {
  let reply: { ok?: boolean; value?: unknown; error?: unknown };
  try {
    reply = JSON.parse(text);
  } catch {
    throw new Error(BRIDGE_ERROR_TEXT(status));
  }
  if (reply && reply.ok === true) return reply.value ?? null;
  const error = reply?.error;
  throw new Error(typeof error === 'string' ? error : BRIDGE_ERROR_TEXT(status));
}

/** Posts `op` with its arguments' JSON text to the host and resolves to the reply's value; fails with the host's text. */
export async function postBridgeCall(op: string, body: string, token: string, base = ''): Promise<unknown> {
  const response = await bridgeRequest(op, body, token, base);
  return replyValue(await response.text(), response.status);
}

/** A call handed to the reply worker. */
export type WorkerCall = { id: number; op: string; body: string; token: string; base?: string };

/**
 * What the worker answers for one call: a long list comes as slices in order
 * (`part`; `rows`: the JSON text of a list of the slice's rows, decoded here
 * and parsed by the page; `packed`: the rows of a list that names its `keys`
 * once, read here, see packedRows.ts) and ends with its last slice
 * (`end: 'rows'`); any other value comes whole (`end: 'value'`); a failure
 * comes as its text, `network` when the request could not be made at all.
 */
export type WorkerReply =
  | { ready: true }
  | { id: number; part: unknown[] }
  | { id: number; rows: string }
  | { id: number; packed: PackedRows; keys: string[] }
  | { id: number; end: 'rows'; part: unknown[] }
  | { id: number; end: 'value'; value: unknown }
  | { id: number; end: 'error'; text: string; network: boolean };

/**
 * Rows per slice: each slice is copied into the page by a task of its own, and
 * a thousand rows of the longest lists take a few milliseconds there.
 */
export const SLICE_ROWS = 1000;

/** The worker's messages for one call's value: a long list in slices, anything else whole. */
export function replyMessages(id: number, value: unknown): WorkerReply[] {
  if (!Array.isArray(value) || value.length <= SLICE_ROWS) return [{ id, end: 'value', value }];
  const messages: WorkerReply[] = [];
  let at = 0;
  for (; at + SLICE_ROWS < value.length; at += SLICE_ROWS)
    messages.push({ id, part: value.slice(at, at + SLICE_ROWS) });
  messages.push({ id, end: 'rows', part: value.slice(at) });
  return messages;
}

/** The worker's message for a call that failed. */
export function failureMessage(id: number, error: unknown): WorkerReply {
  return {
    id,
    end: 'error',
    text: error instanceof Error ? error.message : String(error),
    network: error instanceof TypeError,
  };
}

/**
 * Runs one call in the worker: a list's rows are handed on in slices while
 * the reply arrives, anything else whole.
 */
export async function runWorkerCall(
  call: WorkerCall,
  post: (reply: WorkerReply, transfer?: Transferable[]) => void,
): Promise<void> {
  const { id } = call;
  let messages: WorkerReply[];
  try {
    const response = await bridgeRequest(call.op, call.body, call.token, call.base, true);
    // A packed list, or one that names its keys once, is read here and
    // reaches the page as values; any other list's slices go as text for the
    // page to parse, the decoding of their bytes done here.
    const hand = (packed: PackedRows, keys: string[]) => post({ id, packed, keys }, [packed.values.buffer]);
    let packer: RowPacker | null = null;
    const read = await readReplyStream(
      response,
      SLICE_ROWS,
      (rows, keys) => {
        if (!keys) return post({ id, rows: sliceText.decode(rows) });
        packer ??= new RowPacker(keys.length);
        hand(packer.pack(rows), keys);
      },
      new PackedListReader(hand),
    );
    messages = read.list ? [{ id, end: 'rows', part: [] }] : replyMessages(id, replyValue(read.text, response.status));
  } catch (error) {
    messages = [failureMessage(id, error)];
  }
  for (const message of messages) post(message);
}
