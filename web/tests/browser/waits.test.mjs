// The harness's waits: one that times out fails with what it waited for and
// the last value it read, never passing a stale value on to the next step.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { poll, readUntil } from './harness.mjs';

// A read that answers the given values in turn, then keeps the last.
const reads = (...values) => {
  let i = 0;
  return async () => values[Math.min(i++, values.length - 1)];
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
        poll(reads('light', { theme: 'light' }), (v) => v === 'dark', { timeout: 30, interval: 5, ...options }),
        (error) => {
          assert.match(error.message, named);
          assert.match(error.message, /never held; last read: \{"theme":"light"\}/);
          return true;
        },
      );
  });

  test('readUntil answers the last value read when the time is up, for a caller that reports the miss', async () => {
    assert.equal(await readUntil(reads(1, 2, 3), (n) => n > 5, { timeout: 30, interval: 5 }), 3);
  });
});
