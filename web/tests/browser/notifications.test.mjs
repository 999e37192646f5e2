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
  });

  after(async () => {
    await session?.close();
    await new Promise((r) => feed?.close(r));
  });

  // What the user schedules stays on its own screens; the empty bell says so
  // instead of promising it. Runs before the feed has an address, so that no
  // sync of the page's own can fill the list.
  test('with a reminder, a task and a follow-up entered, the empty bell says where they are', async () => {
    const day = (offset) => {
      const d = new Date(Date.now() + offset * 86_400_000);
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    };
    const contact = await app.invoke('add_contact', { contact: { name: 'رضا نادری', phone_fax: '09125556677' } });
    await app.invoke('add_calendar_reminder', {
      reminder: { event_date: day(0), title: 'واریز اجاره', event_type: 'reminder', color: '#1677ff' },
    });
    await app.invoke('add_crm_task', {
      task: { contact_id: contact, title: 'ارسال نمونه کالا', due_date: day(1), status: 'pending' },
    });
    await app.invoke('add_crm_interaction', {
      interaction: {
        contact_id: contact,
        interaction_type: 'call',
        title: 'تماس دوباره',
        next_contact_date: day(0),
        reminder_enabled: true,
      },
    });
    const bell = page.getByRole('button', { name: 'اعلان‌ها' });
    await bell.click();
    const empty = page.locator('.notifications-empty');
    await empty.waitFor();
    const said = await empty.innerText();
    assert.ok(!said.includes('رویدادی ثبت نشده'), said);
    assert.match(said, /اعلانی نیست/);
    assert.match(said, /یادآورها در «تقویم مالی»/);
    assert.match(said, /پیگیری‌ها و وظایف در «CRM»/);
    await page.screenshot({ path: screenshotPath('notifications-empty.png') });
    await bell.click();
    await empty.waitFor({ state: 'hidden' });
    // and there they are
    await page.locator('.app-sidebar-menu').getByText('تقویم مالی', { exact: true }).click();
    await page.locator(`.calendar-day[data-date="${day(0)}"]`).click();
    await page
      .locator('.calendar-day-panel')
      .getByRole('tab', { name: /یادآوری/ })
      .click();
    await page.locator('.calendar-reminder', { hasText: 'واریز اجاره' }).waitFor();
    await page.locator('.app-sidebar-menu').getByText('CRM', { exact: true }).click();
    await poll(
      async () => [
        await page.locator('[data-card="due"]').innerText(),
        await page.locator('[data-card="tasks"]').innerText(),
      ],
      ([due, tasks]) => /۱/.test(due) && /۱/.test(tasks),
    );
    await page.locator('[data-card="due"]').click();
    await page.locator('.ant-popover', { hasText: 'تماس دوباره' }).waitFor();
    await page.keyboard.press('Escape');
    assert.deepEqual(await problems(), []);
  });

  test('an announcement from the feed appears under the bell and is marked read', async () => {
    await app.invoke('set_setting', { key: 'announcements_url', value: `http://127.0.0.1:${feed.address().port}` });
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
