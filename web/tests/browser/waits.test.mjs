// The harness's waits: one that times out fails with what it waited for and
// the last value it read, never passing a stale value on to the next step.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { poll, readUntil, shardedTest } from './harness.mjs';

// A read that answers the given values in turn, then keeps the last.
const reads = (...values) => {
  let i = 0;
  return async () => values[Math.min(i++, values.length - 1)];
};

// Like `reads`, but the read of the last value itself lasts past `ms`, so
// that the time is up right after it however slowly the machine runs.
const readsUntilLate = (ms, ...values) => {
  const read = reads(...values);
  let i = 0;
  return async () => {
    if (++i === values.length) await new Promise((r) => setTimeout(r, ms + 50));
    return read();
  };
};

describe('the waits of the browser tests', () => {
  test('a wait answers the first value that holds', async () => {
    assert.equal(await poll(reads(0, 1, 2, 3), (n) => n >= 2, { interval: 1 }), 2);
    assert.equal(await readUntil(reads('a', 'b'), (v) => v === 'b', { interval: 1 }), 'b');
  });

  test('a wait that times out fails with what it waited for and the last read', async () => {
    for (const [options, named] of [
      [{ what: 'the saved theme' }, /the saved theme/],
      [{}, /v === 'dark'/],
    ])
      await assert.rejects(
        poll(readsUntilLate(300, 'light', { theme: 'light' }), (v) => v === 'dark', {
          timeout: 300,
          interval: 5,
          ...options,
        }),
        (error) => {
          assert.match(error.message, named);
          assert.match(error.message, /never held; last read: \{"theme":"light"\}/);
          return true;
        },
      );
  });

  test('readUntil answers the last value read when the time is up, for a caller that reports the miss', async () => {
    assert.equal(await readUntil(readsUntilLate(300, 1, 2, 3), (n) => n > 5, { timeout: 300, interval: 5 }), 3);
  });

  test('the shards of a file together register each of its tests exactly once', () => {
    const before = process.env.ORV_BROWSER_SHARD;
    try {
      const taken = [];
      for (let shard = 0; shard < 3; shard++) {
        process.env.ORV_BROWSER_SHARD = `${shard}/3`;
        const register = shardedTest((name) => taken.push([shard, name]));
        for (const name of ['a', 'b', 'c', 'd', 'e']) register(name);
      }
      assert.deepEqual(
        taken.sort(([, x], [, y]) => x.localeCompare(y)),
        [
          [0, 'a'],
          [1, 'b'],
          [2, 'c'],
          [0, 'd'],
          [1, 'e'],
        ],
      );
      delete process.env.ORV_BROWSER_SHARD;
      const all = [];
      const unsharded = shardedTest((name) => all.push(name));
      for (const name of ['a', 'b']) unsharded(name);
      assert.deepEqual(all, ['a', 'b']);
    } finally {
      if (before === undefined) delete process.env.ORV_BROWSER_SHARD;
      else process.env.ORV_BROWSER_SHARD = before;
    }
  });
});
