// Browser mode's replies through the reply worker: a stand-in worker runs the
// worker's own reading and slicing over a stubbed fetch and hands its messages
// over one task at a time, so two long replies interleave as they may in the
// browser. Every list must arrive whole and in order, or a figure drawn from it
// would be wrong.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runWorkerCall, type WorkerCall } from '../../src/transport/bridgeCall';
import {
  hostInvoke,
  initHostBridge,
  REPLY_WORKER_FAILED_TEXT,
  resetHostBridgeForTests,
} from '../../src/transport/hostBridge';
import { REPLY_UNREADABLE_TEXT } from '../../src/transport/replyStream';
import { jsonResponse } from './fakeHost';
import { packed } from './packedReply';

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

let workers: StandInWorker[] = [];

class StandInWorker {
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { preventDefault: () => void }) => void) | null = null;
  calls: WorkerCall[] = [];
  running = true;
  ran = false;
  delivered: Promise<void> = Promise.resolve();
  constructor() {
    workers.push(this);
    // as a worker's script loads: the calls posted before it ran wait for it
    void nextTask().then(() => {
      if (!this.running) return;
      this.ran = true;
      this.deliver({ ready: true });
      for (const call of this.calls) this.answer(call);
    });
  }
  postMessage(call: WorkerCall) {
    this.calls.push(call);
    if (this.ran) this.answer(call);
  }
  answer(call: WorkerCall) {
    // each message reaches the page in a task of its own, in the order posted
    void runWorkerCall(call, (message) => {
      if (this.holding) {
        this.held.push(structuredClone(message));
        return;
      }
      this.delivered = this.delivered.then(async () => {
        await nextTask();
        if (this.running) this.deliver(structuredClone(message));
      });
    });
  }
  // While the page's thread is busy, the worker's messages wait for it: the
  // held ones come in one go, as the messages queued by then would.
  holding = false;
  held: unknown[] = [];
  release() {
    this.holding = false;
    for (const message of this.held.splice(0)) this.deliver(message);
  }
  deliver(data: unknown) {
    this.onmessage?.({ data });
  }
  fail() {
    this.onerror?.({ preventDefault() {} });
  }
  terminate() {
    this.running = false;
  }
}

const rows = (n: number, tag: string) => Array.from({ length: n }, (_, i) => ({ id: i + 1, tag }));

function answering(values: Record<string, unknown>) {
  const fetchSpy = vi.fn(async (_url: string, init: RequestInit) => {
    const { cmd } = JSON.parse(String(init.body));
    if (cmd in values) return jsonResponse(200, { ok: true, value: values[cmd] });
    return jsonResponse(200, { ok: false, error: `Command ${cmd} not found` });
  });
  vi.stubGlobal('fetch', fetchSpy);
  return fetchSpy;
}

beforeEach(() => {
  workers = [];
  sessionStorage.clear();
  resetHostBridgeForTests();
  vi.stubGlobal('Worker', StandInWorker);
  window.history.replaceState(null, '', '/#token=t0k');
  initHostBridge();
});

afterEach(() => {
  resetHostBridgeForTests();
  vi.unstubAllGlobals();
});

describe('replies through the reply worker', () => {
  it('hands every list over whole and in order, short, at a slice edge or long, while others interleave', async () => {
    const values: Record<string, unknown> = {
      empty: [],
      one: rows(1, 'one'),
      edge: rows(1000, 'edge'),
      past: rows(1001, 'past'),
      long: rows(2500, 'long'),
      other: rows(3200, 'other'),
      record: { products: rows(1500, 'p'), total: 7 },
      nothing: null,
    };
    answering(values);
    const names = Object.keys(values);
    const answers = await Promise.all(names.map((name) => hostInvoke(name, {})));
    names.forEach((name, i) => expect(answers[i], name).toEqual(values[name]));
    expect(workers).toHaveLength(1);
    expect(workers[0].calls.map((c) => JSON.parse(c.body).cmd)).toEqual(names);
    expect(workers[0].calls.every((c) => c.token === 't0k')).toBe(true);
  });

  it('a long list that names its keys once reaches the page as its records; one that breaks its keys fails', async () => {
    const records = rows(2500, 'keyed').map((r, i) => (i === 1700 ? { tag: 'another order', id: r.id } : r));
    const asked: unknown[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (_url: string, init: RequestInit) => {
        asked.push((init.headers as Record<string, string>)['X-Orvandimax-Rows']);
        const { cmd } = JSON.parse(String(init.body));
        const values: unknown[] = records.map((r, i) => (i === 1700 ? { row: r } : [r.id, r.tag]));
        if (cmd === 'short_row') values[2100] = [1];
        return new Response(JSON.stringify({ ok: true, keys: ['id', 'tag'], value: values }), { status: 200 });
      }),
    );
    const got = (await hostInvoke('keyed', {})) as unknown[];
    expect(got).toEqual(records);
    expect(Object.keys(got[1700] as object)).toEqual(['tag', 'id']);
    await expect(hostInvoke('short_row', {})).rejects.toThrow(REPLY_UNREADABLE_TEXT);
    // the worker asks for a list packed, and reads one that names its keys once all the same
    expect(asked).toEqual(['packed', 'packed']);
  });

  it('a long list sent packed reaches the page as its records, in slices while it arrives', async () => {
    const records = rows(2500, 'packed').map((r, i) => (i === 1700 ? { tag: 'another order', id: r.id } : r));
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(packed(records, ['id', 'tag'], 1000), { status: 200 })),
    );
    const slices: number[] = [];
    const [worker] = workers;
    const deliver = worker.deliver.bind(worker);
    worker.deliver = (data) => {
      if (data && typeof data === 'object' && 'packed' in data)
        slices.push((data as { packed: { rows: number } }).packed.rows);
      deliver(data);
    };
    const got = (await hostInvoke('packed', {})) as unknown[];
    expect(got).toEqual(records);
    expect(Object.keys(got[1700] as object)).toEqual(['tag', 'id']);
    expect(slices).toEqual([1000, 1000, 500]);
  });

  it('a short list whose reply is all in goes ahead of the slices a long one has waiting', async () => {
    const values = { long: rows(20000, 'long'), short: rows(300, 'short'), again: rows(2500, 'again') };
    answering(values);
    await nextTask(); // the worker ran
    const worker = workers[0];
    worker.holding = true;
    const ended = (count: number) => worker.held.filter((m) => 'end' in (m as object)).length === count;
    const order: string[] = [];
    const call = (name: keyof typeof values) =>
      hostInvoke(name, {}).then((value) => {
        order.push(name);
        return value;
      });
    const long = call('long');
    while (!ended(1)) await nextTask();
    const short = call('short');
    const again = call('again');
    while (!ended(3)) await nextTask();
    worker.release();
    // every reply is all in: a worker that fails now takes none of them with it
    worker.fail();
    expect(await long).toEqual(values.long);
    expect(await short).toEqual(values.short);
    expect(await again).toEqual(values.again);
    // the fewest slices left first, each list whole and in its order
    expect(order).toEqual(['short', 'again', 'long']);
  });

  it('fails with the host’s text, and a refused request with its status', async () => {
    answering({});
    await expect(hostInvoke('nope', {})).rejects.toThrow('Command nope not found');
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('forbidden', { status: 403 })),
    );
    await expect(hostInvoke('get_setting', { key: 'x' })).rejects.toThrow('Host bridge error (403)');
  });

  it('a worker that never ran leaves its calls to this thread; one that failed running fails them, once each', async () => {
    const fetchSpy = answering({ first: rows(1200, 'a'), later: [1, 2] });
    const waiting = hostInvoke('first', {});
    workers[0].running = false;
    workers[0].fail();
    await expect(waiting).resolves.toEqual(rows(1200, 'a'));
    await expect(hostInvoke('later', {})).resolves.toEqual([1, 2]);
    expect(workers).toHaveLength(1);
    expect(fetchSpy).toHaveBeenCalledTimes(2);

    resetHostBridgeForTests();
    window.history.replaceState(null, '', '/#token=t0k');
    initHostBridge();
    await nextTask(); // the worker ran
    fetchSpy.mockClear();
    const inFlight = hostInvoke('first', {});
    workers[1].running = false;
    workers[1].fail();
    await expect(inFlight).rejects.toThrow(REPLY_WORKER_FAILED_TEXT);
    expect(fetchSpy).toHaveBeenCalledTimes(1);
  });
});
