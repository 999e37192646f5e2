// The numbering and network sections of the Settings page against the real
// program: the preview promises the number the native generator then gives a
// sale, and the network mode and port are kept by the program.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, poll, screenshotPath, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

// 1 June 2025 is in the Jalali year 1404
const FROZEN = new Date('2025-06-01T08:00:00Z');

async function openSection(page, title) {
  await page.locator('.settings-page .ant-collapse-header', { hasText: title }).first().click();
}

async function openSettings(page) {
  await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
  await page.locator('.settings-page').waitFor();
}

async function leaveWith(field, value) {
  await field.fill(value);
  await field.blur();
}

const setting = (app, key) => app.invoke('get_setting', { key });

describe('the numbering and network settings', { skip: missing ?? false, timeout: 120_000 }, () => {
  let session;
  let app;
  let page;
  let problems;

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({
      label: 'numbering and network instance',
      prepare: (context) => context.clock.setFixedTime(FROZEN),
    }));
  });

  after(() => session?.close());

  test('the preview shows the number the next sale gets, and a new start restarts the sequence', async () => {
    await openSettings(page);
    await openSection(page, 'شماره‌گذاری فاکتورها');
    await page.getByRole('switch', { name: 'شماره‌گذاری خودکار فاکتورها' }).click();
    const card = page.locator('.numbering-kind-sale_invoice');
    await card.getByRole('switch', { name: 'فاکتور فروش' }).click();
    await leaveWith(page.locator('#numbering-sale_invoice-prefix'), 'S-{year}-');
    await leaveWith(page.locator('#numbering-sale_invoice-pad'), '4');
    await leaveWith(page.locator('#numbering-sale_invoice-next'), '7');
    assert.equal(await card.locator('.numbering-preview').innerText(), 'S-1404-0007');
    assert.equal(
      await poll(
        () => setting(app, 'numbering.sale_invoice.next'),
        (v) => v === '7',
      ),
      '7',
    );
    assert.equal(await setting(app, 'numbering.sale_invoice.prefix'), 'S-{year}-');
    assert.equal(await setting(app, 'invoice_numbering_enabled'), 'true');
    assert.match(await page.locator('.numbering-note').innerText(), /سال شمسی 1404/);
    await card.scrollIntoViewIfNeeded();
    await page.screenshot({ path: screenshotPath('settings-numbering.png') });

    // the editor reads the native values back
    await page.evaluate(() => localStorage.removeItem('orvandimax-settings'));
    await page.reload();
    await openSettings(page);
    await openSection(page, 'شماره‌گذاری فاکتورها');
    const preview = await card.locator('.numbering-preview').innerText();
    assert.equal(preview, 'S-1404-0007');

    const [product] = await app
      .invoke('add_product', {
        product: {
          code: '10',
          name: 'پیچ',
          item_type: 'good',
          sale_price: 5000,
          purchase_price: 4000,
          initial_stock: 5,
          reorder_point: 0,
        },
      })
      .then(async () => app.invoke('get_products'));
    const buyer = await app.invoke('add_contact', { contact: { name: 'مشتری نمونه' } });
    const saved = await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: buyer,
        invoice_kind: 'invoice',
        date: '2025-06-01',
        subtotal: 5000,
        payable_amount: 5000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
        invoice_number_auto: true,
        numbering_year: '1404',
      },
      items: [{ product_id: product.id, quantity: 1, unit_price: 5000, line_total: 5000 }],
    });
    assert.equal(saved.document.invoice_number, preview);
    assert.equal(await setting(app, 'numbering.sale_invoice.period'), '1404');

    await leaveWith(page.locator('#numbering-sale_invoice-start'), '100');
    assert.equal(
      await poll(
        () => setting(app, 'numbering.sale_invoice.next'),
        (v) => v === '100',
      ),
      '100',
    );
    assert.equal(await page.locator('#numbering-sale_invoice-next').inputValue(), '100');
    assert.equal(await setting(app, 'numbering.sale_invoice.period'), '');
    assert.equal(await card.locator('.numbering-preview').innerText(), 'S-1404-0100');
  });

  test('the network mode and the server port are kept by the program', async () => {
    await openSection(page, 'شبکه');
    const modes = page.locator('.settings-network .network-mode');
    await modes.getByText('کلاینت', { exact: true }).click();
    await toastText(page, 'حالت شبکه بروزرسانی شد', 20_000);
    assert.equal(await setting(app, 'network_mode'), 'client');
    // the address typed without a scheme is tested as plain HTTP
    await page.locator('#server-address').fill(app.url.replace(/^http:\/\//, ''));
    await page.getByRole('button', { name: 'تست اتصال' }).click();
    await toastText(page, 'اتصال به سرور برقرار است', 10_000);
    await page.locator('.network-client .ant-tag', { hasText: 'متصل' }).waitFor();

    await modes.getByText('سرور', { exact: true }).click();
    await poll(
      () => setting(app, 'network_mode'),
      (v) => v === 'server',
    );
    assert.equal(await setting(app, 'network_mode'), 'server');
    await leaveWith(page.locator('#server-port'), '80');
    await page.locator('.network-server .field-error').waitFor();
    assert.equal(await setting(app, 'server_port'), null);
    await leaveWith(page.locator('#server-port'), '9191');
    await toastText(page, 'پورت سرور ذخیره شد', 20_000);
    assert.equal(await setting(app, 'server_port'), '9191');
    // the machine's addresses carry the new port; a machine without a network shows the warning instead
    const urls = await page.locator('.network-lan-urls input').evaluateAll((els) => els.map((e) => e.value));
    if (urls.length === 0) await page.getByText('آدرس شبکه پیدا نشد').waitFor();
    for (const url of urls) assert.match(url, /^http:\/\/[\d.]+:9191$/);
    await page.getByText('راهنمای راهاندازی شبکه').click();
    assert.match(await page.locator('.firewall-command').inputValue(), /^sudo ufw allow 9191\/tcp$/);
    await page.locator('.firewall-command').scrollIntoViewIfNeeded();
    await page.waitForTimeout(300);
    await page.screenshot({ path: screenshotPath('settings-network.png') });

    await page.reload();
    await openSettings(page);
    await openSection(page, 'شبکه');
    const checked = page.locator('.settings-network .network-mode .ant-radio-button-wrapper-checked');
    assert.equal(
      (
        await poll(
          () => checked.innerText(),
          (t) => t.trim() === 'سرور',
        )
      ).trim(),
      'سرور',
    );
    assert.equal(
      await poll(
        () => page.locator('#server-port').inputValue(),
        (v) => v === '9191',
      ),
      '9191',
    );

    // the same sections in the dark theme
    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    await page.mouse.move(700, 450);
    await page.waitForTimeout(500); // the kit's colour transitions
    await page.screenshot({ path: screenshotPath('settings-network-dark.png') });
    await openSection(page, 'شماره‌گذاری فاکتورها');
    await page.locator('.numbering-kind-sale_invoice .numbering-preview').waitFor();
    await page.screenshot({ path: screenshotPath('settings-numbering-dark.png') });
    assert.deepEqual(await problems(), []);
  });
});
