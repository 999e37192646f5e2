// The money side of a saved sale invoice against the real program: an
// installment plan made from the document's detail, one installment paid and
// the payment cancelled, with the detail, the overdue installments page and
// the contact's ledger agreeing with the native rows at each step; and the
// payment terms preview of a new invoice giving the schedule that is stored.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { toJalaali } from 'jalaali-js';
import {
  binaryMissingReason,
  launchBrowser,
  openPage,
  poll,
  screenshotPath,
  signInAsAdmin,
  startInstance,
  toastText as waitForToast,
  openedInvoiceForm,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 20_000);
const fa = (n) => n.toLocaleString('fa-IR');
const money = (n) => `${fa(n)} تومان`;

/** A day some days before today as the picker takes it typed: jYYYY/jMM/jDD in Latin digits. */
function jalaliDaysAgo(days) {
  const d = new Date();
  d.setDate(d.getDate() - days);
  const j = toJalaali(d.getFullYear(), d.getMonth() + 1, d.getDate());
  return `${j.jy}/${String(j.jm).padStart(2, '0')}/${String(j.jd).padStart(2, '0')}`;
}

describe('installments of a saved sale', { skip: missing ?? false, timeout: 300_000 }, () => {
  let app;
  let browser;
  let page;
  let contactId;
  let documentId;

  before(async () => {
    app = await startInstance({ label: 'document money instance' });
    browser = await launchBrowser();
    ({ page } = await openPage(browser.context, app.url));
    await signInAsAdmin(app, page);
    contactId = await app.invoke('add_contact', { contact: { name: 'خریدار اقساطی', phone_fax: '09121111111' } });
    const productId = await app.invoke('add_product', {
      product: {
        code: '71',
        name: 'یخچال',
        item_type: 'good',
        sale_price: 3_000_000,
        purchase_price: 2_000_000,
        initial_stock: 5,
        reorder_point: 0,
      },
    });
    const saved = await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: contactId,
        date: new Date(Date.now() - 80 * 86_400_000).toISOString().slice(0, 10),
        subtotal: 3_000_000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 3_000_000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
        invoice_number: 'S-900',
      },
      items: [{ product_id: productId, quantity: 1, unit_price: 3_000_000, line_total: 3_000_000 }],
    });
    documentId = saved.id;
    await page.reload();
    await page.locator('.app-header').waitFor();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  const menu = (label) => page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();

  async function openInstallments() {
    await menu('فاکتورها');
    const row = page.locator('.document-list .ant-table-tbody tr', { hasText: 'S-900' });
    await row.getByRole('button', { name: 'جزئیات' }).click();
    const modal = page.locator('.document-detail-dialog');
    await modal.locator('.document-figures').waitFor();
    await modal.locator('.ant-collapse-header', { hasText: 'اقساط' }).click();
    return modal;
  }

  async function closeDetail(modal) {
    await modal.locator('.ant-modal-footer').getByRole('button', { name: 'بستن' }).click();
    await modal.waitFor({ state: 'hidden' });
  }

  /** The overdue installment numbers of this invoice, on the page and in the native list. */
  async function overdueAgree(expected) {
    const native = (await app.invoke('list_overdue_installments'))
      .filter((r) => r.document_id === documentId)
      .map((r) => r.installment.installment_number)
      .sort();
    assert.deepEqual(native, expected);
    await menu('اقساط معوق');
    const rows = page.locator('.ant-table-tbody tr.ant-table-row', { hasText: 'S-900' });
    await poll(
      () => rows.count(),
      (n) => n === expected.length,
      { timeout: 10_000 },
    );
    const shown = [];
    for (let i = 0; i < expected.length; i++)
      shown.push(Number((await rows.nth(i).locator('td').nth(3).innerText()).trim()));
    assert.deepEqual(shown.sort(), expected);
  }

  /** The contact's balance on the ledger page, against the native ledger. */
  async function ledgerAgrees() {
    const { net_balance: net } = await app.invoke('get_contact_ledger', { contactId });
    await page
      .locator('.ant-table-tbody tr.ant-table-row', { hasText: 'S-900' })
      .first()
      .getByRole('link', { name: 'خریدار اقساطی' })
      .click();
    await page.locator('.contact-ledger .ledger-balance', { hasText: `مانده: ${money(Math.abs(net))}` }).waitFor();
    return net;
  }

  test('a plan is made, one installment paid and the payment cancelled, everywhere alike', async () => {
    const modal = await openInstallments();
    const section = modal.locator('.document-installment-section');
    await section.getByText('برای این فاکتور هنوز برنامه اقساط تعریف نشده است.').waitFor();
    const start = section.getByLabel('تاریخ شروع');
    await start.click();
    await start.fill(jalaliDaysAgo(70));
    await start.press('Enter');
    await section.getByLabel('تعداد اقساط').fill('3');
    // no estimate without profit; 12% a year over three months adds 90,000
    assert.equal(await section.locator('.installment-estimate').count(), 0);
    await section.getByLabel('درصد سود (سالانه)').fill('12');
    await section.locator('.installment-estimate', { hasText: `مبلغ هر قسط: ${money(1_030_000)}` }).waitFor();
    assert.match(await section.locator('.installment-estimate').innerText(), new RegExp(`مبلغ سود: ${money(90_000)}`));
    await page.screenshot({ path: screenshotPath('document-installment-plan.png') });
    await section.getByRole('button', { name: 'ایجاد برنامه اقساط' }).click();
    await toastText(page, 'فروش اقساطی ثبت شد');

    const plan = await app.invoke('get_installment_sale_by_document', { documentId });
    assert.deepEqual(
      plan.installments.map((i) => i.amount),
      [1_030_000, 1_030_000, 1_030_000],
    );
    const schedule = section.locator('.installment-schedule .ant-table-tbody tr.ant-table-row');
    await poll(
      () => schedule.count(),
      (n) => n === 3,
      { timeout: 10_000 },
    );
    assert.equal(await section.locator('tr.installment-row-overdue').count(), 3);
    await section.locator('.installment-figures', { hasText: `کل با سود: ${money(3_090_000)}` }).waitFor();

    // pay the first installment in full
    await schedule.nth(0).getByRole('button', { name: 'پرداخت' }).click();
    const pay = page.locator('.installment-pay-dialog');
    await pay.getByText(`پرداخت قسط ${fa(1)}`).waitFor();
    await poll(
      () => pay.getByLabel('مبلغ').inputValue(),
      (v) => v.replace(/\D/g, '') === '1030000',
    );
    await pay.getByRole('button', { name: 'ثبت پرداخت' }).click();
    await toastText(page, 'پرداخت قسط ثبت شد');
    await pay.waitFor({ state: 'hidden' });
    const paidDetail = await app.invoke('get_document_detail', { id: documentId });
    assert.ok(paidDetail.paid_amount > 0, 'the installment payment reaches the document');
    await section.locator('.installment-figures', { hasText: `اقساط: ${fa(1)}/${fa(3)}` }).waitFor();
    await modal.locator('.document-figures').getByText(money(paidDetail.paid_amount)).first().waitFor();
    await modal.locator('.ant-collapse-header', { hasText: 'پرداخت‌ها' }).click();
    await modal.locator('.document-payments').getByText(fa(1_030_000)).first().waitFor();
    await page.screenshot({ path: screenshotPath('document-installment-paid.png') });
    await closeDetail(modal);
    const listRow = page.locator('.document-list .ant-table-tbody tr', { hasText: 'S-900' });
    await listRow.getByText(fa(paidDetail.remaining_amount), { exact: true }).waitFor();

    await overdueAgree([2, 3]);
    await page.screenshot({ path: screenshotPath('installments-after-payment.png') });
    const paidNet = await ledgerAgrees();
    await page.screenshot({ path: screenshotPath('ledger-after-installment.png') });

    // cancel it again
    const again = await openInstallments();
    const first = again.locator('.installment-schedule .ant-table-tbody tr.ant-table-row').nth(0);
    await first.getByRole('button', { name: 'لغو پرداخت' }).click();
    await page
      .locator('.ant-popover', { hasText: 'پرداخت این قسط لغو شود؟' })
      .getByRole('button', { name: 'بله' })
      .click();
    await toastText(page, 'پرداخت قسط لغو شد');
    await again.locator('.installment-figures', { hasText: `اقساط: ${fa(0)}/${fa(3)}` }).waitFor();
    const back = await app.invoke('get_document_detail', { id: documentId });
    assert.deepEqual([back.paid_amount, back.payment_status], [0, 'unpaid']);
    assert.equal((await app.invoke('get_installment_sale_by_document', { documentId })).sale.paid_amount, 0);
    await again.locator('.document-figures').getByText(money(0)).first().waitFor();
    await closeDetail(again);

    await overdueAgree([1, 2, 3]);
    const cancelledNet = await ledgerAgrees();
    assert.ok(cancelledNet > paidNet, 'the cancelled payment is owed again');
    await page.screenshot({ path: screenshotPath('ledger-after-cancel.png') });
  });

  test('the installment terms of a new invoice preview the schedule the program stores', async () => {
    await menu('فاکتورها');
    const dialog = await openedInvoiceForm(page);
    const contact = dialog.locator('.ant-form-item', { hasText: 'طرف حساب' }).locator('.ant-select');
    await contact.click();
    await page.keyboard.type('خریدار اقساطی');
    await page
      .locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'خریدار اقساطی' })
      .first()
      .click();
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    await dialog.locator('.document-rows .invoice-form-product-select').first().click();
    await page.keyboard.type('یخچال');
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'یخچال' }).first().click();
    await dialog.locator('.document-payable', { hasText: fa(3_000_000) }).waitFor();

    await dialog.getByRole('button', { name: 'شرایط پرداخت' }).click();
    const terms = page.locator('.payment-terms-dialog');
    await terms.waitFor();
    await terms.getByText('اقساطی', { exact: true }).click();
    await terms.getByLabel('تعداد اقساط').fill('7');
    const preview = terms.locator('.installment-schedule-preview');
    // 3,000,000 over 7: each 428,000, the last 432,000; five rows a page
    await preview.locator('.installment-preview-figures', { hasText: `مبلغ هر قسط: ${money(428_000)}` }).waitFor();
    assert.equal(await preview.locator('.ant-table-tbody tr.ant-table-row').count(), 5);
    await page.screenshot({ path: screenshotPath('document-terms-installments.png') });
    await terms.getByRole('button', { name: 'تایید' }).click();
    await dialog.getByRole('button', { name: 'شرایط پرداخت: اقساط' }).waitFor();
    await dialog.getByRole('button', { name: 'ثبت فاکتور' }).click();
    await toastText(page, 'فاکتور و برنامه اقساط ثبت شد');
    const saved = (await app.invoke('get_documents')).find((d) => d.id !== documentId);
    const plan = await app.invoke('get_installment_sale_by_document', { documentId: saved.id });
    assert.deepEqual(
      plan.installments.map((i) => i.amount),
      [...Array(6).fill(428_000), 432_000],
    );
  });
});
