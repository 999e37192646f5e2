// A shop's second week against the real program: what the screens show and
// store after a week of use: the health panel's words and date, a phone edited
// in Persian digits, the SMS gateway fields that say they were kept, and the
// full workbook read back.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import ExcelJS from 'exceljs';
import { binaryMissingReason, openedInvoiceForm, poll, screenshotPath, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const ZWNJ = '\u200c';

describe("a shop's second week", { skip: missing ?? false, timeout: 240_000 }, () => {
  let session;
  let app;
  let page;

  const openSettingsSection = async (title) => {
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    await page.locator('.settings-page .ant-collapse-header').filter({ hasText: title }).click();
  };

  before(async () => {
    ({ app, page } = session = await signedInPage({
      label: 'second week instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // the download path, not a picker that waits for a person
        }),
    }));
  });

  after(() => session?.close());

  test('the health panel writes its titles with their non-joiners and its date with a padded month', async () => {
    await openSettingsSection('داده‌ها، پشتیبان و دیتابیس');
    const panel = page.locator('.accounting-health');
    await panel.getByRole('button', { name: 'بررسی سلامت حساب‌ها' }).click();
    const box = panel.locator('.health-box');
    await box.getByText('مشکلی پیدا نشد', { exact: true }).waitFor();
    assert.match(await box.innerText(), /بررسی شده در [۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}، [۰-۹]{1,2}:[۰-۹]{2}:[۰-۹]{2}/);
    const clean = await panel.locator('.health-clean').innerText();
    for (const word of ['پرداخت‌شده', 'نمی‌خواند', 'لایه‌ی', 'طرف‌حساب']) {
      assert.ok(clean.includes(word), `${word} in ${clean}`);
    }
    assert.ok(!/پرداختشده|نمیخواند|لایهی|طرفحساب/.test(clean), clean);
    // the settings' own texts of the same section
    const section = await page.locator('.settings-page').innerText();
    assert.ok(section.includes(`پنجره${ZWNJ}ی`) && section.includes(`گزینه${ZWNJ}ی`), 'the delete default note');
    await page.screenshot({ path: screenshotPath('second-week-health.png'), fullPage: true });
  });

  test('a phone typed in Persian digits in the edit dialog is stored in Latin digits', async () => {
    const id = await app.invoke('add_contact', { contact: { name: 'مریم کاظمی', phone_fax: '02188776655' } });
    await page.locator('.app-sidebar-menu').getByText('اشخاص', { exact: true }).click();
    const row = page.locator('.contact-list .ant-table-tbody tr', { hasText: 'مریم کاظمی' });
    await row.getByRole('button', { name: 'ویرایش' }).click();
    const dialog = page.locator('.contact-form-dialog');
    const phone = dialog.getByLabel('شماره تلفن / نمابر');
    await phone.fill('');
    await phone.pressSequentially('۰۹۱۲۱۲۳۴۵۶۷');
    // what is typed is shown as it will be kept
    assert.equal(await phone.inputValue(), '09121234567');
    assert.ok((await dialog.innerText()).includes(`درباره${ZWNJ}ی این شخص`));
    await dialog.getByRole('button', { name: 'بروزرسانی' }).click();
    await toastText(page, 'شخص با موفقیت بروزرسانی شد');
    await dialog.waitFor({ state: 'hidden' });
    const stored = await poll(
      async () => (await app.invoke('get_contacts')).find((c) => c.id === id)?.phone_fax,
      (p) => p === '09121234567',
    );
    assert.equal(stored, '09121234567');
  });

  test('the SMS key and line number say that they were kept when the field is left', async () => {
    await openSettingsSection('پیامک');
    const line = page.locator('#sms-line-number');
    await line.fill('۳۰۰۰۵۰۵');
    await line.blur();
    await toastText(page, 'شماره خط ذخیره شد');
    const key = page.locator('#sms-api-key');
    await key.fill('key-of-the-week');
    await key.blur();
    await toastText(page, 'کلید API ذخیره شد');
    const settings = await app.invoke('get_sms_settings');
    const value = (k) => settings.find((s) => s.key === k)?.value;
    assert.equal(value('line_number'), '3000505');
    assert.equal(value('api_key'), 'key-of-the-week');
  });

  test('codes are left-to-right runs in Latin digits, the picker year in Persian digits', async () => {
    await app.invoke('add_product', {
      product: {
        code: 'QX-502',
        name: 'پیچ',
        item_type: 'good',
        sale_price: 1000,
        purchase_price: 500,
        initial_stock: 5,
        reorder_point: 0,
      },
    });
    // a run drawn in the page's font with Latin digit shapes, not its Persian-digit face
    const latinRun = async (locator) =>
      locator.evaluate((el) => ({
        dir: el.getAttribute('dir'),
        text: el.textContent,
        font: getComputedStyle(el).fontFamily,
      }));
    await page.locator('.app-sidebar-menu').getByText('کالا و خدمات', { exact: true }).click();
    const code = await latinRun(
      page.locator('.ant-table-tbody tr', { hasText: 'پیچ' }).locator('bdi', { hasText: 'QX-502' }),
    );
    assert.equal(code.dir, 'ltr');
    assert.ok(!code.font.includes('FD'), code.font);
    // the same code where the header's search and the invoice's item list show it
    await page.locator('.app-header').getByRole('button', { name: 'جستجو' }).click();
    const search = page.locator('.ant-modal-wrap:visible');
    await search.getByRole('textbox', { name: 'جستجو' }).fill('QX');
    const found = await latinRun(search.locator('bdi', { hasText: 'QX-502' }));
    assert.equal(found.dir, 'ltr');
    assert.ok(!found.font.includes('FD'), found.font);
    await page.keyboard.press('Escape');
    await search.waitFor({ state: 'hidden' });
    await page.locator('.app-sidebar-menu').getByText('فاکتورها', { exact: true }).click();
    const invoice = await openedInvoiceForm(page);
    await invoice.getByRole('button', { name: 'افزودن ردیف' }).click();
    await invoice.locator('.invoice-form-product-select').first().click();
    await page.keyboard.type('QX');
    const option = page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'پیچ' });
    const listed = await latinRun(option.locator('bdi', { hasText: 'QX-502' }));
    assert.ok(!listed.font.includes('FD'), listed.font);
    await page.keyboard.press('Escape');
    await invoice.locator('.ant-modal-close').click();
    const leave = page.locator('.document-leave-confirm');
    await Promise.race([invoice.waitFor({ state: 'hidden' }), leave.waitFor()]);
    if (await leave.isVisible()) await leave.getByRole('button', { name: 'بله، خارج شو' }).click();
    await invoice.waitFor({ state: 'hidden' });

    await page.locator('.app-sidebar-menu').getByText('هزینه و درآمد', { exact: true }).click();
    await page.getByRole('button', { name: 'هزینه جدید' }).click();
    const form = page.locator('.cashflow-record-form');
    const number = form.locator('.cashflow-form-number bdi');
    await poll(
      () => number.count(),
      (n) => n > 0,
    );
    assert.equal((await latinRun(number)).text, 'EXP-000001');
    await form.locator('.ant-picker').first().click();
    const year = page.locator('.ant-picker-dropdown .ant-picker-year-btn').first();
    assert.match(await year.innerText(), /^[۰-۹]{4}$/);
    await page.screenshot({ path: screenshotPath('second-week-codes.png') });
    await page.keyboard.press('Escape');
    await page.locator('.ant-picker-dropdown:visible').waitFor({ state: 'hidden' });
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'hidden' });
  });

  test('the full workbook names sources, people and categories and writes the reorder point as a number', async () => {
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    const section = page.locator('.full-export');
    // the section stays open from the first test when the page kept it so
    if (!(await section.isVisible()))
      await page
        .locator('.settings-page .ant-collapse-header')
        .filter({ hasText: 'داده‌ها، پشتیبان و دیتابیس' })
        .click();
    const download = page.waitForEvent('download');
    await section.getByRole('button', { name: 'تهیه خروجی کامل' }).click();
    const file = await download;
    const path = join(app.home, 'full.xlsx');
    await file.saveAs(path);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(path);
    const products = wb.getWorksheet('کالا و خدمات');
    const headers = products.getRow(3).values;
    const at = (name) => headers.indexOf(name);
    assert.ok(at('نقطه سفارش') > 0 && at('ثبت‌کننده') > 0, headers.join(', '));
    assert.equal(products.getRow(4).getCell(at('نقطه سفارش')).value, 0);
    const user = products.getRow(4).getCell(at('ثبت‌کننده')).value;
    assert.ok(typeof user === 'string' && !/^\d+$/.test(user), String(user));
  });
});
