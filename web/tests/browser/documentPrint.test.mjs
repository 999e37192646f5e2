// Invoice printing and the document workbooks against the real program: each
// template (unofficial A4 and A5, official, receipt 80 and 58 mm) previewed,
// saved as PDF and turned into PNG; a PDF saved from the form right after a
// save; the document list's workbook and one contact's workbook read back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import ExcelJS from 'exceljs';
import {
  binaryMissingReason,
  poll,
  screenshotPath,
  signedInPage,
  signInAsAdmin,
  toastText as waitForToast,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 20_000);
const fa = (n) => n.toLocaleString('fa-IR');

describe('invoice printing and the document workbooks', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let purchase;

  const adjustments = {
    tax_mode: 'fixed',
    tax_rate: 0,
    discount_enabled: false,
    discount_mode: 'fixed',
    discount_rate: 0,
    discount_value: 0,
  };

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({
      label: 'document print instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // take the download path instead of a picker that waits for a person
        }),
    }));
    // The seller's print data lives in the active seller profile.
    const seller = {
      seller_name: 'فروشگاه نمونه',
      seller_phone: '02155554444',
      seller_economic_number: '41112345678',
      seller_registration: '987',
      invoice_footer: 'کالای فروخته شده پس گرفته نمی‌شود',
    };
    const profiles = JSON.parse((await app.invoke('get_setting', { key: 'seller_profiles' })) || '[]');
    const active = (await app.invoke('get_setting', { key: 'default_seller_profile_id' })) || 'main';
    const patched = profiles.length
      ? profiles.map((p) => (p.id === active || profiles.length === 1 ? { ...p, ...seller } : p))
      : [{ id: active, title: 'اصلی', ...seller }];
    await app.invoke('set_setting', { key: 'seller_profiles', value: JSON.stringify(patched) });
    await app.invoke('set_setting', {
      key: 'default_seller_profile_id',
      value: patched.find((p) => p.id === active)?.id ?? patched[0].id,
    });
    for (const [key, value] of Object.entries(seller)) await app.invoke('set_setting', { key, value });
    const buyer = await app.invoke('add_contact', {
      contact: { name: 'مشتری چاپ', phone_fax: '09120000000', economic_number: '123456789012345' },
    });
    const supplier = await app.invoke('add_contact', { contact: { name: 'تامین کننده', phone_fax: '02100000000' } });
    const lamp = await app.invoke('add_product', {
      product: {
        code: '11',
        name: 'لامپ',
        item_type: 'good',
        unit: 'عدد',
        sale_price: 100_000,
        purchase_price: 50_000,
        initial_stock: 50,
        reorder_point: 0,
      },
    });
    const cable = await app.invoke('add_product', {
      product: {
        code: '12',
        name: 'کابل',
        item_type: 'good',
        sale_price: 100_000,
        purchase_price: 50_000,
        initial_stock: 50,
        reorder_point: 0,
      },
    });
    const base = {
      invoice_kind: 'invoice',
      date: '2026-03-21',
      currency_label: 'تومان',
      currency_precision: 0,
      adjustment_scope: 'invoice',
      ...adjustments,
    };
    await app.invoke('create_document', {
      document: {
        ...base,
        document_type: 'sale',
        contact_id: buyer,
        invoice_number: 'S-1001',
        subtotal: 1_000_000,
        tax_enabled: true,
        tax_value: 100_000,
        payable_amount: 1_100_000,
      },
      items: [
        { product_id: lamp, quantity: 6, unit_price: 100_000, line_total: 600_000 },
        { product_id: cable, quantity: 4, unit_price: 100_000, line_total: 400_000, note: 'سفید' },
      ],
    });
    purchase = await app.invoke('create_document', {
      document: {
        ...base,
        document_type: 'purchase',
        contact_id: supplier,
        invoice_number: 'P-1',
        subtotal: 150_000,
        tax_enabled: false,
        tax_value: 0,
        payable_amount: 150_000,
      },
      items: [
        { product_id: lamp, quantity: 3, unit_price: 50_000, line_total: 150_000, suggested_sale_price: 100_000 },
      ],
    });
    // A reload reads the settings again, and signing in again loads the lists with the documents made above.
    await page.reload();
    await page.locator('.app-header').waitFor();
    await page.getByText('خروج', { exact: true }).click();
    await signInAsAdmin(app, page);
    await page.locator('.app-sidebar-menu').getByText('فاکتورها', { exact: true }).click();
    await page.locator('.document-list').waitFor();
  });

  after(() => session?.close());

  const listRow = (number) => page.locator('.document-list .ant-table-tbody tr', { hasText: number });

  /** Saves the PDF the click offers; `pages`, when given, is the page count it must have. */
  async function savedPdf(click, name, pages) {
    const download = page.waitForEvent('download', { timeout: 60_000 });
    await click();
    const file = await download;
    const pdf = screenshotPath(`${name}.pdf`);
    await file.saveAs(pdf);
    assert.equal(readFileSync(pdf).subarray(0, 5).toString(), '%PDF-', name);
    if (pages !== undefined) {
      const info = execFileSync('pdfinfo', [pdf]).toString();
      assert.equal(Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]), pages, `${name}: ${info}`);
    }
    execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', '-singlefile', pdf, screenshotPath(name)]);
    return file.suggestedFilename();
  }

  test('each template is previewed with its figures, saved as PDF and turned into an image', async () => {
    await listRow('S-1001').getByRole('button', { name: 'چاپ', exact: true }).click();
    const dialog = page.locator('.invoice-print-dialog');
    const preview = dialog.frameLocator('iframe[title="invoice-print-preview"]');
    const pdfButton = dialog.getByRole('button', { name: 'دانلود PDF' });
    const choose = async (group, label) => {
      await dialog.getByRole('radiogroup', { name: group }).getByText(label, { exact: true }).click();
    };
    const ready = async (check) => {
      await check();
      await poll(
        () => pdfButton.isEnabled(),
        (on) => on,
        { timeout: 30_000 },
      );
    };

    // unofficial, A4 portrait: the parties, the totals and the amount in words
    await ready(() => preview.locator('.amount-words', { hasText: 'یک میلیون و صد هزار تومان' }).waitFor());
    assert.deepEqual(await preview.locator('.party-label').allInnerTexts(), ['فروشنده', 'خریدار']);
    assert.match(await preview.locator('.parties').innerText(), /فروشگاه نمونه[\s\S]*مشتری چاپ/);
    assert.equal(await preview.locator('table.totals tr.grand td.value').innerText(), fa(1_100_000));
    await page.screenshot({ path: screenshotPath('invoice-print-dialog.png') });
    // two lines fit one page; no sliver of a second one
    assert.equal(await savedPdf(() => pdfButton.click(), 'invoice-unofficial-a4', 1), 'invoice-S-1001.pdf');
    await toastText(page, 'فایل PDF ذخیره شد');

    // A5 landscape is a setting: the choice is written and the preview follows it
    await choose('اندازه کاغذ', 'A5');
    await choose('جهت', 'افقی');
    await ready(() => preview.locator('.invoice-page.is-a5-landscape').waitFor());
    assert.equal(await app.invoke('get_setting', { key: 'print_unofficial_page_size' }), 'a5');
    assert.equal(await app.invoke('get_setting', { key: 'print_unofficial_orientation' }), 'landscape');
    await savedPdf(() => pdfButton.click(), 'invoice-unofficial-a5');

    // official: row shares of the invoice tax and the boxed economic number (cut to 14 digits)
    await choose('نوع فاکتور', 'رسمی');
    await ready(() => preview.locator('.official-title', { hasText: 'صورتحساب فروش کالا و خدمات' }).waitFor());
    const taxes = await preview.locator('table.items tbody:not(.totals) tr td:nth-child(8)').allInnerTexts();
    assert.deepEqual(taxes, [fa(60_000), fa(40_000)]);
    const buyerBoxes = preview.locator('.party-box').nth(1).locator('.digit-boxes').first().locator('.digit-box');
    assert.equal(await buyerBoxes.count(), 14);
    assert.equal(
      (await buyerBoxes.allInnerTexts()).join(''),
      '12345678901234'.replace(/\d/g, (d) => fa(Number(d))),
    );
    await savedPdf(() => pdfButton.click(), 'invoice-official', 1);

    // receipt at 80 and 58 mm: the default unit and the roll width
    await choose('نوع فاکتور', 'فیش پرینتر');
    await ready(() => preview.locator('table.receipt-items').waitFor());
    assert.deepEqual(await preview.locator('table.receipt-items tbody tr:nth-child(2) td').allInnerTexts(), [
      'کابل',
      fa(4),
      'عدد',
      fa(400_000),
    ]);
    await savedPdf(() => pdfButton.click(), 'invoice-receipt-80');
    await choose('عرض فیش', '58mm');
    await ready(() =>
      poll(
        () =>
          dialog
            .locator('iframe[title="invoice-print-preview"]')
            .evaluate((f) => f.contentDocument.documentElement.dataset.printWidthMm),
        (w) => w === '58',
        { timeout: 10_000 },
      ),
    );
    assert.equal(await app.invoke('get_setting', { key: 'print_receipt_width_mm' }), '58');
    await page.screenshot({ path: screenshotPath('invoice-print-receipt.png') });
    await savedPdf(() => pdfButton.click(), 'invoice-receipt-58');

    // the account notice: the buyer owes the whole invoice
    await choose('وضعیت حساب طرف‌حساب', 'فقط مانده');
    await preview
      .locator('.account-status-notice', {
        hasText: `مشتری چاپ با احتساب این فاکتور مبلغ ${fa(1_100_000)} تومان بدهکار است`,
      })
      .waitFor({ timeout: 20_000 });
    await dialog.locator('.ant-modal-footer').getByRole('button', { name: 'بستن' }).click();
    await dialog.waitFor({ state: 'hidden' });

    // a purchase prints the supplier as the seller
    await listRow('P-1').getByRole('button', { name: 'چاپ', exact: true }).click();
    await ready(() => preview.locator('.receipt, .invoice-page, .official-page').first().waitFor());
    await choose('نوع فاکتور', 'غیررسمی');
    await preview.locator('.party-box').first().getByText('تامین کننده').waitFor();
    await dialog.locator('.ant-modal-footer').getByRole('button', { name: 'بستن' }).click();
    assert.deepEqual(await problems(), []);
  });

  test('the form saves and then offers the official PDF', async () => {
    await page.locator('.invoice-print-dialog').waitFor({ state: 'hidden' });
    await listRow('P-1').getByRole('button', { name: 'ویرایش' }).click();
    const form = page.locator('.document-form-dialog');
    await form.locator('.document-rows .ant-table-tbody tr.ant-table-row').first().waitFor({ timeout: 10_000 });
    const name = await savedPdf(() => form.getByRole('button', { name: 'PDF رسمی' }).click(), 'invoice-from-form');
    assert.equal(name, 'invoice-P-1.pdf');
    await toastText(page, 'فاکتور ذخیره و PDF ذخیره شد');
    await form.waitFor({ state: 'hidden' });
    const saved = (await app.invoke('get_documents')).find((d) => d.id === purchase.id);
    assert.equal(saved.payable_amount, 150_000);
  });

  async function readWorkbook(click, name) {
    const download = page.waitForEvent('download', { timeout: 60_000 });
    await click();
    const file = await download;
    const path = join(app.home, name);
    await file.saveAs(path);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(path);
    return { wb, fileName: file.suggestedFilename() };
  }
  const values = (ws, row) => Array.from({ length: ws.columnCount }, (_, i) => ws.getRow(row).getCell(i + 1).value);

  test('the list exports its rows and their lines, read back from the file', async () => {
    const { wb, fileName } = await readWorkbook(
      () => page.getByRole('button', { name: 'خروجی اکسل' }).click(),
      'list.xlsx',
    );
    assert.match(fileName, /^invoices-\d{4}-\d{2}-\d{2}\.xlsx$/);
    await toastText(page, 'فایل اکسل ذخیره شد');
    const [docs, lines] = wb.worksheets;
    assert.deepEqual(
      wb.worksheets.map((w) => w.name),
      ['فاکتورها', 'ریز فاکتورها'],
    );
    assert.equal(docs.getCell('A1').value, 'فاکتورها — 2 سند');
    const numbers = [3, 4].map((r) => docs.getCell(`A${r}`).value).sort();
    assert.deepEqual(numbers, ['P-1', 'S-1001']);
    const saleRow = [3, 4].find((r) => docs.getCell(`A${r}`).value === 'S-1001');
    assert.deepEqual(values(docs, saleRow).slice(6, 9), [1_100_000, 0, 1_100_000]);
    // a sale and a purchase are totalled apart, never added together
    const totalsOf = (ws, rows, at) =>
      Object.fromEntries(rows.map((r) => [ws.getRow(r).getCell(at).value, values(ws, r)]));
    const docTotals = totalsOf(docs, [5, 6], 5);
    assert.deepEqual(docTotals['جمع فروش'].slice(6, 9), [1_100_000, 0, 1_100_000]);
    assert.deepEqual(docTotals['جمع خرید'].slice(6, 9), [150_000, 0, 150_000]);
    assert.equal(lines.getCell('A1').value, 'ریز اقلام فاکتورها — 3 ردیف');
    const cable = [3, 4, 5].find((r) => lines.getCell(`H${r}`).value === 'کابل');
    assert.deepEqual(values(lines, cable).slice(5, 17), [
      2,
      '12',
      'کابل',
      'کالا',
      '',
      4,
      100_000,
      400_000,
      0,
      0,
      400_000,
      'سفید',
    ]);
    const lineTotals = totalsOf(lines, [6, 7], 8);
    assert.equal(lineTotals['جمع فروش'][12], 1_000_000);
    assert.equal(lineTotals['جمع خرید'][12], 150_000);
    assert.equal(lines.getCell('M3').numFmt, '#,##0');
  });

  test("one contact's invoices are exported from the contact list", async () => {
    await page.locator('.app-sidebar-menu').getByText('اشخاص', { exact: true }).click();
    await page.locator('.contact-list').waitFor();
    const row = page.locator('.contact-list .ant-table-tbody tr', { hasText: 'مشتری چاپ' });
    const { wb, fileName } = await readWorkbook(
      () => row.getByRole('button', { name: 'خروجی اکسل فاکتورها و ریز اقلام' }).click(),
      'contact.xlsx',
    );
    assert.match(fileName, /^invoices-مشتری-چاپ-\d{4}-\d{2}-\d{2}\.xlsx$/);
    await toastText(page, 'فایل اکسل ذخیره شد');
    const [docs, lines] = wb.worksheets;
    assert.equal(docs.getCell('A1').value, 'فاکتورها — 1 سند');
    assert.equal(docs.getCell('A3').value, 'S-1001');
    assert.equal(docs.getCell('D3').value, 'مشتری چاپ');
    assert.equal(lines.getCell('A1').value, 'ریز اقلام فاکتورها — 2 ردیف');
    assert.deepEqual([lines.getCell('H3').value, lines.getCell('H4').value], ['لامپ', 'کابل']);
    await page.screenshot({ path: screenshotPath('contact-invoices-export.png') });
  });
});
