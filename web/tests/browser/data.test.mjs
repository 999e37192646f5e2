// The database tools against the real program: the footer's database path,
// the exit prompt's backup into the backup folder, and the conversion of
// every amount from the Settings page.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, poll, signedInPage, waitForExit } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

describe('the database tools', { skip: missing ?? false, timeout: 120_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let folder;

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({ label: 'data tools instance' }));
  });

  after(() => session?.close());

  test('the footer names the database file in use', async () => {
    const expected = join(app.home, '.local', 'share', 'com.orvandimax.app', 'orvandimax.db');
    const text = await poll(
      () => page.locator('.footer-database').innerText(),
      (t) => t.includes(expected),
    );
    assert.ok(text.includes(expected), text);
    // the heartbeat counts this page as one active installation
    const status = await poll(
      () => app.invoke('get_connection_status'),
      (s) => s.active_users >= 1,
    );
    assert.equal(status.file_exists, true);
    assert.equal(status.database_path, expected);
  });

  test('the money settings convert every amount after a preview', async () => {
    await app.invoke('add_tag', { name: 'unchanged' });
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    await page
      .locator('.settings-page .ant-collapse-header')
      .filter({ hasText: /^فاکتور$/ })
      .click();
    await page.getByRole('button', { name: 'تبدیل واقعی مبالغ (تومان ⇄ ریال)' }).click();
    const dialog = page.locator('.ant-modal', { hasText: 'جهت تبدیل' });
    await dialog.locator('.currency-conversion-preview').waitFor();
    assert.match(await dialog.innerText(), /تومان ← ریال/);
    await dialog.getByRole('button', { name: 'تبدیل کن' }).click();
    const result = page.locator('.currency-conversion-result');
    await result.waitFor();
    assert.match(await result.innerText(), /مقدار به «ریال» تبدیل شد/);
    assert.equal(await app.invoke('get_setting', { key: 'currency_preset' }), 'rial');
    const copies = readdirSync(join(app.home, '.local', 'share', 'com.orvandimax.app')).filter((n) =>
      n.startsWith('orvandimax-before-currency-'),
    );
    assert.equal(copies.length, 1, copies.join(', '));
    await page.getByRole('button', { name: 'باشه' }).click();
    await page.locator('.app-header').waitFor();
  });

  test('the exit prompt takes a copy into the backup folder, then the program ends', async () => {
    folder = join(app.home, 'backups');
    mkdirSync(folder, { recursive: true });
    // the backup folder is chosen in the data section of the Settings page
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    await page.locator('.settings-page .ant-collapse-header').filter({ hasText: 'داده‌ها، پشتیبان و دیتابیس' }).click();
    await page.locator('#auto-backup-path').fill(folder);
    await page.locator('#auto-backup-path').press('Tab');
    await poll(
      () => app.invoke('get_setting', { key: 'auto_backup_path' }),
      (v) => v === folder,
    );
    assert.equal(await app.invoke('get_setting', { key: 'auto_backup_path' }), folder);
    assert.match(await page.locator('.settings-database-path').innerText(), /orvandimax\.db$/);
    // the default folder is named as this system's, never as a Windows path
    const hint = page.locator('.settings-page').getByText(/^پوشه پیش‌فرض:/);
    assert.match(await hint.innerText(), /OrvandiMax_Backups در پوشه اسناد/);
    assert.doesNotMatch(await hint.innerText(), /\\/);
    await app.post('/__host/test/request-close');
    const title = page.getByText('پشتیبان‌گیری هنگام خروج');
    await title.waitFor();
    await page.getByRole('button', { name: 'پشتیبان‌گیری و خروج' }).click();
    await page.getByText('پشتیبان‌گیری موفق بود').waitFor();
    const copies = readdirSync(folder).filter((n) => /^OrvandiMax_\d{8}_\d{6}\.db$/.test(n));
    assert.equal(copies.length, 1, readdirSync(folder).join(', '));
    const head = readFileSync(join(folder, copies[0])).subarray(0, 16).toString('latin1');
    assert.equal(head, 'SQLite format 3\u0000');
    assert.ok(existsSync(join(folder, copies[0])));
    assert.deepEqual(await problems(), []);
    await page.getByRole('button', { name: 'خروج از برنامه' }).click();
    const { code } = await waitForExit(app);
    assert.equal(code, 0);
  });
});
