// The bell against the real program, its announcements feed pointed at a fake
// on loopback: an announcement fetched by the sync button appears under the
// bell, its text is shown as text with only the web address as a link, and
// opening it marks it read.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, poll, screenshotPath, signedInPage } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

describe('the notifications bell', { skip: missing ?? false, timeout: 120_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let feed;

  before(async () => {
    feed = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(
        JSON.stringify({
          data: [{ id: 41, level: 'info', title: 'نسخه تازه', message: '<b>بیشتر</b> در https://example.com/news' }],
        }),
      );
    });
    await new Promise((r) => feed.listen(0, '127.0.0.1', r));
    ({ app, page, problems } = session = await signedInPage({ label: 'notifications instance' }));
    await app.invoke('set_setting', { key: 'announcements_url', value: `http://127.0.0.1:${feed.address().port}` });
  });

  after(async () => {
    await session?.close();
    await new Promise((r) => feed?.close(r));
  });

  test('an announcement from the feed appears under the bell and is marked read', async () => {
    await page
      .getByRole('button', { name: 'اعلان‌ها' })
      .or(page.getByRole('button', { name: 'اعلانها' }))
      .click();
    await page.getByRole('button', { name: 'بررسی اعلان جدید' }).click();
    const entry = page.locator('.notification-entry', { hasText: 'نسخه تازه' });
    await entry.waitFor({ timeout: 20_000 });
    assert.match(await entry.innerText(), /<b>بیشتر<\/b>/);
    assert.equal(await entry.locator('b').count(), 0);
    assert.deepEqual(await entry.locator('a').evaluateAll((as) => as.map((a) => a.href)), ['https://example.com/news']);
    await page.screenshot({ path: screenshotPath('notifications-panel.png') });
    await entry.getByText('نسخه تازه').click();
    const announced = (list) => list.find((n) => n.title === 'نسخه تازه');
    const after = await poll(
      () => app.invoke('get_notifications', { limit: 50 }),
      (list) => announced(list)?.is_read === true,
    );
    assert.equal(announced(after)?.is_read, true);
    assert.deepEqual(await problems(), []);
  });
});
