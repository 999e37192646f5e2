// The SMS campaign page against the real program, its gateway pointed at a
// fake on loopback: a campaign the gateway refuses is reported as failed and
// never as sent, a campaign that goes out shows its recipients, a text with
// names in braces asks before it is sent as written, a refused campaign's
// failures can be resent, and the settings tab opens
// the gateway's web site with the system.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fakeGateway } from './fakeGateway.mjs';
import { binaryMissingReason, poll, screenshotPath, settled, signedInPage } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

describe('the SMS campaign page', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let gateway;

  const form = () => page.locator('.sms-page');
  const newCampaign = async (title, text) => {
    await page.getByRole('tab', { name: 'کمپین جدید' }).click();
    await form().getByPlaceholder('عنوان کمپین').fill(title);
    await form().getByPlaceholder('متن پیامک...').fill(text);
    await form().locator('.sms-tag-select').click();
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'مشتری' }).click();
    await page.keyboard.press('Escape');
    await form().getByRole('button', { name: 'افزودن مخاطبین این برچسب‌ها' }).click();
    await page.locator('.ant-message-notice', { hasText: '2 مخاطب بر اساس برچسب انتخاب شد' }).first().waitFor();
    await form().getByRole('button', { name: 'ارسال کمپین' }).click();
  };

  before(async () => {
    gateway = await fakeGateway();
    ({ app, page, problems } = session = await signedInPage({
      label: 'sms campaign instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // the download path, not a picker that waits for a person
        }),
    }));
    await app.invoke('set_setting', { key: 'sms_gateway_url', value: gateway.url });
    await app.invoke('set_sms_setting', { key: 'api_key', value: 'k-5' });
    await app.invoke('set_sms_setting', { key: 'line_number', value: '3000222' });
    const tagId = await app.invoke('add_tag', { name: 'مشتری' });
    for (const contact of [
      { name: 'نیما', phone_fax: '09120000001' },
      { name: 'لیلا', phone_fax: '09120000002' },
      { name: 'بی‌شماره' },
    ]) {
      const id = await app.invoke('add_contact', { contact });
      await app.invoke('set_contact_tags', { payload: { contact_id: id, tag_ids: [tagId] } });
    }
    await page.locator('.app-sidebar-menu').getByText('کمپین پیامک', { exact: true }).click();
    await page.locator('.sms-page').waitFor();
  });

  after(async () => {
    await session?.close();
    await gateway?.close();
  });

  test('a campaign the gateway refuses shows an error, never the success text', async () => {
    gateway.answerWith(500);
    await newCampaign('حراج', 'حراج آخر هفته');
    const error = page.locator('.ant-message-error', { hasText: 'ارسال کمپین ناموفق بود: ' });
    await error.waitFor({ timeout: 20_000 });
    assert.match(await error.innerText(), /500/);
    assert.equal(await page.locator('.ant-message-notice', { hasText: 'کمپین با موفقیت ارسال شد' }).count(), 0);
    await page.locator('.sms-campaigns .ant-tag-error', { hasText: 'ناموفق' }).waitFor();
  });

  test("a refused campaign's failures are resent as a campaign of their own", async () => {
    gateway.answerWith(200);
    const before = gateway.received.length;
    const row = page.locator('.sms-campaigns tr', { hasText: 'حراج' }).first();
    await row.getByRole('button', { name: 'مشاهده گیرندگان' }).click();
    // the row's button answers the click with the kit's wave, as the kit's own buttons do
    await row.locator('.ant-wave').waitFor({ state: 'attached' });
    const dialog = page.locator('.ant-modal:visible', { hasText: 'گیرندگان کمپین: حراج' });
    await dialog.locator('.sms-recipients').getByText('لیلا').waitFor();
    await dialog.getByRole('button', { name: 'ارسال دوباره به ناموفق‌ها' }).click();
    const confirm = page.locator('.ant-modal-confirm');
    await confirm.waitFor();
    assert.match(await confirm.innerText(), /2 گیرنده ناموفق دوباره پیامک می‌گیرند/);
    await confirm.getByRole('button', { name: 'ارسال' }).click();
    await page.locator('.ant-message-notice', { hasText: 'ارسال دوباره انجام شد' }).waitFor({ timeout: 20_000 });
    assert.equal(gateway.received.length, before + 1);
    assert.deepEqual(gateway.received.at(-1).mobiles.sort(), ['989120000001', '989120000002']);
    await page.locator('.sms-campaigns tr', { hasText: 'حراج (ارسال دوباره)' }).waitFor();
  });

  test('a text with names in braces asks first, and a campaign that goes out shows its recipients', async () => {
    gateway.answerWith(200);
    const before = gateway.received.length;
    await newCampaign('خوشامد', 'سلام {name}');
    const confirm = page.locator('.ant-modal-confirm');
    await confirm.waitFor();
    assert.match(await confirm.innerText(), /همان‌طور که نوشته شده‌اند ارسال می‌شوند/);
    await page.screenshot({ path: screenshotPath('sms-placeholder-confirm.png') });
    await confirm.getByRole('button', { name: 'ارسال' }).click();
    await page.locator('.ant-message-notice', { hasText: 'کمپین با موفقیت ارسال شد' }).waitFor({ timeout: 20_000 });
    assert.equal(gateway.received.length, before + 1);
    assert.deepEqual(gateway.received.at(-1).mobiles.sort(), ['989120000001', '989120000002']);
    assert.equal(gateway.received.at(-1).messageText, 'سلام {name}');

    const row = page.locator('.sms-campaigns tr', { hasText: 'خوشامد' });
    assert.match(await row.innerText(), /ارسال: 2 \| ناموفق: 0 \| کل: 2/);
    await row.getByRole('button', { name: 'مشاهده گیرندگان' }).click();
    const dialog = page.locator('.ant-modal:visible', { hasText: 'گیرندگان کمپین: خوشامد' });
    await dialog.locator('.sms-recipients').getByText('لیلا').waitFor();
    assert.match(await dialog.innerText(), /نیما/);
    assert.match(await dialog.innerText(), /همه \(2\)/);
    await settled(page);
    await page.screenshot({ path: screenshotPath('sms-recipients.png') });
    // The workbook button and its notice speak Persian as the other screens' do.
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'خروجی اکسل' }).click();
    assert.match((await download).suggestedFilename(), /\.xlsx$/);
    await page.locator('.ant-message-notice', { hasText: 'فایل اکسل ذخیره شد' }).waitFor();
    await page.keyboard.press('Escape');

    await page.getByRole('tab', { name: 'سابقه پیامک' }).click();
    await page.locator('.sms-log').getByText('سلام {name}').first().waitFor();
    await settled(page);
    await page.screenshot({ path: screenshotPath('sms-log.png') });
    assert.deepEqual(await problems(), []);
  });

  test('a log wider than its window scrolls sideways, with a shadow on each side that has more to show', async () => {
    // a narrower window at a larger zoom draws the screen anew, on its first tab
    await page.setViewportSize({ width: 1200, height: 700 });
    for (let i = 0; i < 3; i++) await page.keyboard.press('Control+Equal');
    await page.getByRole('tab', { name: 'سابقه پیامک' }).click();
    await page.locator('.sms-log tr.ant-table-row').first().waitFor();
    const table = page.locator('.sideways-table', { has: page.locator('.sms-log') });
    const seen = () =>
      table.evaluate((box) => {
        const content = box.querySelector('.ant-table-content');
        const container = box.querySelector('.ant-table-container');
        const shadow = (side) => getComputedStyle(container, side).boxShadow !== 'none';
        return {
          wider: content.scrollWidth > content.clientWidth + 1,
          start: shadow('::before'),
          end: shadow('::after'),
        };
      });
    const scrollTo = (part) =>
      table.evaluate((box, part) => {
        const content = box.querySelector('.ant-table-content');
        // a right-to-left page scrolls towards negative positions
        content.scrollLeft = -part * (content.scrollWidth - content.clientWidth);
      }, part);
    try {
      assert.deepEqual(await poll(seen, (s) => s.wider && s.end && !s.start, { what: 'at the start' }), {
        wider: true,
        start: false,
        end: true,
      });
      await scrollTo(0.5);
      await poll(seen, (s) => s.start && s.end, { what: 'half way' });
      await scrollTo(1);
      await poll(seen, (s) => s.start && !s.end, { what: 'at the end' });
      await page.screenshot({ path: screenshotPath('sms-log-sideways.png') });
    } finally {
      await page.keyboard.press('Control+0');
      await page.setViewportSize({ width: 1400, height: 900 });
    }
  });

  test('a tab out of sight cannot be reached, and the log shows again as it was left', async () => {
    const search = page.locator('.sms-page').getByPlaceholder('جستجو در شماره یا پیام...');
    const rows = page.locator('.sms-log tr.ant-table-row');
    const reachable = () =>
      search.evaluate((input) => {
        input.focus();
        return document.activeElement === input;
      });
    await page.getByRole('tab', { name: 'سابقه پیامک' }).click();
    await search.fill('سلام');
    await poll(
      () => rows.allInnerTexts(),
      (texts) => texts.length === 2 && texts.every((t) => t.includes('سلام {name}')),
      {
        what: 'the searched log',
      },
    );
    await page.getByRole('tab', { name: 'کمپین‌ها' }).click();
    await page.locator('.sms-campaigns tr.ant-table-row').first().waitFor();
    try {
      assert.equal(await search.isVisible(), false);
      assert.equal(await rows.first().isVisible(), false);
      assert.equal(await reachable(), false);
      // nothing of it lies under the campaigns: a click on the campaigns' first row lands there
      const box = await page.locator('.sms-campaigns tr.ant-table-row').first().boundingBox();
      const hit = await page.evaluate(({ x, y }) => !!document.elementFromPoint(x, y)?.closest('.sms-campaigns'), {
        x: box.x + box.width / 2,
        y: box.y + box.height / 2,
      });
      assert.equal(hit, true);

      await page.getByRole('tab', { name: 'سابقه پیامک' }).click();
      await rows.first().waitFor();
      assert.equal(await search.inputValue(), 'سلام');
      assert.equal(await rows.count(), 2);
      assert.equal(await reachable(), true);
      // and the campaigns kept out of sight in their turn lie under nothing of the log
      assert.equal(await page.locator('.sms-campaigns tr.ant-table-row').first().isVisible(), false);
      const logBox = await rows.first().boundingBox();
      const onLog = await page.evaluate(({ x, y }) => !!document.elementFromPoint(x, y)?.closest('.sms-log'), {
        x: logBox.x + logBox.width / 2,
        y: logBox.y + logBox.height / 2,
      });
      assert.equal(onLog, true);
    } finally {
      await search.fill('');
    }
  });

  test("the settings tab opens the gateway's web site with the system", async () => {
    const launches = async () => {
      const response = await fetch(`${app.origin}/__host/test/launches`, {
        headers: { 'X-Orvandimax-Token': app.token },
      });
      return (await response.json()).value;
    };
    assert.deepEqual(await launches(), []);
    await page.getByRole('tab', { name: 'تنظیمات' }).click();
    const site = page.locator('.sms-gateway-site');
    await site.waitFor();
    await settled(page);
    await page.screenshot({ path: screenshotPath('sms-settings-tab.png') });
    await site.click();
    // the gateway here is the fake, so its site is the fake's own address
    assert.deepEqual(await poll(launches, (v) => v.length > 0), [`${gateway.url}/`]);
  });
});
