// The document screens against the real program: a sale of two products with
// an invoice discount, tax and a partial payment, a sale paid partly by a
// cheque at issue, the list and the detail checked against the native rows,
// an edit that changes a quantity, and a contact and a product made from the
// form's pickers with the prompt before the changed form is left, by its own
// buttons or by the side menu; and the list at a large zoom, where its sticky
// operations column must not lie over a contact's name.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  binaryMissingReason,
  launchBrowser,
  openPage,
  poll,
  screenshotPath,
  settled,
  signInAsAdmin,
  startInstance,
  toastText as waitForToast,
  openedInvoiceForm,
  invoiceInput,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 20_000);
const fa = (n) => n.toLocaleString('fa-IR');

describe('the document screens', { skip: missing ?? false, timeout: 300_000 }, () => {
  let app;
  let browser;
  let page;
  let contactId;
  const ids = {};

  before(async () => {
    app = await startInstance({ label: 'documents instance' });
    browser = await launchBrowser();
    ({ page } = await openPage(browser.context, app.url));
    await signInAsAdmin(app, page);
    await app.invoke('set_setting', { key: 'invoice_adjustments_enabled', value: 'true' });
    contactId = await app.invoke('add_contact', { contact: { name: 'مشتری نمونه', phone_fax: '09120000000' } });
    for (const [code, name, price] of [
      ['11', 'لامپ', 333],
      ['12', 'کابل', 1005],
    ])
      ids[name] = await app.invoke('add_product', {
        product: {
          code,
          name,
          item_type: 'good',
          sale_price: price,
          purchase_price: 200,
          initial_stock: 10,
          reorder_point: 0,
        },
      });
    await page.reload();
    await page.locator('.app-header').waitFor();
    await page.locator('.app-sidebar-menu').getByText('فاکتورها', { exact: true }).click();
    await page.locator('.document-list').waitFor();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  async function pick(select, text) {
    await select.click();
    await page.keyboard.type(text);
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: text }).first().click();
  }

  async function fillRow(dialog, index, product, quantity) {
    const row = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row').nth(index);
    await pick(row.locator('.invoice-form-product-select'), product);
    const qty = row.getByLabel('مقدار');
    await qty.fill(String(quantity));
    await qty.blur();
  }

  async function newSale() {
    const dialog = await openedInvoiceForm(page);
    await pick(dialog.locator('.ant-form-item', { hasText: 'طرف حساب' }).locator('.ant-select'), 'مشتری نمونه');
    return dialog;
  }

  test('a sale with two products, discount, tax and a partial payment', async () => {
    const dialog = await newSale();
    // saving without rows is not offered; with a row but no product the row's message shows
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    await dialog.getByRole('button', { name: 'ثبت فاکتور' }).click();
    await toastText(page, 'انتخاب آیتم الزامی است');
    await fillRow(dialog, 0, 'لامپ', 1.5);
    await page.keyboard.press('Insert');
    await fillRow(dialog, 1, 'کابل', 2);
    await dialog.locator('.ant-form-item', { hasText: 'تخفیف' }).first().getByRole('switch').click();
    await dialog.getByLabel('درصد تخفیف').fill('10');
    await dialog.locator('.ant-form-item', { hasText: 'مالیات' }).first().getByRole('switch').click();
    await dialog.getByLabel('نرخ مالیات').fill('9');
    await dialog.locator('.document-payable', { hasText: fa(2462) }).waitFor();

    await dialog.getByRole('button', { name: 'شرایط پرداخت' }).click();
    const terms = page.locator('.payment-terms-dialog');
    await terms.waitFor();
    await terms.getByText('پرداخت جزئی', { exact: true }).click();
    await terms.getByLabel('مبلغ پرداختی').fill('1000');
    await page.screenshot({ path: screenshotPath('documents-terms.png') });
    await terms.getByRole('button', { name: 'تایید' }).click();
    await dialog.getByRole('button', { name: 'شرایط پرداخت: جزئی' }).waitFor();
    await page.screenshot({ path: screenshotPath('documents-form.png') });
    await page.keyboard.press('Control+s');
    await toastText(page, 'فاکتور ثبت شد');
    await dialog.waitFor({ state: 'hidden' });

    const [saved] = await app.invoke('get_documents');
    assert.deepEqual(
      [
        saved.subtotal,
        saved.discount_value,
        saved.tax_value,
        saved.payable_amount,
        saved.paid_amount,
        saved.payment_status,
      ],
      [2510, 251, 203, 2462, 1000, 'partial'],
    );
    const detail = await app.invoke('get_document_detail', { id: saved.id });
    assert.deepEqual(
      detail.items.map((i) => [i.product_name, i.quantity, i.unit_price, i.line_total]),
      [
        ['لامپ', 1.5, 333, 500],
        ['کابل', 2, 1005, 2010],
      ],
    );
    const stock = Object.fromEntries((await app.invoke('get_products')).map((p) => [p.name, p.current_stock]));
    assert.deepEqual(stock, { لامپ: 8.5, کابل: 8 });

    const row = page.locator('.document-list .ant-table-tbody tr', { hasText: saved.invoice_number });
    await row.getByText(fa(1462), { exact: true }).waitFor();
    // the totals row is drawn on its own, not necessarily with the row above it
    const totals = new RegExp(`جمع: ${fa(2462)}.*مانده: ${fa(1462)}`, 's');
    await poll(
      () => page.locator('.document-list-totals').innerText(),
      (t) => totals.test(t),
      { timeout: 10_000, what: `the list's totals ${totals}` },
    );
    await row.getByRole('button', { name: 'جزئیات' }).click();
    const modal = page.locator('.document-detail-dialog');
    await modal.locator('.document-items').getByText('کابل').waitFor();
    const figures = await modal.locator('.document-figures').innerText();
    for (const n of [2462, 1000, 1462]) assert.match(figures, new RegExp(fa(n)));
    await modal.getByText(/^پرداخت‌ها/).click();
    await modal.locator('.document-payments').getByText(fa(1000)).first().waitFor();
    await page.screenshot({ path: screenshotPath('documents-detail.png') });
    await modal.locator('.ant-modal-footer').getByRole('button', { name: 'بستن' }).click();
    await modal.waitFor({ state: 'hidden' });
  });

  test('a sale paid partly by a cheque at issue books the cheque', async () => {
    const dialog = await newSale();
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    await fillRow(dialog, 0, 'کابل', 1);
    await dialog.getByRole('button', { name: 'شرایط پرداخت' }).click();
    const terms = page.locator('.payment-terms-dialog');
    await terms.waitFor();
    await terms.getByText('پرداخت جزئی', { exact: true }).click();
    await pick(
      terms.locator('.ant-form-item', { hasText: 'روش پرداخت' }).filter({ visible: true }).locator('.ant-select'),
      'چک',
    );
    await terms.getByLabel('مبلغ پرداختی').fill('600');
    await terms.getByRole('button', { name: 'تایید' }).click();
    await terms.getByText('شماره چک الزامی است').waitFor();
    await terms.getByLabel('شماره چک').fill('778899');
    await pick(
      terms.locator('.cheque-fields .ant-form-item', { hasText: 'بانک' }).first().locator('.ant-select'),
      'بانک ملت',
    );
    for (const [label, date] of [
      ['تاریخ صدور', '1405/09/20'],
      ['سررسید', '1405/11/01'],
    ]) {
      const input = terms.getByLabel(label);
      await input.click();
      await input.fill(date);
      await input.press('Enter');
    }
    await page.screenshot({ path: screenshotPath('documents-terms-cheque.png') });
    await terms.getByRole('button', { name: 'تایید' }).click();
    await dialog.getByRole('button', { name: 'شرایط پرداخت: جزئی' }).waitFor();
    await dialog.getByRole('button', { name: 'ثبت فاکتور' }).click();
    await toastText(page, 'فاکتور ثبت شد');

    const [saved] = await app.invoke('get_documents');
    assert.deepEqual([saved.payable_amount, saved.paid_amount], [1005, 600]);
    const cheques = await app.invoke('get_cheques_received');
    const cheque = cheques.find((c) => c.cheque_number === '778899');
    assert.ok(cheque, 'the cheque at issue is booked');
    assert.deepEqual(
      [cheque.amount, cheque.bank_name, cheque.due_date, cheque.contact_id],
      [600, 'بانک ملت', '2027-01-21', contactId],
    );
    await page
      .locator('.document-list .ant-table-tbody tr', { hasText: saved.invoice_number })
      .getByText(fa(405), { exact: true })
      .waitFor();
  });

  test('an edit that changes a quantity moves the totals and the stock', async () => {
    const first = (await app.invoke('get_documents')).find((d) => d.payable_amount === 2462);
    await page
      .locator('.document-list .ant-table-tbody tr', { hasText: first.invoice_number })
      .getByRole('button', { name: 'ویرایش' })
      .click();
    const dialog = page.locator('.document-form-dialog');
    const qty = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row').nth(1).getByLabel('مقدار');
    await poll(
      () => qty.inputValue(),
      (v) => v.replace(/[^0-9۰-۹]/g, '') !== '',
      { timeout: 10_000 },
    );
    await qty.fill('3');
    await qty.blur();
    // 500 + 3015 = 3515; less 10% (352) gives 3163; 9% tax 285 → 3448
    await dialog.locator('.document-payable', { hasText: fa(3448) }).waitFor();
    await dialog.getByRole('button', { name: 'ذخیره تغییرات' }).click();
    await toastText(page, 'فاکتور ویرایش شد');
    const after = (await app.invoke('get_documents')).find((d) => d.id === first.id);
    assert.deepEqual([after.payable_amount, after.paid_amount, after.remaining_amount], [3448, 1000, 2448]);
    const stock = Object.fromEntries((await app.invoke('get_products')).map((p) => [p.name, p.current_stock]));
    assert.equal(stock['کابل'], 10 - 3 - 1);
    await page
      .locator('.document-list .ant-table-tbody tr', { hasText: first.invoice_number })
      .getByText(fa(2448), { exact: true })
      .waitFor();
    await page.screenshot({ path: screenshotPath('documents-list.png') });
  });

  test('an edit keeps a fixed invoice tax, with the adjustments hidden for new documents', async () => {
    const lamp = await app.invoke('add_product', {
      product: {
        code: '13',
        name: 'چراغ',
        item_type: 'good',
        sale_price: 1_000_000,
        purchase_price: 500_000,
        initial_stock: 10,
        reorder_point: 0,
      },
    });
    const saved = await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: contactId,
        date: '2026-12-01',
        invoice_number: 'T-500',
        subtotal: 1_000_000,
        tax_enabled: true,
        tax_mode: 'fixed',
        tax_rate: 0,
        tax_value: 100_000,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 1_100_000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
      },
      items: [{ product_id: lamp, quantity: 1, unit_price: 1_000_000, line_total: 1_000_000 }],
    });
    await app.invoke('set_setting', { key: 'invoice_adjustments_enabled', value: 'false' });
    try {
      await page.reload();
      await page.locator('.app-header').waitFor();
      await page.locator('.app-sidebar-menu').getByText('فاکتورها', { exact: true }).click();
      await page
        .locator('.document-list .ant-table-tbody tr', { hasText: 'T-500' })
        .getByRole('button', { name: 'ویرایش' })
        .click();
      const dialog = page.locator('.document-form-dialog');
      const qty = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row').first().getByLabel('مقدار');
      await poll(
        () => qty.inputValue(),
        (v) => v.replace(/[^0-9۰-۹]/g, '') !== '',
        { timeout: 10_000 },
      );
      await dialog.locator('.document-payable', { hasText: fa(1_100_000) }).waitFor();
      await qty.fill('2');
      await qty.blur();
      await dialog.locator('.document-payable', { hasText: fa(2_100_000) }).waitFor();
      await dialog.getByRole('button', { name: 'ذخیره تغییرات' }).click();
      await toastText(page, 'فاکتور ویرایش شد');
      const d = await app.invoke('get_document_detail', { id: saved.id });
      assert.deepEqual(
        [d.subtotal, d.tax_enabled, d.tax_mode, d.tax_value, d.payable_amount],
        [2_000_000, true, 'fixed', 100_000, 2_100_000],
      );
    } finally {
      await app.invoke('set_setting', { key: 'invoice_adjustments_enabled', value: 'true' });
      await page.reload();
      await page.locator('.app-header').waitFor();
      await page.locator('.app-sidebar-menu').getByText('فاکتورها', { exact: true }).click();
      await page.locator('.document-list').waitFor();
    }
  });

  test('the pickers make a new contact and a new product; leaving the changed form asks first', async () => {
    const before = (await app.invoke('get_documents')).length;
    const dialog = await openedInvoiceForm(page);

    // Enter on a name no contact has opens the new-contact form with that name
    await dialog.locator('.ant-form-item', { hasText: 'طرف حساب' }).locator('.ant-select').click();
    await page.keyboard.type('مشتری تازه');
    await page
      .locator('.ant-select-dropdown:visible .new-contact-link', {
        hasText: 'افزودن «مشتری تازه» به عنوان طرف حساب جدید',
      })
      .waitFor();
    await page.keyboard.press('Enter');
    const contactDialog = page.locator('.new-contact-dialog');
    // the dialog opens first and takes the typed name into its field after
    await poll(
      () => contactDialog.getByLabel('نام شخص حقیقی / حقوقی').inputValue(),
      (v) => v === 'مشتری تازه',
      { timeout: 10_000, what: "the typed name in the new contact's name field" },
    );
    await contactDialog.getByRole('button', { name: 'ذخیره' }).click();
    await contactDialog.waitFor({ state: 'hidden' });
    const made = (await app.invoke('get_contacts')).find((c) => c.name === 'مشتری تازه');
    assert.ok(made, 'the contact is saved');
    await dialog
      .locator('.ant-form-item', { hasText: 'طرف حساب' })
      .locator('.ant-select-content, .ant-select-selection-item')
      .getByText('مشتری تازه')
      .waitFor();

    // the same for a product typed into a row's picker
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    const row = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row').first();
    await row.locator('.invoice-form-product-select').click();
    await page.keyboard.type('میز تازه');
    await page.keyboard.press('Enter');
    const productDialog = page.locator('.new-product-dialog');
    await poll(
      () => productDialog.getByLabel('نام', { exact: true }).inputValue(),
      (v) => v === 'میز تازه',
      { timeout: 10_000, what: "the typed name in the new product's name field" },
    );
    await productDialog.getByRole('spinbutton', { name: 'قیمت فروش' }).fill('4500');
    await productDialog.getByRole('button', { name: 'ذخیره' }).click();
    await productDialog.waitFor({ state: 'hidden' });
    await row.locator('.invoice-form-product-select').getByText('میز تازه').waitFor();
    await dialog.locator('.document-payable', { hasText: fa(4500) }).waitFor();
    await page.screenshot({ path: screenshotPath('documents-pickers.png') });

    // leaving asks; staying keeps the form, agreeing drops it unsaved
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    const confirm = page.locator('.document-leave-confirm');
    await confirm.getByText('تغییرات این فاکتور ذخیره نشده است و از بین می‌رود. خارج می‌شوید؟').waitFor();
    await confirm.getByRole('button', { name: 'ادامه ویرایش' }).click();
    await confirm.waitFor({ state: 'hidden' });
    assert.ok(await dialog.isVisible());
    await page.keyboard.press('Escape');
    await confirm.getByRole('button', { name: 'بله، خارج شو' }).click();
    await dialog.waitFor({ state: 'hidden' });
    assert.equal((await app.invoke('get_documents')).length, before);

    // an untouched form closes without asking
    await page.getByRole('button', { name: 'فاکتور جدید' }).click();
    await poll(
      () => dialog.getByLabel('شماره سند').inputValue(),
      (v) => v !== '',
      { timeout: 10_000 },
    );
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await dialog.waitFor({ state: 'hidden' });
  });

  test('the side menu asks before it leaves a changed form page', async () => {
    await page.goto(`${app.origin}/documents/new${new URL(app.url).hash}`);
    await page.locator('#password, .document-form-page').first().waitFor();
    if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
    const form = page.locator('.document-form-page');
    await poll(
      () => form.getByLabel('شماره سند').inputValue(),
      (v) => v !== '',
      { timeout: 10_000 },
    );
    const description = form.locator('textarea').last();
    await description.fill('تغییر ذخیره نشده');
    const menu = page.locator('.app-sidebar-menu');
    const confirm = page.locator('.document-leave-confirm');

    // staying keeps the page and the change
    await menu.getByText('اشخاص', { exact: true }).click();
    await confirm.getByText('تغییرات این فاکتور ذخیره نشده است و از بین می‌رود. خارج می‌شوید؟').waitFor();
    await confirm.getByRole('button', { name: 'ادامه ویرایش' }).click();
    await confirm.waitFor({ state: 'hidden' });
    assert.equal(new URL(page.url()).pathname, '/documents/new');
    assert.equal(await description.inputValue(), 'تغییر ذخیره نشده');

    // agreeing leaves, and the next navigation does not ask again
    await menu.getByText('اشخاص', { exact: true }).click();
    await confirm.getByRole('button', { name: 'بله، خارج شو' }).click();
    await page.locator('.contact-list').waitFor();
    assert.equal(new URL(page.url()).pathname, '/contacts');
    await menu.getByText('فاکتورها', { exact: true }).click();
    await page.locator('.document-list').waitFor();
    assert.equal(await confirm.count(), 0);
  });

  // The question of a changed form: exactly one open, its text read.
  const QUESTION = 'تغییرات این فاکتور ذخیره نشده است و از بین می‌رود. خارج می‌شوید؟';
  async function oneQuestion() {
    const confirm = page.locator('.document-leave-confirm');
    await confirm.getByText(QUESTION).first().waitFor();
    await settled(page);
    assert.equal(await confirm.count(), 1, 'one question at a time');
    return confirm;
  }
  async function answer(name) {
    const confirm = page.locator('.document-leave-confirm');
    await confirm.getByRole('button', { name }).click();
    await confirm.waitFor({ state: 'detached' });
  }
  const pathname = () => new URL(page.url()).pathname;
  // The router holds a browser back by going forward again, which lands a
  // moment after the question shows: wait for the address to be back.
  const addressIs = (path, why) => poll(pathname, (p) => p === path, { timeout: 10_000, what: `${why}: ${path}` });

  test('every way out of a changed form page waits for the one question, asked once', async () => {
    // a form page reached as a user reaches it, so that the browser's back has a screen to go to
    const id = (
      await app.invoke('create_document', {
        document: invoiceInput('sale', 333, { contact_id: contactId, invoice_number: 'L-1' }),
        items: [{ product_id: ids['لامپ'], quantity: 1, unit_price: 333, line_total: 333 }],
      })
    ).id;
    await app.invoke('set_setting', { key: 'dashboard_layout', value: 'classic' });
    await page.reload();
    await page.locator('.app-header').waitFor();
    const menu = page.locator('.app-sidebar-menu');
    await menu.getByText('داشبورد', { exact: true }).click();
    await page.locator('.recent-card .ant-table-row', { hasText: 'L-1' }).click();
    const form = page.locator('.document-form-page');
    await poll(
      () => form.getByLabel('شماره سند').inputValue(),
      (v) => v === 'L-1',
      { timeout: 10_000 },
    );
    const here = `/documents/edit/${id}`;
    assert.equal(pathname(), here);
    const description = form.locator('textarea').last();
    await description.fill('تغییر ذخیره نشده');

    const ways = [
      ['the side menu', () => menu.getByText('اشخاص', { exact: true }).click()],
      [
        'the header',
        async () => {
          await page.locator('.app-header .user-menu').click();
          await page.locator('.ant-dropdown-menu-item', { hasText: 'تنظیمات ظاهر' }).click();
        },
      ],
      ['the browser back', () => page.goBack()],
      // the form's own button asks, and the browser's back while it asks waits for the same answer
      [
        'its own button, then the browser back',
        async () => {
          await form.getByRole('button', { name: 'بازگشت' }).click();
          await oneQuestion();
          await page.goBack();
        },
      ],
      ['a double click of its own button', () => form.getByRole('button', { name: 'بازگشت' }).dblclick()],
    ];
    for (const [way, leave] of ways) {
      await leave();
      await oneQuestion();
      await addressIs(here, `${way}: held while the question is asked`);
      await answer('ادامه ویرایش');
      await addressIs(here, `${way}: kept after staying`);
      assert.equal(await description.inputValue(), 'تغییر ذخیره نشده', `${way}: the change is kept`);
    }

    // agreeing goes on to the screen asked for last, and no question is left over it
    await form.getByRole('button', { name: 'بازگشت' }).click();
    await oneQuestion();
    await page.goBack();
    await answer('بله، خارج شو');
    await page.locator('.dashboard').waitFor();
    assert.equal(pathname(), '/dashboard');
    await settled(page);
    assert.equal(await page.locator('.document-leave-confirm').count(), 0);
    assert.equal(await page.locator('.document-form').count(), 0);
  });

  test('a changed invoice dialog over the list holds the browser back until the question is answered', async () => {
    // the list is reached from the dashboard, the screen the browser's back goes to
    const menu = page.locator('.app-sidebar-menu');
    await menu.getByText('داشبورد', { exact: true }).click();
    await page.locator('.dashboard').waitFor();
    await menu.getByText('فاکتورها', { exact: true }).click();
    await page.locator('.document-list').waitFor();
    const dialog = await openedInvoiceForm(page);
    const description = dialog.locator('textarea').last();
    await description.fill('تغییر ذخیره نشده');

    await page.goBack();
    await oneQuestion();
    await addressIs('/documents', 'held while the question is asked');
    await answer('ادامه ویرایش');
    await addressIs('/documents', 'kept after staying');
    assert.equal(await description.inputValue(), 'تغییر ذخیره نشده', 'the dialog stays with its change');

    // the dialog's cross asks, and the browser's back while it asks waits for the same answer
    await dialog.locator('.ant-modal-close').click();
    await oneQuestion();
    await page.goBack();
    await oneQuestion();
    await addressIs('/documents', 'held while the cross and the back ask');
    await answer('ادامه ویرایش');
    assert.ok(await dialog.isVisible());

    await page.goBack();
    await oneQuestion();
    await answer('بله، خارج شو');
    await page.locator('.dashboard').waitFor();
    assert.equal(pathname(), '/dashboard');
    await settled(page);
    assert.equal(await page.locator('.document-leave-confirm').count(), 0);
    assert.equal(await page.locator('.document-form-dialog').count(), 0);
  });

  test('at zoom 1.5 the sticky operations column lies over no contact name at the starting scroll position', async () => {
    const name = 'شرکت بازرگانی پارس‌نگار شمال و جنوب کشور';
    const contact = await app.invoke('add_contact', { contact: { name, phone_fax: '09120000009' } });
    await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: contact,
        date: new Date().toISOString().slice(0, 10),
        subtotal: 12_500_000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 12_500_000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
        invoice_number: 'S-ZOOM',
      },
      items: [{ product_id: ids['کابل'], quantity: 1, unit_price: 12_500_000, line_total: 12_500_000 }],
    });
    // a reload, since the page may stand on the list already and would not read it again
    await page.goto(`${app.origin}/documents${new URL(app.url).hash}`);
    await page.reload();
    await page.locator('#password, .document-list').first().waitFor();
    if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
    const row = page.locator('.document-list tr.ant-table-row', { hasText: 'S-ZOOM' });
    await row.waitFor();
    // the zoom keys, as a user zooms in, up to the largest step they allow
    const zoom = () => page.evaluate(() => document.documentElement.style.getPropertyValue('zoom'));
    try {
      for (let i = 0; i < 12 && (await zoom()) !== '1.5'; i++) await page.keyboard.press('Control+Equal');
      assert.equal(await zoom(), '1.5');
      await settled(page);
      const link = await row.getByRole('link', { name }).boundingBox();
      const operations = await row.locator('td').last().boundingBox();
      await page.screenshot({ path: screenshotPath('document-list-zoom-1.5.png') });
      // right to left: the operations column is at the row's left end, the name must end to its right
      assert.ok(
        link.x >= operations.x + operations.width - 1,
        `the name runs under the operations column: ${JSON.stringify({ link, operations })}`,
      );
    } finally {
      await page.keyboard.press('Control+0');
    }
  });
});
