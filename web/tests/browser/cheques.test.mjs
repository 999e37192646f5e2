// The cheques page against the real program: a received cheque recorded in
// its form against an invoice and then cashed shows on the invoice, the
// contact ledger and the account ledger; the status dialog offers a cheque
// only its own kind's statuses, and a cashed cheque is no longer editable.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, screenshotPath, signedInPage, toastText as waitForToast } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 20_000);
const fa = (n) => n.toLocaleString('fa-IR');

describe('the cheques page', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let contactId;
  let bankId;
  let invoiceId;

  const menu = (label) => page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();
  const pick = async (select, text) => {
    await select.click();
    await page.keyboard.type(text);
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: text }).first().click();
  };
  // The options of the open list. A list still closing, or one whose options
  // are drawn again just as they are read, gives none for a moment: read
  // again until the open list shows its options.
  const offered = async () => {
    const options = page.locator('.ant-select-dropdown:visible:not([class*="-leave"]) .ant-select-item-option');
    await options.first().waitFor();
    for (let tries = 0; tries < 50; tries += 1) {
      const texts = await options.allInnerTexts();
      if (texts.length > 0) return texts;
      await page.waitForTimeout(100);
    }
    return options.allInnerTexts();
  };

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({ label: 'cheques instance' }));

    contactId = await app.invoke('add_contact', { contact: { name: 'نادر صالحی', phone_fax: '09120000000' } });
    bankId = await app.invoke('add_financial_account', {
      account: { name: 'بانک تجارت شعبه بازار', account_type: 'bank', initial_balance: 0, is_default: true },
    });
    const productId = await app.invoke('add_product', {
      product: {
        code: '7',
        name: 'کود',
        item_type: 'good',
        sale_price: 500000,
        purchase_price: 200000,
        initial_stock: 10,
        reorder_point: 0,
      },
    });
    const created = await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: contactId,
        date: '2024-02-01',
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
        invoice_number: 'F-301',
      },
      items: [{ product_id: productId, quantity: 2, unit_price: 500000, line_total: 1000000 }],
    });
    invoiceId = typeof created === 'object' ? created.id : created;
    await app.invoke('add_cheque_issued', {
      cheque: {
        cheque_number: '9100',
        bank_name: 'بانک سپه',
        amount: 250000,
        issue_date: '2024-03-01',
        due_date: '2024-06-01',
        payee_name: 'پخش البرز',
      },
    });
    // the page read its lists at the sign-in, before these were made behind it
    await page.reload();
    await page.locator('.app-header').waitFor();
  });

  after(() => session?.close());

  test('a received cheque recorded against an invoice and cashed shows on the invoice, the contact ledger and the account', async () => {
    await menu('چک‌ها');
    const hub = page.locator('.cheques-hub');
    await hub.getByRole('tab', { name: 'چک‌های دریافتی' }).waitFor();
    await hub.getByRole('button', { name: 'ثبت چک جدید' }).click();
    const form = page.locator('.ant-modal', { hasText: 'ثبت چک دریافتی' });
    await form.getByRole('button', { name: 'ثبت چک' }).click();
    await toastText(page, 'لطفاً فیلدهای الزامی را تکمیل کنید');
    await form.getByText('شماره چک الزامی است').waitFor();

    await form.getByLabel('مبلغ (تومان)').fill('600000');
    const due = form.getByLabel('تاریخ سررسید');
    await due.click();
    await due.fill('1403/04/10');
    await due.press('Enter');
    await pick(form.locator('.ant-form-item', { hasText: 'بانک' }).first().locator('.ant-select'), 'بانک ملت');
    await form.getByLabel('شماره چک').fill('445566');
    // A Sayad number of the wrong length is refused at its field.
    const sayad = form.getByLabel('شناسه صیادی (۱۶ رقم)');
    await sayad.fill('12345');
    await form.getByRole('button', { name: 'ثبت چک' }).click();
    await form.getByText('شناسه صیادی باید دقیقاً 16 رقم باشد').waitFor();
    await sayad.fill('۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶');
    await pick(form.locator('.ant-form-item', { hasText: 'مشتری / مخاطب' }).locator('.ant-select'), 'نادر صالحی');
    assert.equal(await form.getByLabel('نام (دریافت از)').inputValue(), 'نادر صالحی');
    // The picker settles the invoice oldest first and names what is left open.
    const rows = form.locator('.ant-table-tbody tr', { hasText: 'F-301' });
    await rows.getByText(`${fa(600000)} تومان`).waitFor();
    await form
      .getByTestId('settlement-summary')
      .getByText(`بدهی باز: ${fa(1000000)} تومان`)
      .waitFor();
    await page.screenshot({ path: screenshotPath('cheques-form.png') });
    await form.getByRole('button', { name: 'ثبت چک' }).click();
    await toastText(page, 'چک دریافتی ثبت شد');
    await form.waitFor({ state: 'hidden' });

    const [stored] = await app.invoke('get_cheques_received');
    assert.deepEqual(
      [stored.amount, stored.due_date, stored.sayadi_number, stored.contact_id],
      [600000, '2024-06-30', '1234567890123456', contactId],
    );
    const open = await app.invoke('get_contact_open_invoices', { contactId, kind: 'received' });
    assert.deepEqual(
      open.map((o) => [o.invoice_number, o.remaining_amount]),
      [['F-301', 400000]],
    );

    const row = hub.locator('.ant-table-tbody tr', { hasText: '445566' });
    await row.getByText('در جریان').waitFor();
    await hub.getByTestId('cheque-card-pending').getByText(fa(600000)).waitFor();
    await row.getByRole('button', { name: 'تغییر وضعیت' }).click();
    const dialog = page.locator('.ant-modal', { hasText: 'تغییر وضعیت چک' });
    await dialog.getByLabel('وضعیت جدید').click();
    // A received cheque is never "delivered" or "issued": those belong to issued cheques.
    assert.deepEqual(await offered(), ['در جریان', 'نقد شده', 'برگشتی', 'واگذار شده', 'باطل شده']);
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'نقد شده' }).click();
    await dialog.getByText('بانک تجارت شعبه بازار (پیش‌فرض)').waitFor();
    await dialog.getByLabel('شماره پیگیری').fill('TR-88');
    await page.screenshot({ path: screenshotPath('cheques-status.png') });
    await dialog.getByRole('button', { name: 'ثبت' }).click();
    await toastText(page, 'وضعیت چک به پاس شده تغییر یافت و فاکتور بروزرسانی شد');
    await dialog.waitFor({ state: 'hidden' });
    await row.getByText('نقد شده').waitFor();
    // A cashed cheque keeps its status actions but can no longer be edited.
    assert.equal(await row.getByRole('button', { name: 'ویرایش' }).count(), 0);
    await row.getByRole('button', { name: 'تغییر وضعیت' }).waitFor();
    await page.screenshot({ path: screenshotPath('cheques-list.png') });

    // The invoice: 600,000 paid, 400,000 left.
    await menu('فاکتورها');
    await page
      .locator('.document-list .ant-table-tbody tr', { hasText: 'F-301' })
      .getByRole('button', { name: 'جزئیات' })
      .click();
    const detail = page.locator('.document-detail-dialog');
    const figures = await detail.locator('.document-figures').innerText();
    for (const n of [1000000, 600000, 400000]) assert.match(figures, new RegExp(fa(n)), figures);
    await page.screenshot({ path: screenshotPath('cheques-invoice.png') });
    await detail.locator('.ant-modal-footer').getByRole('button', { name: 'بستن' }).click();
    await detail.waitFor({ state: 'hidden' });
    const doc = (await app.invoke('get_documents')).find((d) => d.id === invoiceId);
    assert.deepEqual([doc.paid_amount, doc.remaining_amount], [600000, 400000]);

    // The contact ledger: the cheque row and the balance left.
    await menu('اشخاص');
    await page
      .locator('.contact-list .ant-table-tbody tr', { hasText: 'نادر صالحی' })
      .getByRole('button', { name: 'حساب و تراکنش‌ها' })
      .click();
    const ledger = page.locator('.contact-ledger');
    await ledger.locator('.ledger-balance', { hasText: `مانده: ${fa(400000)} تومان` }).waitFor();
    await ledger.locator('tr.ledger-row', { hasText: '445566' }).first().waitFor();
    await page.screenshot({ path: screenshotPath('cheques-contact-ledger.png') });

    // The account: the cashed cheque came in.
    await menu('حساب‌های بانکی');
    const accounts = page.locator('.accounts-page');
    const card = accounts.locator('.account-card', { hasText: 'بانک تجارت شعبه بازار' });
    await card.locator('.account-balance', { hasText: fa(600000) }).waitFor();
    await card.getByRole('button', { name: 'گردش' }).click();
    await accounts
      .locator('.account-ledger .ant-table-tbody tr')
      .getByText(`+${fa(600000)} تومان`)
      .waitFor();
    await page.screenshot({ path: screenshotPath('cheques-account.png') });
    const entries = await app.invoke('get_account_ledger', { accountId: bankId });
    assert.deepEqual(
      entries.filter((e) => e.source_type === 'cheque_cashed').map((e) => e.amount),
      [600000],
    );
  });

  test('an issued cheque is offered only the statuses of issued cheques', async () => {
    await menu('چک‌ها');
    const hub = page.locator('.cheques-hub');
    await hub.getByRole('tab', { name: 'چک‌های پرداختی' }).click();
    const row = hub.locator('.ant-table-tbody tr', { hasText: '9100' });
    await row.getByText('صادر شده').waitFor();
    await row.getByRole('button', { name: 'وضعیت', exact: true }).click();
    const dialog = page.locator('.ant-modal', { hasText: 'تغییر وضعیت چک' });
    await dialog.getByLabel('وضعیت جدید').click();
    // Passing a cheque on to someone else is for received cheques only.
    assert.deepEqual(await offered(), ['صادر شده', 'تحویل داده شده', 'نقد شده', 'برگشتی', 'باطل شده']);
    await page.keyboard.press('Escape');
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await dialog.waitFor({ state: 'hidden' });
  });

  test('the page raised no errors', async () => {
    assert.deepEqual(await problems(), []);
  });
});
