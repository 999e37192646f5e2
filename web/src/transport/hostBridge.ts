// The page's only link to the desktop host. Two carriers, one protocol:
// - window mode: WebKit's script message handler "orvandimax"; the host answers
//   through window.__orvandimaxHost.resolve and raises events through .emit;
// - browser mode: POST /__host/<op> with the run's token, events over SSE.
// A long reply in the window comes as a ticket of the window's loopback
// bridge, which the page fetches and reads as browser mode reads its replies,
// while it arrives and off the page's thread: one reader for both carriers.

import { postBridgeCall, type WorkerCall, type WorkerReply } from './bridgeCall';
import { PackedRecords, type PackedRows } from './packedRows';

export type HostEvent = 'close-requested';

type Pending = { resolve: (value: unknown) => void; reject: (error: Error) => void };

/** Where the window holds a long reply for the page. */
export type HeldReply = { ticket: string; address: string; token: string };

type HostGlobal = {
  resolve: (id: number, ok: boolean, payload: unknown) => void;
  held: (id: number, reply: HeldReply) => void;
  emit: (event: string) => boolean;
  /** One operation as the page's own code calls it (the host's benchmarks time the page's path with it). */
  call: (op: string, args?: Record<string, unknown>) => Promise<unknown>;
};

type MessageHandler = { postMessage: (message: string) => void };

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    __orvandimaxHost?: HostGlobal;
  }
}

export const HOST_TOKEN_KEY = 'orvandimax-host-token';

const pending = new Map<number, Pending>();
const listeners = new Map<string, Set<() => void>>();
let nextId = 1;
let browserToken: string | null = null;
let eventSource: EventSource | null = null;

function messageHandler(): MessageHandler | null {
  if (typeof window === 'undefined') return null;
  return window.webkit?.messageHandlers?.orvandimax ?? null;
}

// Whether anyone listened: the window closes at once when the page holds no
// listener for its close request.
function dispatchEvent(name: string): boolean {
  const current = [...(listeners.get(name) ?? [])];
  for (const listener of current) {
    try {
      listener();
    } catch (error) {
      console.error(error);
    }
  }
  return current.length > 0;
}

function installWindowGlobal() {
  if (window.__orvandimaxHost) return;
  window.__orvandimaxHost = {
    resolve(id, ok, payload) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(payload ?? null);
      else call.reject(new Error(typeof payload === 'string' ? payload : JSON.stringify(payload)));
    },
    held(id, reply) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      bridgeCall('reply', JSON.stringify({ ticket: reply.ticket }), reply.token, reply.address).then(
        call.resolve,
        call.reject,
      );
    },
    emit(event) {
      return dispatchEvent(event);
    },
    call(op, args = {}) {
      return callHost(op, args);
    },
  };
}

/** Takes the browser-mode token out of the address fragment, once, into session storage. */
function captureBrowserToken(): string | null {
  if (typeof window === 'undefined') return null;
  let token: string | null = null;
  const hash = window.location.hash.replace(/^#/, '');
  if (hash) {
    const params = new URLSearchParams(hash);
    const fromHash = params.get('token');
    if (fromHash) {
      token = fromHash;
      try {
        window.sessionStorage.setItem(HOST_TOKEN_KEY, token);
      } catch {
        // the token still serves this page load
      }
      params.delete('token');
      const rest = params.toString();
      const address = window.location.pathname + window.location.search + (rest ? `#${rest}` : '');
      window.history.replaceState(window.history.state, '', address);
    }
  }
  if (!token) {
    try {
      token = window.sessionStorage.getItem(HOST_TOKEN_KEY);
    } catch {
      token = null;
    }
  }
  return token;
}

/** Sets up the carrier; called once when the page starts (and again by tests). */
export function initHostBridge() {
  if (messageHandler()) {
    installWindowGlobal();
    browserToken = null;
    // Started with the page, not by its first long reply: that reply would
    // otherwise wait for the worker's script to load and run, and go as
    // text, since the host may write a list packed only for a worker that
    // has run.
    startReplyWorker();
  } else {
    browserToken = captureBrowserToken();
    if (browserToken) startReplyWorker();
  }
}

export type HostCarrier = 'window' | 'browser';

export function hostCarrier(): HostCarrier | null {
  if (messageHandler()) return 'window';
  if (browserToken) return 'browser';
  return null;
}

export function hasNativeHost(): boolean {
  return hostCarrier() !== null;
}

// Browser mode reads replies in a worker when the browser has one (see
// replyWorker.ts); the calls keep their order there, one fetch after another.
//
// The slices of a list wait here and are parsed in tasks of this thread's
// own, a few milliseconds at a time, rather than each in the task of its
// message: a short list whose reply is all in then goes ahead of a long one's
// slices still waiting, instead of behind every one of them (handled in the
// order they came, the long list's slices held a short list of a few hundred
// rows for as long as the long one took).
type Waiting = { text: string } | { packed: PackedRows; keys: string[] } | { part: unknown[] };
type WorkerPending = Pending & {
  op: string;
  body: string;
  token: string;
  base: string;
  rows: unknown[];
  /** The texts a packed list has sent so far, and its records' making. */
  records?: PackedRecords;
  waiting: Waiting[];
  /** The reply is all in: the call ends once its waiting slices are taken. */
  ended: boolean;
};
const workerCalls = new Map<number, WorkerPending>();
// undefined: not started yet; null: none, the calls run on this thread.
let replyWorker: Worker | null | undefined;
let workerRan = false;

export const REPLY_WORKER_FAILED_TEXT = 'پاسخ برنامه خوانده نشد. صفحه را دوباره بارگذاری کنید.';

// The time a task of slices takes before it lets other tasks (a paint, the
// next messages) run.
const SLICES_TASK_MS = 8;
let slicesTaskPosted = false;
let postSlicesTask: (() => void) | null = null;

// A task of its own, posted to this window: a chain of zero timeouts waits
// 4 ms before each, and a message channel's message goes through another
// process in the window's web view, tens of milliseconds while a reply
// arrives.
const SLICES_TASK = 'orvandimax-slices';
function queueSlicesTask() {
  if (slicesTaskPosted) return;
  slicesTaskPosted = true;
  if (!postSlicesTask) {
    if (typeof window === 'undefined' || typeof window.postMessage !== 'function') {
      postSlicesTask = () => setTimeout(takeSlices, 0);
    } else {
      // Posted by anyone else, it would only take the waiting slices sooner.
      window.addEventListener('message', (event) => {
        if (event.data === SLICES_TASK) takeSlices();
      });
      postSlicesTask = () => window.postMessage(SLICES_TASK, '*');
    }
  }
  postSlicesTask();
}

// The call whose slice goes next: one whose reply is all in before one
// still arriving, the fewest slices left first; else the earliest call.
function nextSliceCall(): [number, WorkerPending] | null {
  let best: [number, WorkerPending] | null = null;
  for (const entry of workerCalls) {
    const call = entry[1];
    if (!call.waiting.length) continue;
    if (!best) {
      best = entry;
      continue;
    }
    const other = best[1];
    if (call.ended && (!other.ended || call.waiting.length < other.waiting.length)) best = entry;
  }
  return best;
}

function takeSlices() {
  slicesTaskPosted = false;
  const until = performance.now() + SLICES_TASK_MS;
  for (;;) {
    const next = nextSliceCall();
    if (!next) return;
    takeSlice(next[0], next[1]);
    if (performance.now() >= until) {
      if (nextSliceCall()) queueSlicesTask();
      return;
    }
  }
}

function failCall(id: number, call: WorkerPending, error: Error) {
  workerCalls.delete(id);
  call.waiting.length = 0;
  call.reject(error);
}

// The records of one waiting slice go onto the call's list; the last one ends the call.
function takeSlice(id: number, call: WorkerPending) {
  const slice = call.waiting.shift()!;
  if ('part' in slice) {
    for (const row of slice.part) call.rows.push(row);
  } else if ('packed' in slice) {
    call.records ??= new PackedRecords(slice.keys);
    call.records.append(slice.packed, call.rows);
  } else {
    let rows: unknown[];
    try {
      rows = JSON.parse(slice.text);
    } catch {
      return failCall(id, call, new Error(REPLY_WORKER_FAILED_TEXT));
    }
    for (const row of rows) call.rows.push(row);
  }
  if (call.ended && !call.waiting.length) {
    workerCalls.delete(id);
    call.resolve(call.rows);
  }
}

function onWorkerReply(reply: WorkerReply) {
  if ('ready' in reply) {
    workerRan = true;
    return;
  }
  const call = workerCalls.get(reply.id);
  if (!call) return;
  if ('rows' in reply) {
    call.waiting.push({ text: reply.rows });
    queueSlicesTask();
    return;
  }
  if ('packed' in reply) {
    call.waiting.push({ packed: reply.packed, keys: reply.keys });
    queueSlicesTask();
    return;
  }
  if ('part' in reply && reply.part.length) call.waiting.push({ part: reply.part });
  if (!('end' in reply)) {
    queueSlicesTask();
    return;
  }
  if (reply.end === 'rows') {
    call.ended = true;
    if (call.waiting.length) return queueSlicesTask();
    workerCalls.delete(reply.id);
    call.resolve(call.rows);
  } else if (reply.end === 'value') {
    workerCalls.delete(reply.id);
    call.resolve(reply.value);
  } else {
    failCall(reply.id, call, reply.network ? new TypeError(reply.text) : new Error(reply.text));
  }
}

// A worker that never ran made no request, so its calls are made here instead;
// one that failed while running may have made them, so they fail rather than
// run twice. Either way the later calls run on this thread.
function onWorkerFailed() {
  replyWorker?.terminate();
  replyWorker = null;
  // A call whose reply is all in still ends from its waiting slices.
  const waiting = [...workerCalls].filter(([, call]) => !call.ended);
  for (const [id] of waiting) workerCalls.delete(id);
  for (const [, call] of waiting) {
    if (workerRan) call.reject(new Error(REPLY_WORKER_FAILED_TEXT));
    else postBridgeCall(call.op, call.body, call.token, call.base).then(call.resolve, call.reject);
  }
}

function startReplyWorker(): Worker | null {
  if (replyWorker !== undefined) return replyWorker;
  replyWorker = null;
  if (typeof Worker === 'undefined') return null;
  try {
    const worker = new Worker(new URL('./replyWorker.ts', import.meta.url));
    worker.onmessage = (event: MessageEvent<WorkerReply>) => onWorkerReply(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      onWorkerFailed();
    };
    replyWorker = worker;
  } catch {
    replyWorker = null;
  }
  return replyWorker;
}

/** One call of a loopback bridge (`base`: its address; none for the page's own origin), in the worker when there is one. */
function bridgeCall(op: string, body: string, token: string, base = ''): Promise<unknown> {
  const worker = startReplyWorker();
  if (!worker) return postBridgeCall(op, body, token, base);
  const id = nextId++;
  return new Promise((resolve, reject) => {
    workerCalls.set(id, { resolve, reject, op, body, token, base, rows: [], waiting: [], ended: false });
    worker.postMessage({ id, op, body, token, base } satisfies WorkerCall);
  });
}

function browserCall(op: string, args: Record<string, unknown>): Promise<unknown> {
  // The body is written here, as ever: a value with its own JSON form (a date)
  // would lose it on the way into the worker.
  return bridgeCall(op, JSON.stringify(args), browserToken ?? '');
}

function windowCall(op: string, args: Record<string, unknown>): Promise<unknown> {
  const handler = messageHandler();
  if (!handler) return Promise.reject(new Error('Host bridge is not available'));
  installWindowGlobal();
  const id = nextId++;
  // A long reply is fetched by the reply worker (started with the page),
  // which reads a list packed: the host may then write it packed. Only once
  // the worker has run, since a call of one that never does is fetched on
  // this thread, as text.
  const packedRows = !!replyWorker && workerRan;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    try {
      handler.postMessage(
        JSON.stringify({ ...args, id, op, bridgeReplies: true, ...(packedRows ? { packedRows } : {}) }),
      );
    } catch (error) {
      pending.delete(id);
      reject(error instanceof Error ? error : new Error(String(error)));
    }
  });
}

export function callHost(op: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const carrier = hostCarrier();
  if (carrier === 'window') return windowCall(op, args);
  if (carrier === 'browser') return browserCall(op, args);
  return Promise.reject(new Error('Host bridge is not available'));
}

export function hostInvoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  return callHost('invoke', { cmd, args });
}

export function hostOpen(url: string): Promise<unknown> {
  return callHost('open', { url });
}

export function hostClose(): Promise<unknown> {
  return callHost('close');
}

export function hostConfirm(text: string, title: string): Promise<boolean> {
  return callHost('confirm', { text, title }).then((answer) => answer === true);
}

export function hostMessage(text: string, title: string): Promise<unknown> {
  return callHost('message', { text, title });
}

/**
 * Zooms the whole view. A browser cannot be zoomed by the host, so browser mode
 * zooms the document; --view-zoom lets the layout divide the zoom out of its
 * window-high boxes (CSS zoom scales 100vh as well).
 */
export function hostZoom(factor: number): Promise<unknown> {
  if (hostCarrier() === 'browser') {
    document.documentElement.style.setProperty('zoom', String(factor));
    document.documentElement.style.setProperty('--view-zoom', String(factor));
  }
  return callHost('zoom', { factor });
}

function ensureEventSource() {
  if (eventSource || hostCarrier() !== 'browser' || typeof EventSource === 'undefined') return;
  eventSource = new EventSource(`/__host/events?token=${encodeURIComponent(browserToken ?? '')}`);
  for (const name of listeners.keys()) eventSource.addEventListener(name, () => dispatchEvent(name));
}

export function onHostEvent(name: HostEvent, listener: () => void): () => void {
  let set = listeners.get(name);
  const fresh = !set;
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  set.add(listener);
  if (eventSource && fresh) eventSource.addEventListener(name, () => dispatchEvent(name));
  ensureEventSource();
  return () => {
    set?.delete(listener);
  };
}

/** Stops listening to the host for good: the program behind it has ended. */
export function closeHostEvents() {
  listeners.clear();
  eventSource?.close();
  eventSource = null;
}

/** Forgets the carrier's state; for tests that swap the carrier. */
export function resetHostBridgeForTests() {
  pending.clear();
  listeners.clear();
  eventSource?.close();
  eventSource = null;
  browserToken = null;
  nextId = 1;
  replyWorker?.terminate();
  replyWorker = undefined;
  workerRan = false;
  workerCalls.clear();
  slicesTaskPosted = false;
}
