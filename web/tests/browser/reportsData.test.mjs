// The accounting health panel and the full export of the Settings page
// against the real program: a clean history, a fault made in the file and
// found with a link to its record, and the export saved and read back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import ExcelJS from 'exceljs';
import { binaryMissingReason, poll, screenshotPath, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

describe('the health panel and the full export', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;
  let productId;

  const openDataSection = async () => {
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    const header = page
      .locator('.settings-page .ant-collapse-header')
      .filter({ hasText: 'داده‌ها، پشتیبان و دیتابیس' });
    await header.click();
    await page.locator('.accounting-health').waitFor();
  };

  before(async () => {
    ({ app, page } = session = await signedInPage({
      label: 'reports data instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // the download path, not a picker that waits for a person
        }),
    }));
    productId = await app.invoke('add_product', {
      product: {
        code: 'H1',
        name: 'پیچ',
        item_type: 'good',
        sale_price: 1000,
        purchase_price: 500,
        initial_stock: 5,
        reorder_point: 0,
      },
    });
  });

  after(() => session?.close());

  test('a clean history shows no finding', async () => {
    await openDataSection();
    const panel = page.locator('.accounting-health');
    await panel.getByRole('button', { name: 'بررسی سلامت حساب‌ها' }).click();
    await panel.locator('.health-box').getByText('مشکلی پیدا نشد', { exact: true }).waitFor();
    assert.match(await panel.locator('.health-box').innerText(), /بررسی شده در /);
    assert.equal(await panel.locator('.health-findings').count(), 0);
    assert.ok((await panel.locator('.health-clean .ant-tag').count()) > 3);
  });

  test('a stock figure changed in the file is found, and its link opens the product', async () => {
    // the file is changed behind the program's back, as a damaged copy would be
    const db = join(app.home, '.local', 'share', 'com.orvandimax.app', 'orvandimax.db');
    execFileSync('sqlite3', [db, `UPDATE products SET current_stock = 9 WHERE id = ${Number(productId)}`]);
    const panel = page.locator('.accounting-health');
    await panel.getByRole('button', { name: 'بررسی دوباره' }).click();
    await poll(
      () => panel.locator('.health-box').innerText(),
      (t) => / پیدا شد/.test(t),
    );
    // the items sit inside a closed entry until it is opened
    for (const header of await panel.locator('.health-findings .ant-collapse-header').all()) await header.click();
    const item = panel.locator('.health-items li', { hasText: 'پیچ' }).first();
    await item.waitFor();
    await page.screenshot({ path: screenshotPath('settings-health-finding.png'), fullPage: true });
    await item.getByRole('link', { name: 'مشاهده' }).click();
    await poll(
      () => page.url(),
      (u) => u.includes(`/products/edit/${productId}`),
    );
    assert.ok(page.url().includes(`/products/edit/${productId}`), page.url());
    const values = await poll(
      () => page.locator('input').evaluateAll((els) => els.map((e) => e.value)),
      (v) => v.includes('پیچ'),
    );
    assert.ok(values.includes('پیچ'), values.join(', '));
  });

  test('the full export asks for a group, then saves a workbook that reads back', async () => {
    await openDataSection();
    const section = page.locator('.full-export');
    await section.getByRole('button', { name: 'برداشتن همه' }).click();
    await section.getByText('حداقل یک گروه را انتخاب کنید').first().waitFor();
    await section.getByRole('button', { name: 'انتخاب همه' }).click();
    await page.screenshot({ path: screenshotPath('settings-full-export.png'), fullPage: true });
    const download = page.waitForEvent('download');
    await section.getByRole('button', { name: 'تهیه خروجی کامل' }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^orvandimax-full-export-\d{4}-\d{2}-\d{2}\.xlsx$/);
    await toastText(page, 'خروجی کامل ذخیره شد', 20_000);
    const saved = await page.locator('.ant-message-notice', { hasText: 'خروجی کامل ذخیره شد' }).first().innerText();
    const path = join(app.home, 'full.xlsx');
    await file.saveAs(path);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(path);
    const names = wb.worksheets.map((w) => w.name);
    // the data sheets follow the reply's order; the health findings come last
    assert.deepEqual(names.slice(0, 4), ['فهرست', 'مشخصات خروجی', 'طرف‌حساب‌ها', 'کالا و خدمات']);
    assert.ok(names.includes('طلبکار و بدهکار') && names.at(-1) === 'مغایرت‌گیری', names.join(', '));
    assert.match(saved, new RegExp(`خروجی کامل ذخیره شد — ${names.length} شیت و \\d+ ردیف`));

    const products = wb.getWorksheet('کالا و خدمات');
    assert.equal(products.getCell('A2').value, 'کالا و خدمات — 1 ردیف');
    const headers = products.getRow(3).values.filter(Boolean);
    assert.deepEqual(headers.slice(0, 3), ['شناسه', 'کد', 'نام']);
    assert.ok(headers.includes('موجودی'), headers.join(', '));
    assert.deepEqual(products.getRow(4).values.slice(1, 4), [Number(productId), 'H1', 'پیچ']);

    const index = wb.getWorksheet('فهرست');
    const row = index.getRows(3, names.length - 2).find((r) => r.getCell(2).text === 'کالا و خدمات');
    assert.equal(row.getCell(4).value, 1);
    const health = wb.getWorksheet('مغایرت‌گیری');
    assert.match(String(health.getCell('A2').value), /^مغایرت‌گیری — [1-9]\d* خطا و \d+ هشدار$/);
  });
});
