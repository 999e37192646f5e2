import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  HOST_TOKEN_KEY,
  hasNativeHost,
  hostCarrier,
  hostInvoke,
  hostZoom,
  initHostBridge,
  onHostEvent,
  resetHostBridgeForTests,
} from '../../src/transport/hostBridge';
import { installFakeHost, jsonResponse, removeFakeHost } from './fakeHost';

beforeEach(() => {
  sessionStorage.clear();
  window.history.replaceState(null, '', '/');
  resetHostBridgeForTests();
});

afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
});

/** A window host that holds every call's reply on its loopback bridge, for the page to fetch. */
function hostHolding(messages: Record<string, unknown>[], held: { ticket: string; address: string; token: string }) {
  window.webkit!.messageHandlers!.orvandimax = {
    postMessage(text: string) {
      const m = JSON.parse(text);
      messages.push(m);
      queueMicrotask(() => window.__orvandimaxHost!.held(m.id, held));
    },
  };
}

type FakeWorker = { onmessage: ((e: { data: unknown }) => void) | null };

/** A reply worker that answers every call with `value`; the workers made, in order. */
function stubReplyWorker(value: unknown): FakeWorker[] {
  const workers: FakeWorker[] = [];
  vi.stubGlobal(
    'Worker',
    class {
      onmessage: ((e: { data: unknown }) => void) | null = null;
      onerror = null;
      constructor() {
        workers.push(this);
      }
      postMessage(call: { id: number }) {
        queueMicrotask(() => this.onmessage?.({ data: { id: call.id, end: 'value', value } }));
      }
      terminate() {}
    },
  );
  return workers;
}

describe('browser mode', () => {
  it('takes the token from the fragment, keeps it for reloads and removes it from the address', () => {
    window.history.replaceState(null, '', '/documents#token=abc123');
    initHostBridge();
    expect(hostCarrier()).toBe('browser');
    expect(sessionStorage.getItem(HOST_TOKEN_KEY)).toBe('abc123');
    expect(window.location.hash).toBe('');
    expect(window.location.pathname).toBe('/documents');

    resetHostBridgeForTests();
    initHostBridge(); // a reload: no fragment any more
    expect(hasNativeHost()).toBe(true);
  });

  it('without a token there is no host', () => {
    initHostBridge();
    expect(hasNativeHost()).toBe(false);
  });

  it('posts each operation with the token and reads the reply', async () => {
    window.history.replaceState(null, '', '/#token=t0k');
    initHostBridge();
    const fetchSpy = vi.fn(async (_url: string, init: RequestInit) => {
      const body = JSON.parse(String(init.body));
      if (body.cmd === 'get_setting') return jsonResponse(200, { ok: true, value: 'dark' });
      return jsonResponse(200, { ok: false, error: `Command ${body.cmd} not found` });
    });
    vi.stubGlobal('fetch', fetchSpy);

    await expect(hostInvoke('get_setting', { key: 'theme' })).resolves.toBe('dark');
    await expect(hostInvoke('nope', {})).rejects.toThrow('Command nope not found');

    const [url, init] = fetchSpy.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/__host/invoke');
    expect(init.method).toBe('POST');
    expect(init.headers).toMatchObject({ 'X-Orvandimax-Token': 't0k', 'Content-Type': 'application/json' });
    expect(JSON.parse(String(init.body))).toEqual({ cmd: 'get_setting', args: { key: 'theme' } });
  });

  it('a refused request (403, no JSON) fails with a text instead of hanging', async () => {
    window.history.replaceState(null, '', '/#token=t0k');
    initHostBridge();
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('forbidden', { status: 403 })),
    );
    await expect(hostInvoke('get_setting', { key: 'x' })).rejects.toThrow('Host bridge error (403)');
  });

  it('zooms the document itself, since a browser window cannot be zoomed by the host', async () => {
    window.history.replaceState(null, '', '/#token=t0k');
    initHostBridge();
    const fetchSpy = vi.fn(async () => jsonResponse(200, { ok: true, value: null }));
    vi.stubGlobal('fetch', fetchSpy);
    await hostZoom(1.2);
    expect(document.documentElement.style.getPropertyValue('zoom')).toBe('1.2');
    expect((fetchSpy.mock.calls[0] as unknown as [string])[0]).toBe('/__host/zoom');
  });
});

describe('window mode', () => {
  it('posts JSON texts with an id and resolves each call by its id', async () => {
    const messages = installFakeHost((cmd, args) => {
      if (cmd === 'fails') throw new Error('یک خطا');
      return { cmd, args };
    });
    expect(hostCarrier()).toBe('window');
    const [a, b] = await Promise.allSettled([hostInvoke('first', { n: 1 }), hostInvoke('fails', {})]);
    expect(a).toEqual({ status: 'fulfilled', value: { cmd: 'first', args: { n: 1 } } });
    expect(b).toMatchObject({ status: 'rejected', reason: new Error('یک خطا') });
    expect(messages.map((m) => [m.id, m.op, m.cmd])).toEqual([
      [1, 'invoke', 'first'],
      [2, 'invoke', 'fails'],
    ]);
  });

  it('fetches a long reply the host holds on its loopback bridge, with that bridge’s token', async () => {
    const messages = installFakeHost(() => null);
    hostHolding(messages, { ticket: 'tk1', address: 'http://127.0.0.1:4321', token: 'sec' });
    const fetchSpy = vi.fn(async () => jsonResponse(200, { ok: true, value: [{ id: 1 }, { id: 2 }] }));
    vi.stubGlobal('fetch', fetchSpy);

    await expect(hostInvoke('get_documents', {})).resolves.toEqual([{ id: 1 }, { id: 2 }]);
    expect(messages[0]).toMatchObject({ op: 'invoke', cmd: 'get_documents', bridgeReplies: true });
    const [url, init] = fetchSpy.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('http://127.0.0.1:4321/__host/reply');
    expect(init.headers).toMatchObject({ 'X-Orvandimax-Token': 'sec' });
    expect(JSON.parse(String(init.body))).toEqual({ ticket: 'tk1' });

    fetchSpy.mockImplementation(async () => jsonResponse(404, { ok: false, error: 'پاسخ برنامه دیگر در دسترس نیست.' }));
    await expect(hostInvoke('get_documents', {})).rejects.toThrow('پاسخ برنامه دیگر در دسترس نیست.');
  });

  it('tells the host it reads long lists packed once its reply worker has run, and never without one', async () => {
    // every call's reply is held, for the reply worker to fetch
    const held = { ticket: 't', address: 'http://127.0.0.1:1', token: 's' };
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => jsonResponse(200, { ok: true, value: [1] })),
    );
    const without: Record<string, unknown>[] = [];
    installFakeHost(() => null);
    hostHolding(without, held);
    await hostInvoke('get_documents', {});
    await hostInvoke('get_documents', {});
    expect(without.map((m) => m.packedRows)).toEqual([undefined, undefined]);

    const workers = stubReplyWorker([2]);
    const messages: Record<string, unknown>[] = [];
    installFakeHost(() => null);
    hostHolding(messages, held);
    await expect(hostInvoke('get_documents', {})).resolves.toEqual([2]);
    await hostInvoke('get_documents', {}); // the worker has not said it runs
    workers[0].onmessage?.({ data: { ready: true } });
    await hostInvoke('get_documents', {});
    // one that failed leaves the fetches to this thread, which reads text
    (workers[0] as unknown as { onerror: (e: { preventDefault: () => void }) => void }).onerror({
      preventDefault() {},
    });
    await expect(hostInvoke('get_documents', {})).resolves.toEqual([1]);
    expect(workers).toHaveLength(1);
    expect(messages.map((m) => m.packedRows)).toEqual([undefined, undefined, true, undefined]);
    vi.unstubAllGlobals();
  });

  it('starts its reply worker with the page, so that even the first long list is fetched there and asked for packed', async () => {
    const workers = stubReplyWorker([3]);
    const messages = installFakeHost(() => null);
    expect(workers).toHaveLength(1);
    workers[0].onmessage?.({ data: { ready: true } });
    hostHolding(messages, { ticket: 't', address: 'http://127.0.0.1:1', token: 's' });
    const fetchSpy = vi.fn(async () => jsonResponse(200, { ok: true, value: [1] }));
    vi.stubGlobal('fetch', fetchSpy);
    await expect(hostInvoke('get_documents', {})).resolves.toEqual([3]);
    expect(messages.map((m) => m.packedRows)).toEqual([true]);
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(workers).toHaveLength(1);
  });

  it('delivers the host’s close request to every listener until it is removed', () => {
    installFakeHost(() => null);
    const first = vi.fn();
    const second = vi.fn();
    const off = onHostEvent('close-requested', first);
    onHostEvent('close-requested', second);
    window.__orvandimaxHost!.emit('close-requested');
    off();
    window.__orvandimaxHost!.emit('close-requested');
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(2);
  });

  it('tells the host whether the page holds the close, so an unheld close is not lost', () => {
    installFakeHost(() => null);
    expect(window.__orvandimaxHost!.emit('close-requested')).toBe(false);
    const off = onHostEvent('close-requested', () => {});
    expect(window.__orvandimaxHost!.emit('close-requested')).toBe(true);
    off();
    expect(window.__orvandimaxHost!.emit('close-requested')).toBe(false);
  });
});
