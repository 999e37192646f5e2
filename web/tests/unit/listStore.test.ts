import { describe, expect, it } from 'vitest';
import { listStore, type LoadState } from '../../src/stores/listStore';

type Item = { id: number; name: string };

type Deferred<T> = { promise: Promise<T>; resolve: (value: T) => void; reject: (error: unknown) => void };
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * A service over a table of items that logs each call. A call is answered at
 * once from the table unless a test holds it (`hold`) to answer it later or
 * makes it fail (`fail`).
 */
function fakeService(initial: Item[] = [{ id: 1, name: 'الف' }]) {
  let rows = [...initial];
  let nextId = 10;
  const log: string[] = [];
  const held: Partial<Record<string, Deferred<unknown>[]>> = {};
  const failing: Partial<Record<string, unknown>> = {};
  function call<T>(name: string, answer: () => T): Promise<T> {
    log.push(name);
    if (name in failing) return Promise.reject(failing[name]);
    const queue = held[name];
    if (queue?.length) return queue.shift()!.promise as Promise<T>;
    return Promise.resolve(answer());
  }
  return {
    log,
    rows: () => rows,
    hold(name: string) {
      const d = deferred<unknown>();
      (held[name] ??= []).push(d);
      return d;
    },
    fail(name: string, error: unknown) {
      failing[name] = error;
    },
    getItems: () => call('get_items', () => [...rows]),
    getTotal: () => call('get_total', () => rows.length),
    addItem: (name: string) =>
      call('add_item', () => {
        rows = [...rows, { id: nextId, name }];
        return nextId++;
      }),
    renameItem: (id: number, name: string) =>
      call('rename_item', () => {
        rows = rows.map((r) => (r.id === id ? { ...r, name } : r));
        return null;
      }),
    removeItem: (id: number) =>
      call('remove_item', () => {
        rows = rows.filter((r) => r.id !== id);
        return null;
      }),
  };
}

type ItemState = LoadState & {
  items: Item[];
  total: number;
  removedIds: number[];
  fetchItems: () => Promise<Item[]>;
  joinItems: (since?: number) => Promise<Item[]>;
  fetchTotal: () => Promise<void>;
  addItem: (name: string) => Promise<number>;
  renameItem: (id: number, name: string) => Promise<void>;
  removeItem: (id: number) => Promise<void>;
};

/** A store configured the way the domain stores are: one list, one read of a figure, writes with a step after one. */
function itemStore(service: ReturnType<typeof fakeService>, quiet = false) {
  return listStore<ItemState>(({ set, get, list, read }) => {
    const items = list('items', service.getItems, { quiet });
    const total = read(service.getTotal, (n) => ({ total: n }));
    return {
      items: [],
      total: 0,
      removedIds: [],
      fetchItems: items.fetch,
      joinItems: items.join,
      fetchTotal: total.fetch,
      addItem: items.write(service.addItem),
      renameItem: items.write(service.renameItem),
      removeItem: items.write(service.removeItem, (reply, id) => {
        service.log.push(`after ${String(reply)} ${id}`);
        set({ removedIds: [...get().removedIds, id] });
      }),
    };
  });
}

const names = (items: Item[]) => items.map((i) => i.name);
const flush = () => new Promise((r) => setTimeout(r, 0));

describe('a list store', () => {
  it('keeps the reply of the latest read when replies arrive out of order', async () => {
    const service = fakeService();
    const store = itemStore(service);
    const older = service.hold('get_items');
    const newer = service.hold('get_items');
    const first = store.getState().fetchItems();
    const second = store.getState().fetchItems();
    newer.resolve([{ id: 2, name: 'تازه' }]);
    await expect(second).resolves.toEqual([{ id: 2, name: 'تازه' }]);
    older.resolve([{ id: 1, name: 'کهنه' }]);
    // The older call answers with the list the store holds, not its own late reply.
    await expect(first).resolves.toEqual([{ id: 2, name: 'تازه' }]);
    expect(store.getState()).toMatchObject({ items: [{ id: 2, name: 'تازه' }], loading: false, error: null });

    // A figure read on its own counter: the late reply of an older read is dropped too.
    const olderTotal = service.hold('get_total');
    const newerTotal = service.hold('get_total');
    const totals = [store.getState().fetchTotal(), store.getState().fetchTotal()];
    newerTotal.resolve(7);
    olderTotal.resolve(3);
    await Promise.all(totals);
    expect(store.getState().total).toBe(7);
  });

  it('drops the failure of a read that a newer one replaced', async () => {
    const service = fakeService();
    const store = itemStore(service);
    const older = service.hold('get_items');
    const first = store.getState().fetchItems();
    const second = store.getState().fetchItems();
    await second;
    older.reject(new Error('پاسخ دیرهنگام'));
    await expect(first).resolves.toEqual([{ id: 1, name: 'الف' }]);
    expect(store.getState()).toMatchObject({ loading: false, error: null });
  });

  it.each([
    {
      name: 'an add answers with the new id',
      write: (s: ItemState) => s.addItem('ب'),
      reply: 10,
      log: ['add_item', 'get_items'],
      after: ['الف', 'ب'],
    },
    {
      name: 'an update answering null resolves to nothing',
      write: (s: ItemState) => s.renameItem(1, 'آ'),
      reply: undefined,
      log: ['rename_item', 'get_items'],
      after: ['آ'],
    },
    {
      name: 'a removal runs its step after the list was read again',
      write: (s: ItemState) => s.removeItem(1),
      reply: undefined,
      log: ['remove_item', 'get_items', 'after null 1'],
      after: [],
    },
  ])('reads the list again after a write: $name', async ({ write, reply, log, after }) => {
    const service = fakeService();
    const store = itemStore(service);
    await store.getState().fetchItems();
    service.log.length = 0;
    await expect(write(store.getState())).resolves.toBe(reply);
    expect(service.log).toEqual(log);
    expect(names(store.getState().items)).toEqual(after);
    expect(store.getState()).toMatchObject({ loading: false, error: null });
  });

  it.each([
    {
      name: 'a failed read',
      failing: 'get_items',
      error: new Error('خطای پایگاه داده'),
      text: 'خطای پایگاه داده',
      run: (s: ItemState) => s.fetchItems(),
      log: ['get_items'],
    },
    {
      name: 'a refused write, which reads nothing again',
      failing: 'add_item',
      error: new Error('نام تکراری است'),
      text: 'نام تکراری است',
      run: (s: ItemState) => s.addItem('الف'),
      log: ['add_item'],
    },
    {
      name: 'a refusal given as a bare text',
      failing: 'remove_item',
      error: 'کالا یافت نشد',
      text: 'کالا یافت نشد',
      run: (s: ItemState) => s.removeItem(1),
      log: ['remove_item'],
    },
    {
      name: 'a write that succeeded but whose list could not be read again',
      failing: 'get_items',
      error: new Error('اتصال قطع شد'),
      text: 'اتصال قطع شد',
      run: (s: ItemState) => s.renameItem(1, 'آ'),
      log: ['rename_item', 'get_items'],
    },
  ])(
    'keeps the text of $name, clears loading and passes the failure on',
    async ({ failing, error, text, run, log }) => {
      const service = fakeService();
      const store = itemStore(service);
      await store.getState().fetchItems();
      store.setState({ error: 'خطای قبلی' });
      service.log.length = 0;
      service.fail(failing, error);

      const running = run(store.getState());
      // While it runs the store is busy and the earlier error is gone.
      expect(store.getState()).toMatchObject({ loading: true, error: null });
      await expect(running).rejects.toBe(error);
      expect(store.getState()).toMatchObject({ loading: false, error: text });
      expect(service.log).toEqual(log);
      // The list stays as it was last read.
      expect(names(store.getState().items)).toEqual(['الف']);
    },
  );

  it('has a quiet list keep its failure in the store without failing the read or the write', async () => {
    const service = fakeService();
    const store = itemStore(service, true);
    await store.getState().fetchItems();
    service.fail('get_items', new Error('اتصال قطع شد'));

    await expect(store.getState().fetchItems()).resolves.toEqual([{ id: 1, name: 'الف' }]);
    expect(store.getState()).toMatchObject({ loading: false, error: 'اتصال قطع شد' });
    // The write itself succeeded: it answers its id, and the read's failure stays in the store.
    await expect(store.getState().addItem('ب')).resolves.toBe(10);
    expect(service.rows()).toHaveLength(2);
    expect(store.getState()).toMatchObject({ loading: false, error: 'اتصال قطع شد' });
  });

  it('joins the read on the way unless it answered or a write succeeded since it began', async () => {
    const service = fakeService();
    const store = itemStore(service);
    const first = service.hold('get_items');
    const started = store.getState().fetchItems();
    const joined = store.getState().joinItems();
    first.resolve([{ id: 2, name: 'ب' }]);
    await expect(joined).resolves.toEqual([{ id: 2, name: 'ب' }]);
    await started;
    expect(service.log).toEqual(['get_items']);

    // Nothing on the way: a join reads.
    await store.getState().joinItems();
    expect(service.log).toEqual(['get_items', 'get_items']);

    // A read begun before a write may miss what the write changed: the join
    // after the write reads again, and its answer is the one kept.
    const before = service.hold('get_items');
    const older = store.getState().fetchItems();
    await store.getState().renameItem(1, 'تازه');
    const after = store.getState().joinItems();
    await expect(after).resolves.toEqual([{ id: 1, name: 'تازه' }]);
    before.resolve([{ id: 1, name: 'الف' }]);
    await older;
    expect(service.log).toEqual(['get_items', 'get_items', 'get_items', 'rename_item', 'get_items', 'get_items']);
    expect(store.getState().items).toEqual([{ id: 1, name: 'تازه' }]);
  });

  it('takes, given a time, the latest read begun since then and answered with no write since, and reads otherwise', async () => {
    const service = fakeService();
    const store = itemStore(service);
    const began = performance.now();
    await store.getState().fetchItems();
    expect(service.log).toEqual(['get_items']);
    // begun after the time, answered well before it is asked for: taken as it is
    await new Promise((resolve) => setTimeout(resolve, 5));
    await expect(store.getState().joinItems(began)).resolves.toEqual([{ id: 1, name: 'الف' }]);
    expect(service.log).toEqual(['get_items']);

    // begun before the time asked for (another session's read), though answered
    // after it: read again
    const earlier = service.hold('get_items');
    const older = store.getState().fetchItems();
    await new Promise((resolve) => setTimeout(resolve, 2));
    const later = performance.now();
    earlier.resolve([{ id: 1, name: 'کهنه' }]);
    await older;
    await expect(store.getState().joinItems(later)).resolves.toEqual([{ id: 1, name: 'الف' }]);
    expect(service.log).toEqual(['get_items', 'get_items', 'get_items']);

    // a read that a newer one overtook is not the one answered
    const overtaken = performance.now();
    const first = service.hold('get_items');
    const second = service.hold('get_items');
    const reading = store.getState().fetchItems();
    const newer = store.getState().fetchItems();
    second.resolve([{ id: 1, name: 'تازه' }]);
    await newer;
    first.resolve([{ id: 1, name: 'کهنه' }]);
    await reading;
    await expect(store.getState().joinItems(overtaken)).resolves.toEqual([{ id: 1, name: 'تازه' }]);
    expect(service.log).toEqual(['get_items', 'get_items', 'get_items', 'get_items', 'get_items']);

    // the last read failed: nothing answered to take
    const beforeFailure = performance.now();
    const failed = service.hold('get_items');
    const failing = store.getState().fetchItems();
    failed.reject(new Error('خطا'));
    await failing.catch(() => undefined);
    await store.getState().joinItems(beforeFailure);
    expect(service.log).toEqual([
      'get_items',
      'get_items',
      'get_items',
      'get_items',
      'get_items',
      'get_items',
      'get_items',
    ]);
  });

  it("hands a read's reply over in the same change that ends its loading", async () => {
    const service = fakeService();
    const store = itemStore(service);
    const seen: { names: string[]; loading: boolean }[] = [];
    store.subscribe((state) => seen.push({ names: names(state.items), loading: state.loading }));
    await store.getState().fetchItems();
    expect(seen.find((s) => s.names.length > 0)).toEqual({ names: ['الف'], loading: false });
  });

  it('stays busy until the read after a write answered', async () => {
    const service = fakeService();
    const store = itemStore(service);
    const reread = service.hold('get_items');
    const adding = store.getState().addItem('ب');
    await flush();
    expect(service.log).toEqual(['add_item', 'get_items']);
    expect(store.getState().loading).toBe(true);
    reread.resolve([{ id: 10, name: 'ب' }]);
    await adding;
    expect(store.getState()).toMatchObject({ loading: false, items: [{ id: 10, name: 'ب' }] });
  });
});
