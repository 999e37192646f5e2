// The import panel of the Settings page against the real program: a dump
// written here is chosen through the native dialog, previewed, imported with
// replace after its confirmation, reported, and its invoices then stand in
// the document list.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, poll, screenshotPath, settled, signedInPage } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const q = (v) => (v === null ? 'NULL' : `'${String(v).replaceAll('\\', '\\\\').replaceAll("'", "''")}'`);
const insert = (table, rows) =>
  `INSERT INTO \`${table}\` VALUES\n${rows.map((r) => `(${r.map(q).join(',')})`).join(',\n')};\n`;
const pad = (row, n) => [...row, ...Array(Math.max(0, n - row.length)).fill(null)];

// Three invoices of two customers, each with one item and one payment; one
// payment row that names no imported invoice.
function dump() {
  let text = '-- Quenlix SQL backup\n-- Store ID: 12\n-- Store Name: فروشگاه نمونه\n';
  text += insert('products', [
    pad(['1', '12', 'P1', 'قلم; آبی', 'کالا', null, 'عدد', '1500'], 22),
    pad(['2', '12', 'P2', "دفتر 'جلد سخت'", 'کالا', null, 'عدد', '4000'], 22),
  ]);
  text += insert('customers', [pad(['1', '12', 'C1', 'علی رضایی'], 20), pad(['2', '12', 'C2', 'مریم\nکریمی'], 20)]);
  const invoices = [
    ['1', 'QX-1001', '1', '3000', '1000'],
    ['2', 'QX-1002', '2', '4000', '4000'],
    ['3', 'QX-1003', '1', '1500', '500'],
  ];
  text += insert(
    'invoices',
    invoices.map(([id, number, customer, payable, paid]) =>
      pad(
        [
          id,
          '12',
          number,
          '2024-03-01 10:00:00',
          'فروش',
          customer,
          null,
          null,
          null,
          null,
          payable,
          '0',
          '0',
          payable,
          paid,
          String(payable - paid),
          null,
          'پرداخت جزئی',
          null,
          null,
          'وارد شده از نسخه قدیم',
          null,
          null,
          null,
        ],
        24,
      ),
    ),
  );
  text += insert('invoice_items', [
    pad(['1', '1', '1', 'P1', null, null, '2', null, '1500', null, null, null, null, '3000'], 14),
    pad(['2', '2', '2', 'P2', null, null, '1', null, '4000', null, null, null, null, '4000'], 14),
    pad(['3', '3', '1', 'P1', null, null, '1', null, '1500', null, null, null, null, '1500'], 14),
  ]);
  text += insert('invoice_payments', [
    pad(['1', '12', '1', '2024-03-01', '1000', 'نقدی', null, null, null, null, null, 'پیش پرداخت', 'انجام شده'], 14),
    pad(['2', '12', '2', '2024-03-02', '4000', 'نقدی', null, null, null, null, null, null, 'انجام شده'], 14),
    pad(['3', '12', '3', '2024-03-03', '500', 'نقدی', null, null, null, null, null, null, 'انجام شده'], 14),
    pad(['4', '12', '99', '2024-03-03', '700', 'نقدی', null, null, null, null, null, null, 'انجام شده'], 14),
  ]);
  return text;
}

describe('the import panel', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;

  before(async () => {
    ({ app, page } = session = await signedInPage({ label: 'import instance' }));
  });

  after(() => session?.close());

  test('a dump is previewed, replaces the data after a confirmation, and its report names every row', async () => {
    const file = join(app.home, 'backup.sql');
    writeFileSync(file, dump());
    await app.invoke('add_contact', { contact: { name: 'مشتری پیشین', type: 'customer' } });

    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    await page.locator('.settings-page .ant-collapse-header', { hasText: 'پشتیبان و دیتابیس' }).click();
    const panel = page.locator('.legacy-import');
    // a browser has no file dialog of the program's: the path is typed
    assert.equal(await panel.getByRole('button', { name: 'انتخاب فایل' }).count(), 0);
    const typed = panel.getByLabel('مسیر کامل فایل پشتیبان روی این رایانه');
    await typed.fill(join(app.home, 'missing.sql'));
    await panel.getByRole('button', { name: 'پیش‌نمایش' }).click();
    const notice = page.locator('.ant-message-notice, .ant-notification-notice').first();
    await notice.waitFor();
    const refusal = await notice.innerText();
    assert.match(refusal, /[\u0600-\u06ff]/, refusal);
    assert.ok(!/[A-Za-z]{3,}/.test(refusal.replace(/\S*missing\.sql\S*/, '')), refusal);
    assert.equal(await panel.locator('.legacy-import-preview').count(), 0);
    await typed.fill(`  ${file}  `);
    await panel.getByRole('button', { name: 'پیش‌نمایش' }).click();
    const preview = panel.locator('.legacy-import-preview');
    await preview.waitFor();
    const text = await preview.innerText();
    assert.match(text, /پشتیبان Quenlix — قالب قدیمی/);
    assert.match(text, /فروشگاه نمونه/);
    assert.match(text, /پرداخت‌های فاکتور/);
    await preview.scrollIntoViewIfNeeded();
    await page.screenshot({ path: screenshotPath('import-preview.png'), fullPage: true });

    await preview.getByText('جایگزینی کامل').click();
    await preview.getByRole('button', { name: 'اجرای ورود داده' }).click();
    const confirm = page.locator('.ant-modal', { hasText: 'جایگزینی کامل داده‌ها' });
    await confirm.locator('.legacy-import-confirm').waitFor();
    assert.match(await confirm.innerText(), /اشخاص با برچسب‌ها/);
    await settled(page);
    await page.waitForTimeout(400);
    await page.screenshot({ path: screenshotPath('import-confirm.png') });
    await confirm.getByRole('button', { name: 'حذف و جایگزینی' }).click();

    const report = page.locator('.legacy-import-report');
    await report.waitFor({ timeout: 30_000 });
    const reportText = await report.innerText();
    assert.match(reportText, /ورود داده انجام شد: 2 کالا، 2 شخص، 3 فاکتور، 3 قلم، 3 پرداخت/);
    assert.match(reportText, /فاکتور این ردیف وارد نشده است/);
    assert.match(reportText, /پشتیبان خودکار: /);
    await settled(page);
    await page.waitForTimeout(400);
    await page.screenshot({ path: screenshotPath('import-report.png') });

    const contacts = await app.invoke('get_contacts');
    assert.deepEqual(contacts.map((c) => c.name).sort(), ['علی رضایی', 'مریم\nکریمی'].sort());
    // The report keeps the program open; a reload stands for its restart.
    await page.reload();
    await page.locator('.app-header').waitFor();
    await page.locator('.app-sidebar-menu').getByText('فاکتورها', { exact: true }).click();
    await page.locator('.document-list').waitFor();
    for (const number of ['QX-1001', 'QX-1002', 'QX-1003'])
      await page.locator('.document-list .ant-table-tbody tr', { hasText: number }).waitFor();
    const documents = await poll(
      () => app.invoke('get_documents'),
      (d) => d.length === 3,
    );
    assert.equal(documents.length, 3);
    await page.screenshot({ path: screenshotPath('import-documents.png') });
  });
});
