// The Settings page against the real program: a setting survives a reload and
// a seller profile gets a logo chosen through the native dialog.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, poll, screenshotPath, signedInPage, toastText as waitForToast } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

// A 1×1 PNG, enough to be a real image file on disk.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

async function openSection(page, title) {
  await page.locator('.settings-page .ant-collapse-header', { hasText: title }).click();
}

// a slow machine needs its time for the toasts of native writes
const toastText = (page, text) => waitForToast(page, text, 20_000);

describe('the Settings page', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;
  let problems;

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({ label: 'settings instance' }));
  });

  after(() => session?.close());

  test('the menu leads to Settings, and a switch is stored natively and survives a reload', async () => {
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    await page.locator('.settings-page').waitFor();
    // sections of later work are not shown
    const headers = await page.locator('.settings-page .ant-collapse-header').allInnerTexts();
    assert.deepEqual(
      headers.map((h) => h.trim()),
      [
        'ظاهر و داشبورد',
        'فروشگاه و فروشنده',
        'فاکتور',
        'شماره‌گذاری فاکتورها',
        'چاپ فاکتور و فیش',
        'تنظیمات انبار و موجودی',
        'داده‌ها، پشتیبان و دیتابیس',
        'شبکه',
        'پیامک',
        'درباره',
      ],
    );

    await openSection(page, 'تنظیمات انبار و موجودی');
    const overStock = page.getByRole('switch', { name: 'صدور فاکتور بیش از موجودی (فروش و برگشت از خرید)' });
    assert.equal(await overStock.getAttribute('aria-checked'), 'false');
    await overStock.click();
    await toastText(page, 'تنظیم ذخیره شد');
    assert.equal(await app.invoke('get_setting', { key: 'allow_out_over_stock' }), 'true');

    await page.locator('#barcode-label-width').fill('60');
    await page.locator('#barcode-label-width').blur();
    assert.equal(
      await poll(
        () => app.invoke('get_setting', { key: 'barcode_label_width_mm' }),
        (v) => v === '60',
      ),
      '60',
    );

    // the local copy is removed so that the value can only come from the native side
    await page.evaluate(() => localStorage.removeItem('orvandimax-settings'));
    await page.reload();
    await page.locator('.settings-page').waitFor();
    await openSection(page, 'تنظیمات انبار و موجودی');
    await poll(
      () => overStock.getAttribute('aria-checked'),
      (v) => v === 'true',
    );
    assert.equal(await overStock.getAttribute('aria-checked'), 'true');
    // the values arrive one by one after the page shows
    const width = () => page.locator('#barcode-label-width').inputValue();
    assert.equal(await poll(width, (v) => v === '60'), '60');

    // a width of 0 stands for the standard 40 mm, not for the field's smallest value
    await page.locator('#barcode-label-width').fill('0');
    await page.locator('#barcode-label-width').blur();
    assert.equal(
      await poll(
        () => app.invoke('get_setting', { key: 'barcode_label_width_mm' }),
        (v) => v === '40',
      ),
      '40',
    );
    assert.equal(await poll(width, (v) => v === '40'), '40');
  });

  test('a new seller profile gets a logo through the native dialog, kept across a reload', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'orv-logo-'));
    const logo = join(folder, 'logo.png');
    writeFileSync(logo, PNG);

    await openSection(page, 'فروشگاه و فروشنده');
    // the first profile, made from the seller fields when the settings were first read
    await page
      .locator('#active-seller-profile')
      .locator('xpath=ancestor::div[contains(@class,"ant-select")][1]')
      .getByText('فروشگاه اصلی')
      .waitFor();
    const add = page.getByRole('button', { name: 'افزودن' });
    assert.equal(await add.isDisabled(), true, 'no name, no new profile');
    await page.locator('#new-seller-profile').fill('شعبه مرکزی');
    await add.click();
    await toastText(page, 'پروفایل جدید ساخته شد');
    assert.equal(await page.locator('#new-seller-profile').inputValue(), '');
    await page.locator('#setting-seller_name').fill('فروشگاه نمونه');
    await page.locator('#setting-seller_name').blur();
    // a changed seller field says it was saved
    await toastText(page, 'اطلاعات فروشنده ذخیره شد');

    const answered = await app.post('/__host/test/dialog-answers', { answers: [logo] });
    assert.equal(answered.status, 200);
    const picker = page.locator('.image-picker-store_logo_path');
    await picker.getByRole('button', { name: 'انتخاب' }).click();
    await toastText(page, 'تصویر ذخیره شد');
    assert.equal(await picker.locator('input').inputValue(), `${folder.split('/').pop()}\\logo.png`);
    assert.equal(await app.invoke('get_setting', { key: 'store_logo_path' }), logo);

    const profiles = JSON.parse(await app.invoke('get_setting', { key: 'seller_profiles' }));
    const created = profiles.find((p) => p.title === 'شعبه مرکزی');
    assert.ok(created, JSON.stringify(profiles));
    assert.equal(created.store_logo_path, logo);
    assert.equal(created.seller_name, 'فروشگاه نمونه');
    assert.equal(await app.invoke('get_setting', { key: 'default_seller_profile_id' }), created.id);
    assert.equal(profiles.length, 2);

    await page.reload();
    await page.locator('.settings-page').waitFor();
    await openSection(page, 'فروشگاه و فروشنده');
    await page
      .locator('.settings-seller .ant-select-content', { hasText: 'شعبه مرکزی' })
      .or(page.locator('.settings-seller .ant-select-selection-item', { hasText: 'شعبه مرکزی' }))
      .first()
      .waitFor();
    assert.equal(
      await page.locator('.image-picker-store_logo_path input').inputValue(),
      `${folder.split('/').pop()}\\logo.png`,
    );
    await page.locator('.image-picker-store_logo_path').scrollIntoViewIfNeeded();
    await page.waitForTimeout(400);
    await page.screenshot({ path: screenshotPath('settings.png') });

    // a cancelled dialog (nothing queued) changes nothing
    await page.locator('.image-picker-store_stamp_path').getByRole('button', { name: 'انتخاب' }).click();
    await page.waitForTimeout(300);
    assert.ok(!(await app.invoke('get_setting', { key: 'store_stamp_path' })), 'no stamp stored');
    assert.deepEqual(await problems(), []);
  });
});
