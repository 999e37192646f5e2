// The installment and cheque reminders against the real program, its gateway
// pointed at a fake on loopback: each reminder reaches the gateway with the
// filled text, and a gateway refusal is reported as a failure, never as sent.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fakeGateway } from './fakeGateway.mjs';
import { binaryMissingReason, screenshotPath, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

describe('SMS reminders through the gateway', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let gateway;

  const menu = (label) => page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();

  before(async () => {
    gateway = await fakeGateway();
    ({ app, page, problems } = session = await signedInPage({ label: 'sms reminders instance' }));
    await app.invoke('set_setting', { key: 'sms_gateway_url', value: gateway.url });
    await app.invoke('set_sms_setting', { key: 'api_key', value: 'k-123' });
    await app.invoke('set_sms_setting', { key: 'line_number', value: '3000505' });

    const contactId = await app.invoke('add_contact', { contact: { name: 'رضا نوری', phone_fax: '09125550000' } });
    const productId = await app.invoke('add_product', {
      product: {
        code: '3',
        name: 'فرش',
        item_type: 'good',
        sale_price: 900000,
        purchase_price: 1,
        initial_stock: 3,
        reorder_point: 0,
      },
    });
    const saved = await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: contactId,
        date: '2024-01-01',
        subtotal: 900000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 900000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
        invoice_number: 'F-9',
      },
      items: [{ product_id: productId, quantity: 1, unit_price: 900000, line_total: 900000 }],
    });
    const documentId = typeof saved === 'object' ? saved.id : saved;
    await app.invoke('create_installment_plan', {
      documentId,
      plan: {
        down_payment: 0,
        profit_percentage: 0,
        number_of_installments: 3,
        installment_period: 'monthly',
        start_date: '2024-02-01',
      },
    });
    await app.invoke('add_cheque_issued', {
      cheque: {
        cheque_number: '7788',
        bank_name: 'بانک ملی',
        amount: 120000,
        issue_date: '2024-01-01',
        due_date: '2030-01-01',
        payee_name: 'پخش شرق',
        payee_phone: '09127770000',
      },
    });
  });

  after(async () => {
    await session?.close();
    await gateway?.close();
  });

  test('the installment reminders reach the gateway with their filled text', async () => {
    await menu('اقساط معوق');
    const rows = page.locator('.ant-table-tbody tr.ant-table-row');
    await rows.first().waitFor();
    await page.locator('.ant-table-thead .ant-checkbox-input').click();
    await page.getByRole('button', { name: /پیامک یادآوری/ }).click();
    const dialog = page.locator('.ant-modal:visible');
    await dialog.getByRole('button', { name: /ارسال به/ }).waitFor();
    await page.screenshot({ path: screenshotPath('installment-reminder-dialog.png') });
    await dialog.getByRole('button', { name: /ارسال به/ }).click();
    await toastText(page, 'پیامک ارسال شد', 20_000);
    assert.ok(gateway.received.length >= 1);
    for (const sent of gateway.received) {
      assert.equal(sent.key, 'k-123');
      assert.equal(sent.lineNumber, '3000505');
      assert.deepEqual(sent.mobiles, ['989125550000']);
      assert.match(sent.messageText, /^رضا نوری عزیز، قسط شماره \d فاکتور F-9/);
    }
  });

  test('the cheque reminder reaches the gateway, and a refusal is a failure', async () => {
    const before = gateway.received.length;
    await menu('چک‌ها');
    await page.getByRole('tab', { name: 'چک‌های پرداختی' }).click();
    const row = page.locator('.ant-table-row', { hasText: '7788' });
    await row.getByRole('button', { name: 'SMS' }).click();
    await toastText(page, 'پیامک ارسال شد', 20_000);
    assert.equal(gateway.received.length, before + 1);
    assert.deepEqual(gateway.received.at(-1).mobiles, ['989127770000']);

    gateway.answerWith(500);
    await page.locator('.ant-message-notice').first().waitFor({ state: 'detached', timeout: 20_000 });
    await row.getByRole('button', { name: 'SMS' }).click();
    await page.locator('.ant-message-error').first().waitFor({ timeout: 20_000 });
    assert.doesNotMatch(await page.locator('.ant-message').innerText(), /پیامک ارسال شد/);
    assert.match(await page.locator('.ant-message-error').first().innerText(), /500/);
    assert.deepEqual(await problems(), []);
  });
});
