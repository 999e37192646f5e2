// The contact screens against the real program: a contact made in the form
// with a new tag, an invoice and a receipt that the list and the ledger page
// show with the right balance, the statement workbook read back, a statement
// printed to PDF and turned into PNG, a manual receipt cancelled, a workbook
// the test writes imported with its report, and the tag filter narrowing the list.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import ExcelJS from 'exceljs';
import {
  binaryMissingReason,
  launchBrowser,
  openPage,
  poll,
  screenshotPath,
  signInAsAdmin,
  startInstance,
  toastText as waitForToast,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 20_000);
const fa = (n) => n.toLocaleString('fa-IR');

describe('the contact screens', { skip: missing ?? false, timeout: 300_000 }, () => {
  let app;
  let browser;
  let page;
  let problems;
  let contactId;

  const listRow = (name) => page.locator('.contact-list .ant-table-tbody tr', { hasText: name });

  before(async () => {
    app = await startInstance({ label: 'contacts instance' });
    browser = await launchBrowser();
    await browser.context.addInitScript(() => {
      delete window.showSaveFilePicker; // take the download path instead of a picker that waits for a person
    });
    ({ page, problems } = await openPage(browser.context, app.url));
    await signInAsAdmin(app, page);
    await page.locator('.app-sidebar-menu').getByText('اشخاص', { exact: true }).click();
    await page.locator('.contact-list').waitFor();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('a contact is made in the form with a new tag; bad values are refused at their fields', async () => {
    await page.getByRole('button', { name: 'شخص جدید' }).click();
    const dialog = page.locator('.contact-form-dialog');
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.getByText('نام الزامی است', { exact: true }).waitFor();
    await dialog.getByLabel('نام شخص حقیقی / حقوقی').fill('علی رضایی');
    await dialog.getByLabel('شماره تلفن / نمابر').fill('۰۹۱۲-۳۴۵-۶۷۸۹');
    await dialog.getByLabel('کد پستی (۱۰ رقمی)').fill('12345');
    await dialog.getByLabel('شهرستان').fill('شیراز');
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.getByText('کد پستی باید ۱۰ رقم باشد').waitFor();
    await dialog.getByLabel('کد پستی (۱۰ رقمی)').fill('7134567890');
    await dialog.getByText('کد پستی باید ۱۰ رقم باشد').waitFor({ state: 'hidden' });

    await dialog.getByRole('button', { name: 'برچسب جدید' }).click();
    const tagDialog = page.locator('.tag-dialog');
    await tagDialog.getByLabel('نام برچسب').fill('عمده');
    await tagDialog.getByRole('button', { name: 'ذخیره' }).click();
    await tagDialog.waitFor({ state: 'hidden' });
    await dialog.locator('.ant-select-selection-item', { hasText: 'عمده' }).waitFor();
    await page.screenshot({ path: screenshotPath('contacts-form.png') });
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await toastText(page, 'شخص با موفقیت اضافه شد');

    const [made] = await app.invoke('get_contacts');
    contactId = made.id;
    assert.equal(made.name, 'علی رضایی');
    assert.deepEqual(made.tags, ['عمده']);
    assert.equal(made.postal_code, '7134567890');
    await listRow('علی رضایی').locator('.ant-tag', { hasText: 'عمده' }).waitFor();
  });

  test('an invoice and a receipt give the list and the ledger the right balance', async () => {
    const productId = await app.invoke('add_product', {
      product: {
        code: '1',
        name: 'بذر',
        item_type: 'good',
        sale_price: 250000,
        purchase_price: 100000,
        initial_stock: 10,
        reorder_point: 0,
      },
    });
    await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: contactId,
        date: '2024-05-01',
        subtotal: 1000000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 1000000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
        invoice_number: 'F-100',
      },
      items: [{ product_id: productId, quantity: 4, unit_price: 250000, line_total: 1000000 }],
    });
    await app.invoke('apply_contact_receipt_command', {
      contactId,
      payment: {
        payment_date: '2024-05-03',
        payment_amount: 600000,
        payment_method: 'cash',
        description: 'دریافت نقدی',
      },
    });
    const ledger = await app.invoke('get_contact_ledger', { contactId });
    assert.equal(ledger.net_balance, 400000);

    await page.reload();
    const row = listRow('علی رضایی');
    await row.getByText(fa(400000)).waitFor(); // under "بدهی"
    assert.match(await page.locator('.contact-totals').innerText(), new RegExp(fa(1000000)));
    // the row's receipt opens on the contact's balance and which way it runs
    await row.getByRole('button', { name: 'دریافت از طرف‌حساب' }).click();
    const wizard = page.locator('.ant-modal:visible');
    await wizard.getByText(new RegExp(`مانده حساب: ${fa(400000)} تومان · طرف‌حساب به شما بدهکار است`)).waitFor();
    await page.keyboard.press('Escape');
    await wizard.waitFor({ state: 'hidden' });
    await page.locator('.contact-list').getByLabel('جستجو').fill('09123');
    await row.waitFor();
    await page.screenshot({ path: screenshotPath('contacts-list.png') });
    await page.locator('.contact-list').getByLabel('جستجو').fill('');

    await row.getByRole('button', { name: 'حساب و تراکنش‌ها' }).click();
    const ledgerPage = page.locator('.contact-ledger');
    await ledgerPage.locator('.ledger-balance', { hasText: `مانده: ${fa(400000)} تومان — بدهکار` }).waitFor();
    const rows = ledgerPage.locator('.ant-table-tbody tr.ledger-row');
    assert.ok((await rows.count()) >= 2);
    assert.match(await rows.first().innerText(), /فاکتور فروش F-100/);
    assert.match(await rows.first().innerText(), new RegExp(`${fa(1000000)} بدهکار`));
    assert.match(await rows.last().innerText(), new RegExp(`${fa(400000)} بدهکار`));
    await ledgerPage.getByRole('button', { name: 'خلاصه و نمودار' }).click();
    await ledgerPage.locator('.ledger-summary').waitFor();
    await page.screenshot({ path: screenshotPath('contact-ledger.png') });
  });

  test('the statement workbook reads back with its title, rows and totals', async () => {
    const download = page.waitForEvent('download');
    await page.locator('.contact-ledger').getByRole('button', { name: 'اکسل' }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^ریز-حساب-.+-\d{4}-\d{2}-\d{2}\.xlsx$/);
    const path = join(app.home, 'statement.xlsx');
    await file.saveAs(path);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(path);
    const ws = wb.getWorksheet('ریز حساب');
    assert.ok(ws);
    assert.equal(ws.views[0].rightToLeft, true);
    assert.equal(ws.getCell('A1').value, 'مانده حساب علی رضایی: 400,000 تومان بدهکار (طرف‌حساب به شما بدهکار است)');
    assert.equal(ws.getCell('E2').value, 'بدهکار (تومان)');
    assert.equal(ws.getCell('E3').value, 1000000);
    const last = ws.lastRow;
    assert.equal(last.getCell(4).value, 'جمع');
    assert.equal(last.getCell(5).value, 1000000);
    assert.equal(last.getCell(6).value, 600000);
    assert.equal(last.getCell(7).value, 400000);
  });

  test('a statement is printed to PDF and turned into an image', async () => {
    await page.locator('.contact-ledger').getByRole('button', { name: 'مشاهده گزارش' }).click();
    const preview = page.getByRole('dialog').filter({ has: page.locator('iframe[title="print-preview"]') });
    await preview.getByText('پیش‌نمایش گزارش کامل حساب طرف‌حساب').waitFor();
    const frame = preview.locator('iframe');
    await frame.waitFor();
    await poll(
      () => frame.evaluate((f) => f.contentDocument?.body?.innerText ?? ''),
      (t) => t.includes('گزارش حساب طرف‌حساب'),
    );
    const download = page.waitForEvent('download');
    await preview.getByRole('button', { name: 'دانلود PDF' }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^contact-ledger-full-.+\.pdf$/);
    const pdf = screenshotPath('contact-statement.pdf');
    await file.saveAs(pdf);
    assert.equal(readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
    const png = screenshotPath('contact-statement-pdf');
    rmSync(`${png}-1.png`, { force: true });
    execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', pdf, png]);
    assert.ok(existsSync(`${png}-1.png`));
    // choosing the summary kind turns the page upright
    await preview.getByText('گزارش تجمعی', { exact: true }).click();
    await preview.getByText('پیش‌نمایش گزارش تجمعی حساب طرف‌حساب').waitFor();
    await poll(
      () => frame.evaluate((f) => f.contentDocument?.documentElement.getAttribute('data-print-layout')),
      (v) => v === 'a4_portrait',
    );
    await page.screenshot({ path: screenshotPath('contact-statement-preview.png') });
    await preview.getByRole('button', { name: 'بستن' }).last().click();
    await preview.waitFor({ state: 'hidden' });
  });

  test('cancelling the manual receipt reopens the debt', async () => {
    const ledgerPage = page.locator('.contact-ledger');
    await ledgerPage.getByRole('tab', { name: /دستی/ }).click();
    await ledgerPage.locator('tr.ledger-row').first().getByRole('button', { name: 'حذف / لغو' }).click();
    const dialog = page.locator('.ledger-remove-dialog');
    await dialog.getByText('فقط لغو:').waitFor();
    await dialog.getByRole('button', { name: 'فقط لغو' }).click();
    await toastText(page, 'دریافت/پرداخت لغو شد');
    await ledgerPage.locator('.ledger-balance', { hasText: `مانده: ${fa(1000000)} تومان — بدهکار` }).waitFor();
    assert.equal((await app.invoke('get_contact_ledger', { contactId })).net_balance, 1000000);
  });

  test('a workbook with a title row, a duplicate and a nameless row is imported with its report', async () => {
    const wb = new ExcelJS.Workbook();
    const ws = wb.addWorksheet('مشتریان');
    ws.addRow(['فهرست مشتریان']);
    ws.addRow([]);
    ws.addRow(['نام', 'موبایل', 'گروه‌ها', 'شهرستان']);
    ws.addRow(['زهرا کریمی', '09350000001', 'عمده، خرده', 'فسا']);
    ws.addRow(['علی ر.', '09123456789', 'ویژه', '']);
    ws.addRow(['', '09350000002', '', '']);
    const file = join(app.home, 'contacts.xlsx');
    await wb.xlsx.writeFile(file);

    await page.locator('.app-sidebar-menu').getByText('اشخاص', { exact: true }).click();
    await page.locator('.contact-list').waitFor();
    await page.getByRole('button', { name: 'ورود از اکسل' }).click();
    await page.locator('.ant-modal-confirm').waitFor();
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'انتخاب فایل' }).click();
    await (await chooser).setFiles(file);
    const dialog = page.locator('.contact-import-dialog');
    await dialog.getByText(`${fa(2)} ردیف معتبر — ${fa(1)} ردیف نامعتبر`).waitFor();
    await page.waitForTimeout(400); // the dialog's opening animation
    await page.screenshot({ path: screenshotPath('contacts-import.png') });
    await dialog.getByRole('button', { name: 'شروع ورود' }).click();
    await toastText(page, `${fa(1)} شخص اضافه شد — ${fa(1)} تکراری رد شد — ${fa(1)} ردیف نامعتبر`);
    const byName = Object.fromEntries((await app.invoke('get_contacts')).map((c) => [c.name, c]));
    assert.deepEqual(byName['زهرا کریمی'].tags.sort(), ['خرده', 'عمده'].sort());
    assert.equal(byName['زهرا کریمی'].city, 'فسا');
    assert.equal(byName['علی ر.'], undefined);
    assert.deepEqual(byName['علی رضایی'].tags, ['عمده']);
    await listRow('زهرا کریمی').waitFor();
  });

  test('the tag filter offers the tags of the list and keeps the rows that carry the one chosen', async () => {
    const filter = page.locator('.contact-toolbar .ant-select');
    await filter.click();
    const option = page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'خرده' });
    await option.waitFor();
    await option.click();
    await page.keyboard.press('Escape');
    const rows = page.locator('.contact-list .ant-table-tbody tr.ant-table-row');
    await poll(
      () => rows.count(),
      (n) => n === 1,
    );
    assert.match(await rows.first().innerText(), /زهرا کریمی/);
    await filter.hover();
    await filter.locator('.ant-select-clear').click();
    await poll(
      () => rows.count(),
      (n) => n > 1,
    );
  });

  test('a row’s buttons answer the keyboard by their names; headers and buttons show their tooltips over themselves', async () => {
    const row = listRow('علی رضایی');
    await row.getByRole('button', { name: 'ویرایش' }).focus();
    await page.keyboard.press('Enter');
    const dialog = page.locator('.contact-form-dialog');
    await dialog.getByText(`ویرایش شخص شماره ${fa(contactId)}`).waitFor();
    await dialog.getByLabel('نام شخص حقیقی / حقوقی').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    await row.getByRole('button', { name: 'حساب و تراکنش‌ها' }).focus();
    await page.keyboard.press(' ');
    await page.locator('.contact-ledger .ledger-summary').waitFor();
    await page.locator('.contact-ledger').getByRole('button', { name: 'بازگشت' }).click();

    const tooltip = page.locator('.ant-tooltip:not(.ant-tooltip-hidden) .ant-tooltip-container');
    // The tooltip stands just above what it names and across its middle.
    const over = async (target, text) => {
      await target.hover();
      await poll(
        () => tooltip.allInnerTexts(),
        (texts) => texts.includes(text),
        { what: `the tooltip ${text}` },
      );
      const [box, tip] = [await target.boundingBox(), await tooltip.filter({ hasText: text }).boundingBox()];
      const middle = box.x + box.width / 2;
      assert.ok(tip.x < middle && middle < tip.x + tip.width, `${text}: ${JSON.stringify({ box, tip })}`);
      assert.ok(
        tip.y + tip.height <= box.y + 2 && tip.y + tip.height > box.y - 24,
        `${text}: ${JSON.stringify({ box, tip })}`,
      );
    };
    const header = (title) => page.locator('.contact-list thead th', { hasText: title });
    // the document zoomed as the zoom buttons zoom it in browser mode, and at its usual size
    await page.getByRole('button', { name: 'کوچک کردن نوشته‌ها و آیتم‌ها' }).click();
    await poll(
      () => page.evaluate(() => getComputedStyle(document.documentElement).zoom),
      (zoom) => Number(zoom) < 1,
      { what: 'a zoomed document' },
    );
    for (const zoomed of [true, false]) {
      await over(header('تلفن / نمابر').locator('.ant-table-column-sorters'), 'مرتب‌سازی');
      await over(row.getByRole('button', { name: 'دریافت از طرف‌حساب' }), 'دریافت از طرف‌حساب');
      if (zoomed) await page.getByRole('button', { name: 'بزرگ کردن نوشته‌ها و آیتم‌ها' }).click();
    }
    // the filter beside a sortable title is not the title
    await header('چک').locator('.ant-table-filter-trigger').hover();
    await page.waitForTimeout(400);
    assert.deepEqual(await tooltip.allInnerTexts(), []);
  });

  test('dark mode, and a refused delete shows its text', async () => {
    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    await page.mouse.move(700, 450);
    await page.waitForTimeout(500);
    await page.screenshot({ path: screenshotPath('contacts-list-dark.png') });
    await listRow('علی رضایی').getByRole('button', { name: 'حساب و تراکنش‌ها' }).click();
    await page.locator('.contact-ledger .ledger-summary').waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: screenshotPath('contact-ledger-dark.png') });
    await page.getByRole('button', { name: 'حالت روشن' }).click();
    await page.locator('.contact-ledger').getByRole('button', { name: 'بازگشت' }).click();

    await listRow('علی رضایی').getByRole('button', { name: 'حذف' }).click();
    await page.getByRole('button', { name: 'بله' }).click();
    await page.locator('.ant-message-notice-error').waitFor({ timeout: 20_000 });
    assert.ok((await app.invoke('get_contacts')).some((c) => c.name === 'علی رضایی'));
    assert.deepEqual(await problems(), []);
  });
});
