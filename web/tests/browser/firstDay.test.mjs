// A shop's first day through the screens against the real program: an
// installment plan made later on a partly paid sale, the invoice list's
// totals with sales and purchases side by side, and a backup and a restore
// in browser mode, where the host has no file dialogs.
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  binaryMissingReason,
  poll,
  screenshotPath,
  settled,
  signedInPage,
  toastText,
  waitForExit,
  invoiceInput,
  openedInvoiceForm,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const fa = (n) => n.toLocaleString('fa-IR');
const money = (n) => `${fa(n)} تومان`;
const today = () => new Date().toISOString().slice(0, 10);

const invoice = invoiceInput;

describe('a first day of a shop', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;
  let contactId;
  let saleId;

  before(async () => {
    ({ app, page } = session = await signedInPage({
      label: 'first day instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // the download path, not a picker that waits for a person
        }),
    }));
    contactId = await app.invoke('add_contact', { contact: { name: 'مشتری اول', phone_fax: '021-88776655' } });
    const supplier = await app.invoke('add_contact', { contact: { name: 'پخش کالا' } });
    const productId = await app.invoke('add_product', {
      product: {
        code: '11',
        name: 'تلویزیون',
        item_type: 'good',
        sale_price: 45_500_000,
        purchase_price: 40_500_000,
        initial_stock: 0,
        reorder_point: 0,
      },
    });
    await app.invoke('create_document', {
      document: invoice('purchase', 202_500_000, { contact_id: supplier, invoice_number: 'P-1' }),
      items: [{ product_id: productId, quantity: 5, unit_price: 40_500_000, line_total: 202_500_000 }],
    });
    // a sale of 45.5 M with 10 M paid at issue, then 15 M more added later
    const saved = await app.invoke('create_document', {
      document: invoice('sale', 45_500_000, {
        contact_id: contactId,
        invoice_number: 'S-1',
        settlement: { mode: 'partial', initial_paid_amount: 10_000_000 },
      }),
      items: [{ product_id: productId, quantity: 1, unit_price: 45_500_000, line_total: 45_500_000 }],
    });
    saleId = saved.id;
    await app.invoke('add_document_payment', {
      documentId: saleId,
      payment: { payment_date: today(), payment_amount: 15_000_000, payment_method: 'cash' },
    });
    page.on('dialog', (d) => d.accept()); // leaving an unsaved form on reload
    await page.reload();
    await page.locator('.app-header').waitFor();
  });

  after(() => session?.close());

  const menu = (label) => page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();

  test('a plan made on a partly paid sale covers only what is left, and every screen agrees', async () => {
    await menu('فاکتورها');
    await page
      .locator('.document-list .ant-table-tbody tr', { hasText: 'S-1' })
      .getByRole('button', { name: 'جزئیات' })
      .click();
    const modal = page.locator('.document-detail-dialog');
    await modal.locator('.document-figures').waitFor();
    await modal.locator('.ant-collapse-header', { hasText: 'اقساط' }).click();
    const section = modal.locator('.document-installment-section');
    await section.getByText(`مبلغ باقیمانده فاکتور: ${money(20_500_000)}`, { exact: false }).waitFor();
    await section.getByLabel('تعداد اقساط').fill('4');
    await section.getByRole('button', { name: 'ایجاد برنامه اقساط' }).click();
    await toastText(page, 'فروش اقساطی ثبت شد', 20_000);

    const plan = await app.invoke('get_installment_sale_by_document', { documentId: saleId });
    assert.equal(plan.sale.total_with_profit, 20_500_000);
    assert.deepEqual(
      plan.installments.map((i) => i.amount),
      [5_125_000, 5_125_000, 5_125_000, 5_125_000],
    );
    await section.locator('.installment-figures', { hasText: `کل با سود: ${money(20_500_000)}` }).waitFor();
    const detail = await app.invoke('get_document_detail', { id: saleId });
    assert.equal(detail.paid_amount, 25_000_000);
    assert.equal(detail.remaining_amount, 20_500_000);
    await page.screenshot({ path: screenshotPath('first-day-plan.png') });
    await modal.locator('.ant-modal-footer').getByRole('button', { name: 'بستن' }).click();

    // what the contact owes reads the same in the ledger and the installment debts
    const { net_balance: net } = await app.invoke('get_contact_ledger', { contactId });
    assert.equal(net, 20_500_000);
    assert.equal((await app.invoke('get_contact_installment_debts'))[String(contactId)], 20_500_000);
  });

  test('the receipt wizard offers the installment invoice and a receipt pays its installments', async () => {
    await menu('طلب و بدهی');
    const receivables = page.locator('.receivables-page');
    const group = receivables.locator('.ant-table-tbody tr', { hasText: 'مشتری اول' }).first();
    await group.getByText(fa(20_500_000)).first().waitFor();
    await group.getByRole('button').last().click(); // settle with this contact

    const wizard = page.locator('.ant-modal', { hasText: /دریافت از طرف‌?حساب/ });
    await wizard.getByText(/مشتری اول — مانده حساب:/).waitFor();
    await wizard.getByLabel('مبلغ (تومان)').fill('3000000');
    await wizard.getByText('انتخاب فاکتورها').click();
    const row = wizard.locator('.ant-table-tbody tr', { hasText: 'S-1' });
    await row.waitFor();
    await wizard.getByText(`بدهی باز: ${money(20_500_000)}`, { exact: false }).waitFor();
    assert.doesNotMatch(await wizard.innerText(), /فاکتور فروش باز ندارد/);
    await row.locator('.ant-checkbox-input').check();
    assert.equal(await row.locator('input.ant-input-number-input').inputValue(), '3,000,000');
    await page.screenshot({ path: screenshotPath('first-day-receipt-wizard.png') });
    await wizard.getByRole('button', { name: 'ثبت دریافت' }).click();
    await wizard.waitFor({ state: 'hidden' });

    // the first installment carries the receipt, and every screen owes the same
    const plan = await app.invoke('get_installment_sale_by_document', { documentId: saleId });
    assert.deepEqual(
      plan.installments.map((i) => [i.status, i.paid_amount]),
      [
        ['partial', 3_000_000],
        ['unpaid', 0],
        ['unpaid', 0],
        ['unpaid', 0],
      ],
    );
    assert.equal(plan.sale.remaining_amount, 17_500_000);
    assert.equal((await app.invoke('get_document_detail', { id: saleId })).remaining_amount, 17_500_000);
    assert.equal((await app.invoke('get_contact_ledger', { contactId })).net_balance, 17_500_000);
    const open = await app.invoke('get_contact_open_invoices', { contactId, kind: 'received' });
    assert.deepEqual(
      open.map((o) => [o.invoice_number, o.remaining_amount]),
      [['S-1', 17_500_000]],
    );
    await group.getByText(fa(17_500_000)).first().waitFor();
  });

  test('the invoice list totals sales and purchases apart, never together', async () => {
    await menu('فاکتورها');
    const totals = page.locator('.document-list-totals');
    await totals.waitFor();
    const text = await poll(
      () => totals.innerText(),
      (t) => t.includes('خرید'),
    );
    assert.match(text, new RegExp(`جمع فروش: ${money(45_500_000)}`));
    assert.match(text, new RegExp(`جمع خرید: ${money(202_500_000)}`));
    assert.doesNotMatch(text, new RegExp(fa(248_000_000)));
    await page.screenshot({ path: screenshotPath('first-day-list-totals.png') });
  });

  test('invoice numbers and phones read left to right, with their own digits, in the list, the ledger and the print', async () => {
    const latinFace = async (loc) => {
      const font = await loc.evaluate((el) => getComputedStyle(el).fontFamily);
      assert.doesNotMatch(font, /^"?Vazirmatn FD/, font);
    };
    await menu('فاکتورها');
    const row = page.locator('.document-list .ant-table-tbody tr', { hasText: 'مشتری اول' });
    const number = row.locator('bdi[dir="ltr"]', { hasText: 'S-1' });
    await number.waitFor();
    await latinFace(number);

    // the print preview keeps the phone's order
    await row.getByRole('button', { name: 'چاپ', exact: true }).click();
    const preview = page.locator('.invoice-print-dialog').frameLocator('iframe[title="invoice-print-preview"]');
    const phone = preview.locator('bdi[dir="ltr"]', { hasText: '021-88776655' }).first();
    await phone.waitFor({ timeout: 20_000 });
    await page.screenshot({ path: screenshotPath('first-day-print-phone.png') });
    await page.keyboard.press('Escape');

    // the ledger names the invoice as one left-to-right run
    await page.reload();
    await page.locator('.app-header').waitFor();
    await menu('فاکتورها');
    await row.getByRole('link', { name: 'مشتری اول' }).click();
    const title = page.locator('.contact-ledger .ant-table-tbody bdi[dir="ltr"]', { hasText: 'S-1' }).first();
    await title.waitFor();
    await latinFace(title);
    // the invoice's own row names it once, not twice
    const own = page
      .locator('.contact-ledger .ant-table-tbody tr.ant-table-row')
      .filter({ hasText: 'فاکتور فروش' })
      .first();
    assert.equal((await own.locator('td').nth(2).innerText()).split('فاکتور فروش S-1').length - 1, 1);
    await page.screenshot({ path: screenshotPath('first-day-ledger-titles.png') });
  });

  test('the ledger counts a cheque under its cheques tab and names its bank once', async () => {
    // a second sale paid by a received cheque, booked on the contact
    const productId = (await app.invoke('get_products'))[0].id;
    const other = await app.invoke('create_document', {
      document: invoice('sale', 1_000_000, { contact_id: contactId, invoice_number: 'S-2' }),
      items: [{ product_id: productId, quantity: 1, unit_price: 1_000_000, line_total: 1_000_000 }],
    });
    await app.invoke('add_cheque_received', {
      cheque: {
        cheque_number: '7001',
        bank_name: 'بانک ملت',
        amount: 1_000_000,
        issue_date: today(),
        due_date: today(),
        contact_id: contactId,
        contact_name: 'مشتری اول',
        document_id: other.id,
        document_number: 'S-2',
        document_type: 'sale',
      },
    });
    await page.reload();
    await page.locator('.app-header').waitFor();
    await menu('فاکتورها');
    await page
      .locator('.document-list .ant-table-tbody tr', { hasText: 'S-2' })
      .getByRole('link', { name: 'مشتری اول' })
      .click();
    const ledger = page.locator('.contact-ledger');
    await ledger.locator('.ant-table-tbody tr.ant-table-row').first().waitFor();
    const tab = ledger.getByRole('tab', { name: /^چک‌?ها/ });
    await poll(
      () => tab.innerText(),
      (t) => !/\(۰\)/.test(t),
    );
    assert.doesNotMatch(await tab.innerText(), /\(۰\)/);
    await tab.click();
    const rows = ledger.locator('.ant-table-tbody tr.ant-table-row');
    await rows.first().waitFor();
    assert.ok((await rows.count()) >= 1);
    assert.doesNotMatch(await ledger.innerText(), /بانک بانک/);
    await page.screenshot({ path: screenshotPath('first-day-ledger-cheques.png') });
  });

  async function pick(select, text) {
    await select.click();
    await page.keyboard.type(text);
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: text }).first().click();
  }

  test("a purchase row takes the chosen product's purchase and sale prices", async () => {
    await menu('فاکتورها');
    const dialog = await openedInvoiceForm(page);
    await pick(dialog.locator('.ant-form-item', { hasText: 'نوع سند' }).locator('.ant-select'), 'خرید');
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    const row = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row').first();
    await pick(row.locator('.invoice-form-product-select'), 'تلویزیون');
    const digits = (v) => v.replace(/[^0-9۰-۹]/g, '').replace(/[۰-۹]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'.indexOf(d));
    assert.equal(digits(await row.getByLabel('قیمت خرید').inputValue()), '40500000');
    assert.equal(digits(await row.getByLabel('قیمت فروش').inputValue()), '45500000');
    // leave the unsaved form behind
    await page.reload();
    await page.locator('.app-header').waitFor();
  });

  test('every dialog opens inside the window at zoom 1.5', async () => {
    await menu('فاکتورها');
    await page.locator('.document-list').waitFor();
    await page.setViewportSize({ width: 1366, height: 768 });
    try {
      // the program's own zoom keys, to 150 percent
      await page.evaluate(() => document.activeElement?.blur?.());
      const zoomNow = () =>
        page.evaluate(() => Number(getComputedStyle(document.documentElement).getPropertyValue('--view-zoom')) || 1);
      for (let i = 0; i < 10 && (await zoomNow()) < 1.5 - 1e-9; i++) {
        await page.keyboard.press('Control+Equal');
        await page.waitForTimeout(150);
      }
      const zoom = await zoomNow();
      assert.ok(zoom >= 1.5, `zoom ${zoom}`);
      await page.getByRole('button', { name: 'فاکتور جدید' }).click();
      const dialog = page.locator('.ant-modal', { hasText: 'صدور فاکتور جدید' }).first();
      await dialog.waitFor();
      await settled(page);
      await page.screenshot({ path: screenshotPath('first-day-dialog-zoom-150.png') });
      // the dialog's box as the window shows it, zoom included
      const box = await dialog.locator('.ant-modal-container').first().boundingBox();
      const width = page.viewportSize().width;
      assert.ok(box.x >= 0 && box.x + box.width <= width, JSON.stringify({ ...box, width }));
    } finally {
      await page.keyboard.press('Control+0');
      await page.setViewportSize({ width: 1400, height: 900 });
      await page.reload();
      await page.locator('.app-header').waitFor();
    }
  });

  test("a contact's economic number typed in Persian digits is saved as its number", async () => {
    await menu('اشخاص');
    await page.getByRole('button', { name: 'شخص جدید' }).click();
    const dialog = page.locator('.contact-form-dialog');
    await dialog.getByLabel('نام شخص حقیقی / حقوقی').fill('فروشگاه رقم');
    await dialog.getByLabel('شماره اقتصادی').fill('۱۲۳۴۵۶');
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.waitFor({ state: 'hidden' });
    const saved = (await app.invoke('get_contacts')).find((c) => c.name === 'فروشگاه رقم');
    assert.equal(saved?.economic_number, '123456');
  });

  test('Tab and Shift+Tab stay inside an open dialog', async () => {
    await menu('اشخاص');
    await page.getByRole('button', { name: 'شخص جدید' }).click();
    const dialog = page.locator('.contact-form-dialog');
    await dialog.waitFor();
    await settled(page);
    const where = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        return {
          inDialog: !!el?.closest('.contact-form-dialog'),
          inBody: !!el?.closest('.ant-modal-body'),
          tag: el?.tagName,
          close: !!el?.closest('.ant-modal-close'),
        };
      });
    await dialog.getByLabel('نام شخص حقیقی / حقوقی').focus();
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 60; i++) {
        await page.keyboard.press(key);
        const w = await where();
        assert.ok(w.inDialog, `${key} ${i + 1} left the dialog: ${JSON.stringify(w)}`);
      }
    }
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await dialog.waitFor({ state: 'hidden' });
  });

  test('left-to-right fields and paths keep their own direction and digits', async () => {
    await menu('تنظیمات');
    await dataSection();
    const path = page.locator('.settings-database-path');
    await path.waitFor();
    const style = await path.evaluate((el) => ({
      direction: getComputedStyle(el).direction,
      font: getComputedStyle(el).fontFamily,
    }));
    assert.equal(style.direction, 'ltr');
    assert.doesNotMatch(style.font, /^"?Vazirmatn FD/);
    const field = page.locator('#auto-backup-path');
    assert.equal(await field.evaluate((el) => getComputedStyle(el).direction), 'ltr');
  });

  const dataSection = async () => {
    await menu('تنظیمات');
    const header = page.locator('.settings-page .ant-collapse-header').filter({ hasText: /داده.?ها، پشتیبان/ });
    if ((await header.getAttribute('aria-expanded')) !== 'true') await header.click();
  };

  test('the address opened again without its token says the token is needed', async () => {
    const bare = await session.browser.context.newPage();
    try {
      await bare.goto(`${app.origin}/`);
      await bare
        .getByText('نشانی کاملی را که برنامه هنگام اجرا چاپ کرد', { exact: false })
        .first()
        .waitFor({ timeout: 15_000 });
      assert.equal(await bare.getByText('باید درون برنامه دسکتاپ اجرا شود', { exact: false }).count(), 0);
      await bare.screenshot({ path: screenshotPath('first-day-no-token.png') });
    } finally {
      await bare.close();
    }
  });

  test('in browser mode a backup is a checked copy offered as a download', async () => {
    await dataSection();
    const download = page.waitForEvent('download', { timeout: 30_000 });
    await page.getByRole('button', { name: /^پشتیبان.?گیری$/ }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^orvandimax_backup_\d{4}-\d{2}-\d{2}\.db$/);
    const saved = join(app.home, 'downloaded.db');
    await file.saveAs(saved);
    assert.equal(readFileSync(saved).subarray(0, 15).toString('latin1'), 'SQLite format 3');
    assert.notEqual(await app.invoke('get_setting', { key: 'last_backup' }), '');
  });

  test('in browser mode a restore takes a typed path, checked, then confirmed, and shows the file in use', async () => {
    const current = await app.invoke('get_database_path');
    const copy = join(app.home, 'copy.db');
    await app.invoke('backup_database', { targetPath: copy });
    await dataSection();
    await page.getByRole('button', { name: 'بازیابی', exact: true }).click();
    const ask = page.locator('.restore-path-dialog');
    await ask.waitFor();
    // a path that is not there is refused in the dialog, nothing switched
    await ask.locator('#restore-typed-path').fill(join(app.home, 'none.db'));
    await ask.getByRole('button', { name: 'بررسی و ادامه' }).click();
    await ask.getByText('فایل پشتیبان یافت نشد').waitFor();
    assert.equal(await app.invoke('get_database_path'), current);

    await ask.locator('#restore-typed-path').fill(copy);
    await ask.getByRole('button', { name: 'بررسی و ادامه' }).click();
    const confirm = page.locator('.restore-confirm-dialog');
    await confirm.waitFor();
    const said = await confirm.innerText();
    assert.ok(said.includes(copy), said);
    assert.ok(said.includes(current), said);
    assert.match(said, /در جای خود می‌ماند/);
    await page.screenshot({ path: screenshotPath('first-day-restore-confirm.png') });
    // nothing changes before the user says so
    assert.equal(await app.invoke('get_database_path'), current);
    await confirm.getByRole('button', { name: 'بازیابی' }).click();
    const done = page.locator('.restore-done-dialog');
    await done.waitFor();
    assert.ok((await done.innerText()).includes(copy));
    assert.equal(await app.invoke('get_database_path'), copy);
    assert.ok(existsSync(current), 'the previous file stays where it was');
    await page.screenshot({ path: screenshotPath('first-day-restore-done.png') });

    // closing the program from here: the tab says it has ended and stops calling it.
    // A call already on its way when the program went may fail after the notice;
    // what counts is that none is made after it, and no other error is shown.
    const failures = [];
    const madeBefore = new Set();
    let ended = false;
    page.on('request', (r) => {
      if (ended) failures.push(`made after the notice: ${r.url()}`);
      else madeBefore.add(r);
    });
    page.on('console', (m) => {
      if (m.type() === 'error' && !/^Failed to load resource/.test(m.text())) failures.push(m.text());
    });
    page.on('requestfailed', (r) => {
      if (!madeBefore.has(r)) failures.push(`failed: ${r.url()}`);
    });
    await done.getByRole('button', { name: 'بستن برنامه' }).click();
    await waitForExit(app, 10_000);
    await page.locator('.program-ended').getByText('برنامه بسته شد').waitFor();
    ended = true;
    const seen = failures.length;
    await page.waitForTimeout(7_000); // longer than the heartbeat's period
    assert.deepEqual(failures.slice(seen), []);
    await page.screenshot({ path: screenshotPath('first-day-program-ended.png') });
  });
});
