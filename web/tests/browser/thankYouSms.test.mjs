// The gateway settings of the Settings page and the thank-you message of the
// document form, against the real program with its gateway pointed at a fake
// on loopback: the key and the line are stored and the credit test asks the
// gateway with them; the template stored there is what a saved invoice sends,
// filled; a gateway refusal is an error and never the success text; a contact
// without a mobile number is offered its form, and once it has one the message
// goes to it; and a user who may not send messages is not offered the button.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fakeGateway } from './fakeGateway.mjs';
import { binaryMissingReason, poll, screenshotPath, settled, signIn, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const TEMPLATE = 'سلام {name}، فاکتور {invoice_number} به مبلغ {amount} ثبت شد.';
const SENT = 'پیامک تشکر ارسال شد';

describe('the SMS settings and the thank-you message', { skip: missing ?? false, timeout: 240_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let gateway;
  let maryamId;
  let plainId;
  const invoices = {};

  const sale = (contactId, number, quantity) => ({
    document: {
      document_type: 'sale',
      contact_id: contactId,
      date: '2024-05-01',
      subtotal: quantity * 700000,
      tax_enabled: false,
      tax_mode: 'percent',
      tax_rate: 0,
      tax_value: 0,
      discount_enabled: false,
      discount_mode: 'percent',
      discount_rate: 0,
      discount_value: 0,
      payable_amount: quantity * 700000,
      adjustment_scope: 'invoice',
      currency_label: 'تومان',
      currency_precision: 0,
      invoice_number: number,
    },
    items: [{ product_id: invoices.productId, quantity, unit_price: 700000, line_total: quantity * 700000 }],
  });

  /** The edit form of a saved invoice, once it shows the invoice's contact. */
  async function openInvoice(id, contactName) {
    await page.goto(`${app.origin}/documents/edit/${id}${new URL(app.url).hash}`);
    const form = page.locator('.document-form');
    await form.getByText(contactName).first().waitFor({ timeout: 15_000 });
    return form;
  }

  /** Waits until no toast of the text is on screen, so that the next one is surely new. */
  async function toastsGone(text) {
    await page
      .locator('.ant-message-notice', { hasText: text })
      .first()
      .waitFor({ state: 'detached', timeout: 15_000 });
  }

  before(async () => {
    gateway = await fakeGateway();
    gateway.creditOf(125000);
    ({ app, page, problems } = session = await signedInPage({ label: 'thank-you sms instance' }));
    await app.invoke('set_setting', { key: 'sms_gateway_url', value: gateway.url });
    maryamId = await app.invoke('add_contact', { contact: { name: 'مریم کاظمی', phone_fax: '09121234567' } });
    plainId = await app.invoke('add_contact', { contact: { name: 'بهرام بی‌شماره' } });
    invoices.productId = await app.invoke('add_product', {
      product: {
        code: '9',
        name: 'چای',
        item_type: 'good',
        sale_price: 700000,
        purchase_price: 1,
        initial_stock: 10,
        reorder_point: 0,
      },
    });
    for (const [key, contactId, number, quantity] of [
      ['maryam', maryamId, 'S-0042', 2],
      ['plain', plainId, 'S-0043', 1],
    ]) {
      const saved = await app.invoke('create_document', sale(contactId, number, quantity));
      invoices[key] = typeof saved === 'object' ? saved.id : saved;
    }
  });

  after(async () => {
    await session?.close();
    await gateway?.close();
  });

  test('the Settings section stores the key, the line and the template, and the credit test shows the credit', async () => {
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    await page.locator('.settings-page .ant-collapse-header', { hasText: 'پیامک' }).click();
    const section = page.locator('.settings-sms');
    await section.waitFor();

    // without a key the gateway is not asked, and the native text says why
    await section.getByRole('button', { name: 'تست اتصال و اعتبار' }).click();
    await toastText(page, 'کلید API تنظیم نشده است', 20_000);
    assert.equal(gateway.creditAsks.length, 0);
    assert.equal(await section.locator('.sms-credit').count(), 0);

    await section.getByLabel('کلید API').fill('k-77');
    await section.getByLabel('شماره خط').fill('3000777');
    await section.getByLabel('کلید API').click(); // leaves the line field
    const stored = await poll(
      async () => Object.fromEntries((await app.invoke('get_sms_settings')).map((s) => [s.key, s.value])),
      (s) => s.api_key === 'k-77' && s.line_number === '3000777',
      { timeout: 10_000 },
    );
    assert.deepEqual(stored, { api_key: 'k-77', line_number: '3000777' });

    await section.getByRole('button', { name: 'تست اتصال و اعتبار' }).click();
    await toastText(page, 'اتصال برقرار. اعتبار: ۱۲۵٬۰۰۰ ریال', 20_000);
    assert.deepEqual(gateway.creditAsks, [{ key: 'k-77' }]);
    assert.equal(await section.locator('.sms-credit').innerText(), 'اعتبار: ۱۲۵٬۰۰۰ ریال');

    const template = section.getByLabel('قالب پیامک تشکر پس از صدور فاکتور');
    await template.fill(TEMPLATE);
    await template.blur();
    await toastText(page, 'قالب پیامک ذخیره شد', 20_000);
    assert.equal(await app.invoke('get_setting', { key: 'sms_thank_you_template' }), TEMPLATE);
    assert.match(await section.innerText(), /متغیرها: \{name\} \(نام مشتری\)، \{invoice_number\} \(شماره فاکتور\)/);
    await section.getByText(/^متغیرها:/).scrollIntoViewIfNeeded();
    await settled(page);
    await page.screenshot({ path: screenshotPath('settings-sms.png') });

    // what was stored is what the section shows when the page opens again
    await page.reload();
    await page.locator('.settings-page .ant-collapse-header', { hasText: 'پیامک' }).click();
    await section.waitFor();
    assert.equal(await section.getByLabel('کلید API').inputValue(), 'k-77');
    assert.equal(await section.getByLabel('شماره خط').inputValue(), '3000777');
    assert.equal(await section.getByLabel('قالب پیامک تشکر پس از صدور فاکتور').inputValue(), TEMPLATE);
  });

  test('the thank-you message of a saved invoice reaches the gateway, filled from the template', async () => {
    const form = await openInvoice(invoices.maryam, 'مریم کاظمی');
    await settled(page);
    await page.screenshot({ path: screenshotPath('document-thank-you-button.png') });
    await form.getByRole('button', { name: 'ارسال پیامک' }).click();
    await toastText(page, SENT, 20_000);
    assert.equal(gateway.received.length, 1);
    const [{ key, mobiles, messageText }] = gateway.received;
    assert.deepEqual(
      { key, mobiles, messageText },
      {
        key: 'k-77',
        mobiles: ['989121234567'],
        messageText: 'سلام مریم کاظمی، فاکتور S-0042 به مبلغ ۱٬۴۰۰٬۰۰۰ تومان ثبت شد.',
      },
    );
    const log = await app.invoke('get_sms_log', { limit: 5, offset: 0, search: null, contactId: maryamId });
    assert.deepEqual(
      log.map((r) => [r.status, r.message]),
      [['sent', 'سلام مریم کاظمی، فاکتور S-0042 به مبلغ ۱٬۴۰۰٬۰۰۰ تومان ثبت شد.']],
    );
    await settled(page);
    await page.screenshot({ path: screenshotPath('document-thank-you-sent.png') });
  });

  test('a refusal by the gateway is an error, never the success text', async () => {
    await toastsGone(SENT);
    gateway.answerWith(500);
    try {
      const form = page.locator('.document-form');
      await form.getByRole('button', { name: 'ارسال پیامک' }).click();
      const error = page.locator('.ant-message-error').first();
      await error.waitFor({ timeout: 20_000 });
      assert.match(await error.innerText(), /500/);
      assert.equal(await page.locator('.ant-message-notice', { hasText: SENT }).count(), 0);
      await settled(page);
      await page.screenshot({ path: screenshotPath('document-thank-you-refused.png') });
    } finally {
      gateway.answerWith(200);
    }
  });

  test('a contact without a mobile number is offered its form, and then receives the message', async () => {
    const sent = gateway.received.length;
    const form = await openInvoice(invoices.plain, 'بهرام بی‌شماره');
    await form.getByRole('button', { name: 'ارسال پیامک' }).click();
    const confirm = page.locator('.thank-you-no-phone');
    await confirm.waitFor();
    assert.match(await confirm.innerText(), /مخاطب شماره موبایل ندارد/);
    assert.match(
      await confirm.innerText(),
      /بهرام بی‌شماره شماره موبایل ثبت شده ندارد\. آیا مایل هستید اطلاعات ایشان را تکمیل کنید؟/,
    );
    await settled(page);
    await page.screenshot({ path: screenshotPath('document-thank-you-no-phone.png') });
    assert.equal(gateway.received.length, sent);

    await confirm.getByRole('button', { name: 'بله، ویرایش اطلاعات' }).click();
    const dialog = page.locator('.edit-contact-dialog');
    await dialog.getByText('ویرایش اطلاعات مخاطب').waitFor();
    const name = dialog.getByLabel('نام شخص حقیقی / حقوقی');
    await poll(
      () => name.inputValue(),
      (v) => v === 'بهرام بی‌شماره',
    );
    await dialog.getByLabel('شماره تلفن / نمابر').fill('09357654321');
    await settled(page);
    await page.screenshot({ path: screenshotPath('document-thank-you-edit-contact.png') });
    await dialog.getByRole('button', { name: 'بروزرسانی' }).click();
    await dialog.waitFor({ state: 'hidden' });
    const contacts = await app.invoke('get_contacts');
    assert.equal(contacts.find((c) => c.id === plainId).phone_fax, '09357654321');

    await form.getByRole('button', { name: 'ارسال پیامک' }).click();
    await poll(
      () => gateway.received.length,
      (n) => n === sent + 1,
      { timeout: 20_000 },
    );
    assert.deepEqual(gateway.received.at(-1).mobiles, ['989357654321']);
    assert.equal(
      gateway.received.at(-1).messageText,
      'سلام بهرام بی‌شماره، فاکتور S-0043 به مبلغ ۷۰۰٬۰۰۰ تومان ثبت شد.',
    );
    assert.deepEqual(await problems(), []);
  });

  test('a user who may not send messages is not offered the button', async () => {
    const roles = await app.invoke('get_roles');
    const cashier = roles.find((r) => r.name === 'cashier');
    assert.ok(cashier, `a cashier role exists: ${roles.map((r) => r.name)}`);
    await app.invoke('create_user', {
      payload: { username: 'cashier1', full_name: 'صندوقدار', password: 'pass-1234', role_ids: [cashier.id] },
    });
    await page.locator('.app-footer').getByRole('button', { name: 'خروج' }).click();
    await page.locator('#password').waitFor();
    await signIn(page, 'cashier1', 'pass-1234');
    await page.locator('.app-header').waitFor();
    await page.goto(`${app.origin}/documents/new${new URL(app.url).hash}`);
    const form = page.locator('.document-form');
    await form.getByRole('button', { name: 'ثبت فاکتور' }).waitFor();
    assert.equal(await form.getByRole('button', { name: 'ارسال پیامک' }).count(), 0);
  });
});
