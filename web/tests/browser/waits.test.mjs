// The harness's waits: one that times out fails with what it waited for and
// the last value it read, never passing a stale value on to the next step;
// what a check aims at an element waits until the kit moves nothing.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { CHROMIUM, launchBrowser, motionEnded, openPage, poll, readUntil, shardedTest } from './harness.mjs';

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

// A box the way the kit opens one, hidden until `shown` ms: its motion class
// on from the first step, drawn full size and transparent (`-prepare`), then
// shrunk to nothing (`-start`) after `shrink` ms, then, after `end` ms, grown
// and left without the class. Each event the page receives is written down with whether the
// box still moved then. Like the program's page, it runs no script given as text.
const opening = ({ shown = 0, shrink, end }) => `
  <meta http-equiv="Content-Security-Policy" content="script-src 'unsafe-inline'" />
  <div class="box ant-zoom-appear ant-zoom-appear-prepare" ${shown ? 'hidden' : ''}
       style="position: absolute; top: 100px; left: 100px; width: 300px; height: 80px">
    <button id="button">تأیید</button> <input id="field" /> <input id="tick" type="checkbox" />
  </div>
  <script>
    // a block of its own, as the page's content is set anew for each case
    {
      window.seen = [];
      const box = document.querySelector('.box');
      const moving = () => (box.classList.contains('ant-zoom-appear') ? 'moving' : 'still');
      for (const type of ['click', 'input', 'keydown'])
        box.addEventListener(type, (e) => seen.push(type + ' ' + e.target.id + ' ' + moving()), true);
      setTimeout(() => box.removeAttribute('hidden'), ${shown});
      setTimeout(() => {
        box.classList.replace('ant-zoom-appear-prepare', 'ant-zoom-appear-start');
        box.style.transform = 'scale(0)';
      }, ${shrink});
      setTimeout(() => {
        box.classList.remove('ant-zoom-appear', 'ant-zoom-appear-start');
        box.style.transform = '';
      }, ${end});
    }
  </script>`;

describe(
  'the actions of a check while the kit opens something',
  { skip: !existsSync(CHROMIUM) && 'no Chromium' },
  () => {
    let browser;
    let page;
    before(async () => {
      browser = await launchBrowser();
      ({ page } = await openPage(browser.context, 'about:blank'));
    });
    after(() => browser?.close());

    test('a click, a fill, a tick and a key pressed on a field reach the box once it stands still', async () => {
      const shown = { shrink: 500, end: 900 };
      const cases = [
        ['a click', shown, () => page.locator('#button').click(), 'click button still'],
        ['a fill', shown, () => page.locator('#field').fill('۱۲'), 'input field still'],
        ['a tick', shown, () => page.locator('#tick').check(), 'click tick still'],
        ['a key pressed on a field', shown, () => page.locator('#field').press('a'), 'keydown field still'],
        [
          'a click asked for before the box is shown',
          { shown: 300, shrink: 800, end: 1200 },
          () => page.locator('#button').click(),
          'click button still',
        ],
      ];
      const seen = [];
      for (const [what, steps, act] of cases) {
        await page.setContent(opening(steps));
        await act();
        seen.push([what, await page.evaluate(() => window.seen[0])]);
      }
      assert.deepEqual(
        seen,
        cases.map(([what, , , event]) => [what, event]),
      );
    });

    test('a box is measured at its full size, not in the step where it has none', async () => {
      await page.setContent(opening({ shrink: 0, end: 400 }));
      await page.waitForFunction(() => document.querySelector('.ant-zoom-appear-start'));
      const box = await page.locator('.box').boundingBox();
      assert.deepEqual([box.width, box.height], [300, 80]);
    });

    test('a wait for a box to be shown answers while it still opens, as a toast is read as it appears', async () => {
      await page.setContent(opening({ shrink: 60_000, end: 60_000 }));
      await page.locator('.box').waitFor();
      assert.equal(await page.locator('.box.ant-zoom-appear').count(), 1);
    });

    test('a motion that never ends fails the wait with the classes still on', async () => {
      await page.setContent(opening({ shrink: 0, end: 60_000 }));
      await assert.rejects(motionEnded(page, 300), /still moving after 300 ms: ant-zoom-appear$/);
    });
  },
);
