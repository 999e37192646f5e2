// The products screens against the real program: add with a start code and a
// markup, edit, bulk price, import a workbook the test writes, export and read
// it back, the stock card, barcode labels printed and saved as PDF, delete.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import ExcelJS from 'exceljs';
import {
  binaryMissingReason,
  poll,
  screenshotPath,
  settled,
  signedInPage,
  toastText as waitForToast,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 20_000);

function row(page, name) {
  return page.locator('.product-list .ant-table-tbody tr', { hasText: name });
}

describe('the products screens', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;
  let problems;

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({
      label: 'products instance',
      prepare: (context) =>
        context.addInitScript(() => {
          // The browser's save picker would wait for a person: take the download path.
          delete window.showSaveFilePicker;
          // Keep what each print frame was given, since it goes away after printing.
          window.__printed = [];
          new MutationObserver((changes) => {
            for (const c of changes)
              for (const n of c.addedNodes)
                if (n instanceof HTMLIFrameElement && n.hasAttribute('data-orvandimax-print-frame'))
                  window.__printed.push(n.contentDocument?.documentElement.outerHTML ?? '');
          }).observe(document, { childList: true, subtree: true });
        }),
    }));
    await page.locator('.app-sidebar-menu').getByText('کالا و خدمات', { exact: true }).click();
    await page.locator('.product-list').waitFor();
  });

  after(() => session?.close());

  test('the first product gets its start code, and the markup sets the sale price', async () => {
    await page.getByRole('button', { name: 'آیتم جدید' }).click();
    const dialog = page.locator('.product-form-dialog');
    await dialog.getByLabel('کد شروع اولین آیتم').waitFor();
    // saving empty shows the messages at the fields
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.getByText('نام الزامی است').waitFor();
    await dialog.getByText('کد شروع اولین آیتم الزامی است').waitFor();
    await dialog.getByLabel('کد شروع اولین آیتم').fill('1000');
    await dialog.getByLabel('نام', { exact: true }).fill('پیچ شش گوش');
    await dialog.getByLabel('واحد').fill('عدد');
    await dialog.getByRole('spinbutton', { name: 'قیمت خرید' }).fill('125000');
    await dialog.getByLabel('مقدار افزوده').fill('20');
    await dialog.getByRole('button', { name: 'اعمال' }).click();
    await toastText(page, 'قیمت فروش محاسبه شد');
    await dialog.getByLabel('موجودی اولیه').fill('12');
    await page.screenshot({ path: screenshotPath('products-form.png') });
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await toastText(page, 'آیتم با موفقیت اضافه شد');
    const [first] = await app.invoke('get_products');
    assert.equal(first.code, '1000');
    assert.equal(first.sale_price, 150000);
    assert.equal(first.current_stock, 12);
  });

  test('edit and bulk price change with its preview', async () => {
    await app.invoke('add_product', {
      product: {
        code: '2000',
        name: 'مهره',
        item_type: 'good',
        sale_price: 123456,
        purchase_price: 100000,
        initial_stock: 3,
        reorder_point: 0,
      },
    });
    await app.invoke('add_product', {
      product: {
        code: '3000',
        name: 'نصب',
        item_type: 'service',
        sale_price: 50000,
        purchase_price: 0,
        initial_stock: 0,
        reorder_point: 0,
      },
    });
    await page.reload();
    await row(page, 'مهره').waitFor();

    await row(page, 'مهره').getByRole('button', { name: 'ویرایش' }).click();
    const dialog = page.locator('.product-form-dialog');
    const name = dialog.getByLabel('نام', { exact: true });
    await poll(
      () => name.inputValue(),
      (v) => v === 'مهره',
    );
    await name.fill('مهره ۸');
    await dialog.getByRole('button', { name: 'بروزرسانی' }).click();
    await toastText(page, 'آیتم با موفقیت بروزرسانی شد');
    await row(page, 'مهره ۸').waitFor();

    await row(page, 'مهره ۸').locator('.ant-checkbox-input').check();
    await row(page, 'نصب').locator('.ant-checkbox-input').check();
    await page.getByRole('button', { name: /تغییر قیمت گروهی/ }).click();
    const bulk = page.locator('.bulk-price-dialog');
    await bulk.getByRole('button', { name: 'اعمال تغییر' }).click();
    await toastText(page, 'مقدار تغییر قیمت را وارد کنید');
    await bulk.getByLabel('مقدار تغییر').fill('10');
    await bulk.getByLabel('گرد کردن').fill('1000');
    await bulk.locator('.bulk-preview', { hasText: '۱۳۶٬۰۰۰' }).waitFor();
    await page.screenshot({ path: screenshotPath('products-bulk-price.png') });
    await bulk.getByRole('button', { name: 'اعمال تغییر' }).click();
    await toastText(page, 'قیمت 2 کالا به‌روزرسانی شد');
    const prices = Object.fromEntries((await app.invoke('get_products')).map((p) => [p.code, p.sale_price]));
    assert.deepEqual(prices, { 1000: 150000, 2000: 136000, 3000: 55000 });
  });

  test('a workbook the test writes is imported with its row report', async () => {
    const wb = new ExcelJS.Workbook();
    const ws = wb.addWorksheet('کالاها');
    ws.addRow(['نوع محصول', 'نام', 'واحد', 'قیمت خرید', 'قیمت فروش', 'موجودی']);
    ws.addRow(['کالا', 'واشر', 'عدد', '۱۲٬۵۰۰', 20000, 40]);
    ws.addRow(['خدمات', 'تعمیر', 'ساعت', 9000, 300000, 5]);
    ws.addRow(['محصول', 'نامعتبر', '', '', 1, '']);
    const file = join(app.home, 'import.xlsx');
    await wb.xlsx.writeFile(file);

    await page.getByRole('button', { name: 'ورود از اکسل' }).click();
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'انتخاب فایل' }).click();
    await (await chooser).setFiles(file);
    const dialog = page.locator('.product-import-dialog');
    await dialog.getByText('3 ردیف خوانده شد — 2 معتبر، 1 نامعتبر').waitFor();
    await page.screenshot({ path: screenshotPath('products-import.png') });
    await dialog.getByRole('button', { name: 'شروع ورود' }).click();
    await toastText(page, '2 آیتم اضافه شد — 1 ردیف نامعتبر');
    const byName = Object.fromEntries((await app.invoke('get_products')).map((p) => [p.name, p]));
    assert.equal(byName['واشر'].purchase_price, 12500);
    assert.equal(byName['واشر'].current_stock, 40);
    assert.equal(byName['تعمیر'].purchase_price, 0); // a service carries none, whatever the file says
    await row(page, 'واشر').waitFor();
    await dialog.waitFor({ state: 'hidden' });
    await page.screenshot({ path: screenshotPath('products-list.png') });
  });

  test('the export is a real workbook that reads back', async () => {
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'خروجی اکسل' }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^products-\d{4}-\d{2}-\d{2}\.xlsx$/);
    const path = join(app.home, 'export.xlsx');
    await file.saveAs(path);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(path);
    const ws = wb.getWorksheet('کالا-خدمات');
    assert.ok(ws);
    assert.equal(ws.views[0].rightToLeft, true);
    assert.equal(ws.getCell('A1').value, 'کالا و خدمات — 5 ردیف');
    assert.equal(ws.getCell('C2').value, 'نام');
    const names = [];
    ws.eachRow((r, n) => n > 2 && names.push(r.getCell(3).value));
    assert.deepEqual(names.sort(), ['تعمیر', 'مهره ۸', 'نصب', 'واشر', 'پیچ شش گوش'].sort());
    assert.equal(ws.getCell('E3').numFmt, '#,##0');
  });

  test('the stock card shows the movements with the final balance and prints', async () => {
    await row(page, 'پیچ شش گوش').getByRole('button', { name: 'کاردکس' }).click();
    const dialog = page.locator('.kardex-dialog');
    await dialog.getByText('موجودی اولیه').first().waitFor();
    assert.equal((await dialog.locator('.kardex-final').innerText()).trim(), '۱۲');
    await page.screenshot({ path: screenshotPath('products-kardex.png') });
    await dialog.getByRole('button', { name: 'چاپ / PDF' }).click();
    const printed = await poll(
      () => page.evaluate(() => window.__printed),
      (p) => p.length > 0,
    );
    assert.match(printed.at(-1), /موجودی نهایی/);
    assert.match(printed.at(-1), /1000 — کاردکس/);
    // On a loaded machine the first click can land while the print frame
    // still holds the focus; a second one closes it.
    await dialog.locator('.ant-modal-close').click();
    await dialog.waitFor({ state: 'hidden', timeout: 5_000 }).catch(async () => {
      await dialog.locator('.ant-modal-close').click();
      await dialog.waitFor({ state: 'hidden' });
    });
  });

  test('labels: counts 0 and 2 print exactly two barcodes, and the PDF is a real file', async () => {
    // a fresh page starts with no selection
    await page.reload();
    await row(page, 'واشر').waitFor();
    await row(page, 'پیچ شش گوش').locator('.ant-checkbox-input').check();
    await row(page, 'واشر').locator('.ant-checkbox-input').check();
    await page.getByRole('button', { name: /چاپ لیبل بارکد/ }).click();
    const dialog = page.locator('.barcode-labels-dialog');
    await dialog.getByLabel('تعداد لیبل پیچ شش گوش').fill('0');
    await dialog.getByLabel('تعداد لیبل واشر').fill('2');
    await dialog.locator('.label-total', { hasText: '۲' }).waitFor();
    await page.screenshot({ path: screenshotPath('products-labels.png') });
    await dialog.getByRole('button', { name: 'چاپ' }).click();
    const printed = await poll(
      () => page.evaluate(() => window.__printed),
      (p) => p.length > 0,
    );
    assert.equal((printed.at(-1).match(/<svg/g) ?? []).length, 2);

    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'دانلود PDF' }).click();
    const file = await download;
    const pdf = screenshotPath('barcode-labels.pdf');
    await file.saveAs(pdf);
    assert.equal(readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
    await toastText(page, 'فایل PDF ذخیره شد');
    const png = screenshotPath('barcode-labels-pdf');
    rmSync(`${png}-1.png`, { force: true });
    execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', pdf, png]);
    assert.ok(existsSync(`${png}-1.png`));
    await dialog.locator('.ant-modal-footer').getByRole('button', { name: 'بستن' }).click();
  });

  test('delete: one product, and a refusal is shown as its text', async () => {
    await row(page, 'تعمیر').getByRole('button', { name: 'حذف' }).click();
    await page.getByRole('button', { name: 'بله' }).click();
    await toastText(page, 'آیتم حذف شد');
    assert.equal(
      (await app.invoke('get_products')).some((p) => p.name === 'تعمیر'),
      false,
    );

    // a product on an invoice stays, and the list says why
    const screw = (await app.invoke('get_products')).find((p) => p.code === '1000');
    const buyer = await app.invoke('add_contact', { contact: { name: 'خریدار پیچ' } });
    await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: buyer,
        date: '2024-05-01',
        subtotal: 150000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 150000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
      },
      items: [{ product_id: screw.id, quantity: 1, unit_price: 150000, line_total: 150000 }],
    });
    await page.reload();
    await row(page, screw.name).getByRole('button', { name: 'حذف' }).click();
    await page.getByRole('button', { name: 'بله' }).click();
    await toastText(page, 'این آیتم در فاکتور استفاده شده و قابل حذف نیست');
    assert.equal(
      (await app.invoke('get_products')).some((p) => p.id === screw.id),
      true,
    );
    assert.deepEqual(await problems(), []);
  });

  // At 1.5 the thirteen columns cannot fit beside the operations on a 1400 px
  // window; the list scrolls sideways, and at its starting position the names
  // and figures up to the stock lie clear of the sticky column.
  test('at zoom 0.85 and 1 no column lies under the sticky operations column at the starting scroll position, at 1.5 no name', async () => {
    await app.invoke('add_product', {
      product: {
        code: '7700',
        name: 'دستگاه تصفیه آب خانگی هفت مرحله‌ای با مخزن',
        unit: 'دستگاه',
        item_type: 'good',
        sale_price: 12_500_000,
        purchase_price: 10_250_000,
        initial_stock: 1250,
        reorder_point: 100,
      },
    });
    await page.reload();
    const products = page.locator('.product-list');
    await products.locator('.ant-table-tbody tr.ant-table-row').first().waitFor();
    const zoom = () => page.evaluate(() => Number(document.documentElement.style.getPropertyValue('zoom') || 1));
    const overlaps = {};
    try {
      for (const factor of [0.85, 1, 1.5]) {
        // the zoom keys, as a user zooms
        await page.evaluate(() => document.activeElement?.blur?.());
        await page.keyboard.press('Control+0');
        for (let i = 0; i < 12 && (await zoom()) < factor - 1e-9; i++) await page.keyboard.press('Control+Equal');
        for (let i = 0; i < 12 && (await zoom()) > factor + 1e-9; i++) await page.keyboard.press('Control+Minus');
        assert.ok(Math.abs((await zoom()) - factor) < 0.051, `zoom ${await zoom()} for ${factor}`);
        await settled(page);
        await page.screenshot({ path: screenshotPath(`product-list-zoom-${factor}.png`) });
        // right to left: the operations column is at the rows' left end; every other cell ends to its right
        const under = await products.evaluate(
          (list, clearOf) => {
            const found = [];
            for (const tr of list.querySelectorAll('.ant-table-thead tr, .ant-table-tbody tr.ant-table-row')) {
              const cells = [...tr.children];
              const operations = cells
                .find((c) => c.classList.contains('ant-table-cell-fix-end'))
                ?.getBoundingClientRect();
              if (!operations) continue;
              for (const c of cells) {
                if (c.classList.contains('ant-table-cell-fix-end') || c.classList.contains('ant-table-cell-fix-start'))
                  continue;
                if (clearOf && !c.matches(clearOf)) continue;
                const box = c.getBoundingClientRect();
                if (box.width > 0 && box.left < operations.right - 1) found.push(c.innerText.trim().slice(0, 20));
              }
            }
            return found;
          },
          factor > 1 ? '.product-list-wrap' : null,
        );
        if (under.length) overlaps[factor] = under;
      }
    } finally {
      await page.keyboard.press('Control+0');
    }
    assert.deepEqual(overlaps, {});
  });
});
