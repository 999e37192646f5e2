// Reading a first day's documents against the real program: technical runs
// (invoice numbers, phones, marked numbers) drawn as left-to-right pieces in
// the print, the ledger and the calendar, and the small texts around them (the
// detail's payment tags, a decimal quantity, the stock card's product).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import {
  binaryMissingReason,
  poll,
  screenshotPath,
  settled,
  showingOnMiss,
  signedInPage,
  invoiceInput,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const today = () => new Date().toISOString().slice(0, 10);

const invoice = invoiceInput;

/**
 * Where the text right after a left-to-right run is drawn, against the run:
 * in a right-to-left line it must sit on the run's left side.
 */
async function followerIsLeftOf(run) {
  return run.evaluate((el) => {
    const next = el.nextSibling;
    if (!next || next.nodeType !== Node.TEXT_NODE || !next.textContent) return 'no text after the run';
    const range = el.ownerDocument.createRange();
    range.setStart(next, 0);
    range.setEnd(next, 1);
    const mark = range.getBoundingClientRect();
    const box = el.getBoundingClientRect();
    return mark.right <= box.left + 0.5
      ? true
      : `«${next.textContent[0]}» at ${mark.left}..${mark.right}, run ${box.left}..${box.right}`;
  });
}

describe('reading a first day', { skip: missing ?? false, timeout: 240_000 }, () => {
  let session;
  let app;
  let page;
  let contactId;

  before(async () => {
    ({ app, page } = session = await signedInPage({
      label: 'reading texts instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // the download path, not a picker that waits for a person
        }),
    }));
    await app.invoke('set_setting', { key: 'stock_qty_precision', value: '2' });
    contactId = await app.invoke('add_contact', { contact: { name: 'مشتری خوانا', phone_fax: '021-88776655' } });
    const productId = await app.invoke('add_product', {
      product: {
        code: 'TV-11',
        name: 'تلویزیون',
        item_type: 'good',
        sale_price: 1_000_000,
        purchase_price: 800_000,
        initial_stock: 10,
        reorder_point: 0,
      },
    });
    // a sale paid partly at issue, then a receipt allocated to it
    const sale = await app.invoke('create_document', {
      document: invoice('sale', 3_000_000, {
        contact_id: contactId,
        invoice_number: 'INV-2',
        settlement: { mode: 'partial', initial_paid_amount: 1_000_000 },
      }),
      items: [{ product_id: productId, quantity: 3, unit_price: 1_000_000, line_total: 3_000_000 }],
    });
    await app.invoke('apply_contact_receipt_command', {
      contactId,
      payment: {
        payment_date: today(),
        payment_amount: 500_000,
        payment_method: 'cash',
        settlement_mode: 'manual',
        allocations: [{ document_id: sale.id, amount: 500_000 }],
      },
    });
    await app.invoke('create_document', {
      document: invoice('sale', 1_000_000, { contact_id: contactId, invoice_number: 'F-77' }),
      items: [{ product_id: productId, quantity: 1, unit_price: 1_000_000, line_total: 1_000_000 }],
    });
    await page.reload();
    await page.locator('.app-header').waitFor();
  });

  after(() => session?.close());

  const menu = (label) => page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();
  const listRow = (number) => page.locator('.document-list .ant-table-tbody tr', { hasText: number });

  test('the print names the invoice and the phone as left-to-right runs, in the preview and the PDF', async () => {
    await menu('فاکتورها');
    await listRow('INV-2').getByRole('button', { name: 'چاپ', exact: true }).click();
    const dialog = page.locator('.invoice-print-dialog');
    const preview = dialog.frameLocator('iframe[title="invoice-print-preview"]');
    const number = preview.locator('.number-date bdi[dir="ltr"]', { hasText: 'INV-2' });
    await number.waitFor({ timeout: 20_000 });
    assert.equal(await number.innerText(), 'INV-2');
    const phone = preview.locator('bdi[dir="ltr"]', { hasText: '021-88776655' }).first();
    await phone.waitFor();
    // the run keeps its order: its first character is drawn leftmost
    const order = await phone.evaluate((el) => {
      const range = el.ownerDocument.createRange();
      const text = el.firstChild;
      const at = (i) => {
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        return range.getBoundingClientRect().left;
      };
      return at(0) < at(text.textContent.length - 1);
    });
    assert.equal(order, true);
    const pdfButton = dialog.getByRole('button', { name: 'دانلود PDF' });
    await poll(
      () => pdfButton.isEnabled(),
      (on) => on,
      { timeout: 30_000 },
    );
    await page.screenshot({ path: screenshotPath('reading-print-preview.png') });
    const download = page.waitForEvent('download', { timeout: 60_000 });
    await pdfButton.click();
    const pdf = screenshotPath('reading-invoice.pdf');
    await (await download).saveAs(pdf);
    assert.equal(readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
    // the PDF is a picture of the preview; an image of its page is kept to look at
    execFileSync('pdftoppm', [
      '-png',
      '-r',
      '90',
      '-f',
      '1',
      '-l',
      '1',
      '-singlefile',
      pdf,
      screenshotPath('reading-invoice-pdf'),
    ]);
    await page.keyboard.press('Escape');
  });

  test('the ledger draws «فاکتور INV-2:» with the colon after the number', async () => {
    await page.reload();
    await page.locator('.app-header').waitFor();
    await menu('فاکتورها');
    await listRow('INV-2').getByRole('link', { name: 'مشتری خوانا' }).click();
    const ledger = page.locator('.contact-ledger');
    const allocated = ledger
      .locator('.ant-table-tbody tr.ant-table-row', { hasText: /فاکتور INV-2:/ })
      .locator('bdi[dir="ltr"]', { hasText: 'INV-2' })
      .first();
    await allocated.waitFor();
    assert.equal(await followerIsLeftOf(allocated), true);
    await page.screenshot({ path: screenshotPath('reading-ledger.png') });
  });

  test("the receipt wizard's sections each draw their icon", async () => {
    await page.locator('.contact-ledger').getByRole('button', { name: 'دریافت', exact: true }).click();
    const dialog = page.locator('.ant-modal:visible', { hasText: 'مبلغ و تاریخ' });
    await dialog.locator('.form-section').first().waitFor();
    const heads = await dialog.locator('.form-section').evaluateAll((sections) =>
      sections.map((s) => {
        const head = s.firstElementChild;
        const box = head.firstElementChild;
        return {
          title: head.innerText.split('\n')[0],
          icon: box.tagName === 'SPAN' && box.querySelector('svg') !== null,
        };
      }),
    );
    assert.ok(heads.length >= 3, JSON.stringify(heads));
    for (const h of heads) assert.equal(h.icon, true, h.title);
    await settled(page);
    await page.screenshot({ path: screenshotPath('reading-receipt-wizard.png') });
    await page.keyboard.press('Escape');
  });

  test('the payment tags of a partly paid invoice do not contradict each other', async () => {
    await page.reload();
    await page.locator('.app-header').waitFor();
    await menu('فاکتورها');
    await listRow('INV-2').getByRole('button', { name: 'جزئیات' }).click();
    const tags = page.locator('.document-detail-dialog .document-tags');
    await tags.waitFor();
    const texts = await tags.locator('.ant-tag').allInnerTexts();
    assert.ok(texts.includes('غیرنقدی'), texts.join(' | '));
    assert.ok(!texts.includes('نقد') && !texts.includes('نقدی'), texts.join(' | '));
    await page.keyboard.press('Escape');
  });

  test('the calendar keeps the mark of «#F-77» with the number, in its own digits', async () => {
    await menu('تقویم مالی');
    const run = page.locator('.calendar-day bdi[dir="ltr"]', { hasText: '#F-77' }).first();
    await run.waitFor({ timeout: 15_000 });
    const { markLeft, font } = await run.evaluate((el) => {
      const range = document.createRange();
      const text = el.firstChild;
      const at = (i) => {
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        return range.getBoundingClientRect().left;
      };
      return { markLeft: at(0) < at(1), font: getComputedStyle(el).fontFamily };
    });
    assert.equal(markLeft, true);
    assert.doesNotMatch(font, /^"?Vazirmatn FD/, font);
    await page.screenshot({ path: screenshotPath('reading-calendar.png') });
  });

  test('a quantity of two places reads with the Persian decimal separator', async () => {
    await menu('فاکتورها');
    await page.getByRole('button', { name: 'فاکتور جدید' }).click();
    const dialog = page.locator('.document-form-dialog');
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).waitFor();
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    const quantity = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row').first().getByLabel('مقدار');
    try {
      await showingOnMiss(page, 'document-row-missing', () => quantity.waitFor());
      await quantity.fill('3');
      await quantity.blur();
      await poll(
        () => quantity.inputValue(),
        (v) => v === '3٫00',
      );
      assert.equal(await quantity.inputValue(), '3٫00');
      // typed back with the Persian separator, the row keeps the number
      await quantity.fill('2٫5');
      await quantity.blur();
      await poll(
        () => quantity.inputValue(),
        (v) => v === '2٫50',
      );
      assert.equal(await quantity.inputValue(), '2٫50');
    } finally {
      // leave the unsaved form behind
      await page.reload();
      await page.locator('.app-header').waitFor();
    }
  });

  test('the stock card names its product', async () => {
    await menu('کالا و خدمات');
    await page.locator('.ant-table-tbody tr', { hasText: 'تلویزیون' }).getByRole('button', { name: 'کاردکس' }).click();
    const card = page.locator('.product-kardex');
    await card.locator('.ant-table-tbody tr.ant-table-row').first().waitFor();
    await page.screenshot({ path: screenshotPath('reading-kardex.png') });
    assert.match(await card.innerText(), /کاردکس — تلویزیون \(کد /);
    await page.keyboard.press('Escape');
    await card.waitFor({ state: 'hidden' });
  });

  test('on the dark theme row buttons and ledger tags sit on dark tints, not light patches', async () => {
    // the relative luminance of an element's own background colour
    const luminance = (loc) =>
      loc.evaluate((el) => {
        const [r, g, b] = getComputedStyle(el)
          .backgroundColor.match(/[\d.]+/g)
          .map(Number);
        const lin = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
      });
    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    await poll(
      () => page.locator('html').evaluate((el) => el.classList.contains('dark')),
      (on) => on,
    );
    await menu('فاکتورها');
    await listRow('INV-2').getByRole('link', { name: 'مشتری خوانا' }).click();
    const buttons = page
      .locator('.contact-ledger .ant-table-tbody')
      .locator('.pastel-row-button, button[style*="--pastel"]');
    await buttons.first().waitFor();
    await page.waitForTimeout(400); // the kit's colour transitions
    for (const button of await buttons.all()) {
      assert.ok((await luminance(button)) < 0.1, await button.getAttribute('aria-label'));
    }
    const tags = page.locator('.contact-ledger .ant-table-tbody .ant-tag');
    await tags.first().waitFor();
    await page.waitForTimeout(400);
    for (const tag of await tags.all()) assert.ok((await luminance(tag)) < 0.6, await tag.innerText());
    await page.screenshot({ path: screenshotPath('reading-ledger-dark.png') });
  });
});
