// The money screens against the real program: a receipt entered in the wizard
// and settled by hand against two invoices, seen the same on the contact
// ledger, the receivables page and the account ledger; a manual debt made in
// its form and collected; a transfer between accounts and its cancellation.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, screenshotPath, signedInPage, toastText as waitForToast } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 20_000);
const fa = (n) => n.toLocaleString('fa-IR');

describe('the money screens', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let contactId;
  let bankId;
  const invoices = [];

  const menu = (label) => page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({ label: 'money instance' }));

    contactId = await app.invoke('add_contact', { contact: { name: 'مریم کاظمی' } });
    bankId = await app.invoke('add_financial_account', {
      account: { name: 'بانک ملت مرکزی', account_type: 'bank', initial_balance: 0, is_default: true },
    });
    await app.invoke('add_financial_account', {
      account: { name: 'صندوق فروشگاه', account_type: 'cash', initial_balance: 2000000 },
    });
    const productId = await app.invoke('add_product', {
      product: {
        code: '1',
        name: 'بذر',
        item_type: 'good',
        sale_price: 250000,
        purchase_price: 100000,
        initial_stock: 20,
        reorder_point: 0,
      },
    });
    for (const [number, date, qty] of [
      ['F-201', '2024-01-10', 4],
      ['F-202', '2024-02-10', 2],
    ]) {
      const total = qty * 250000;
      const id = await app.invoke('create_document', {
        document: {
          document_type: 'sale',
          contact_id: contactId,
          date,
          subtotal: total,
          tax_enabled: false,
          tax_mode: 'percent',
          tax_rate: 0,
          tax_value: 0,
          discount_enabled: false,
          discount_mode: 'percent',
          discount_rate: 0,
          discount_value: 0,
          payable_amount: total,
          adjustment_scope: 'invoice',
          currency_label: 'تومان',
          currency_precision: 0,
          invoice_number: number,
        },
        items: [{ product_id: productId, quantity: qty, unit_price: 250000, line_total: total }],
      });
      invoices.push(typeof id === 'object' ? id.id : id);
    }
    // the page read its lists at the sign-in, before these were made behind it
    await page.reload();
    await page.locator('.app-header').waitFor();
  });

  after(() => session?.close());

  test('a receipt settled by hand against two invoices shows the same on the contact ledger, the receivables page and the account ledger', async () => {
    await menu('طلب و بدهی');
    const receivables = page.locator('.receivables-page');
    const group = receivables.locator('.ant-table-tbody tr', { hasText: 'مریم کاظمی' }).first();
    await group.getByText(fa(1500000)).first().waitFor();
    await group.getByRole('button').last().click(); // settle with this contact

    const wizard = page.locator('.ant-modal', { hasText: 'دریافت از طرف‌حساب' });
    await wizard.getByText('مریم کاظمی — مانده حساب:').waitFor();
    const amount = wizard.getByLabel('مبلغ (تومان)');
    await amount.fill('1300000');
    await wizard.getByText('انتخاب فاکتورها').click();
    const rows = wizard.locator('.ant-table-tbody tr');
    await rows.filter({ hasText: 'F-201' }).locator('.ant-checkbox-input').check();
    await rows.filter({ hasText: 'F-202' }).locator('.ant-checkbox-input').check();
    // Oldest first: the first invoice in full, the second the rest.
    assert.equal(
      await rows.filter({ hasText: 'F-201' }).locator('input.ant-input-number-input').inputValue(),
      '1,000,000',
    );
    assert.equal(
      await rows.filter({ hasText: 'F-202' }).locator('input.ant-input-number-input').inputValue(),
      '300,000',
    );
    // A manual split above the amount is refused at submission, with nothing sent.
    await rows.filter({ hasText: 'F-202' }).locator('input.ant-input-number-input').fill('400000');
    await wizard.getByRole('button', { name: 'ثبت دریافت' }).click();
    await toastText(page, 'جمع مبالغ تسویه از مبلغ بیشتر است');
    assert.equal((await app.invoke('get_contact_ledger', { contactId })).net_balance, 1500000);
    await rows.filter({ hasText: 'F-202' }).locator('input.ant-input-number-input').fill('300000');
    await wizard.getByLabel('روش').click();
    await page.locator('.ant-select-item-option', { hasText: 'کارت به کارت' }).click();
    await wizard.getByRole('button', { name: 'ثبت دریافت' }).click();
    await wizard.getByText('نام بانک را وارد کنید').waitFor(); // a card receipt names its bank
    await wizard.getByLabel('بانک').fill('بانک ملت');
    await page.screenshot({ path: screenshotPath('money-wizard.png') });
    await wizard.getByRole('button', { name: 'ثبت دریافت' }).click();
    await wizard.waitFor({ state: 'hidden' });

    const open = await app.invoke('get_contact_open_invoices', { contactId, kind: 'received' });
    assert.deepEqual(
      open.map((o) => [o.invoice_number, o.remaining_amount]),
      [['F-202', 200000]],
    );
    const entries = await app.invoke('get_account_ledger', { accountId: bankId });
    const receipt = entries.find((e) => e.source_type === 'manual_payment');
    assert.equal(receipt?.amount, 1300000);

    // The receivables page: the group now owes 200,000 on the one open invoice.
    await group.getByText(fa(200000)).first().waitFor();
    await page.screenshot({ path: screenshotPath('money-receivables.png') });

    // The contact ledger agrees.
    await menu('اشخاص');
    await page
      .locator('.contact-list .ant-table-tbody tr', { hasText: 'مریم کاظمی' })
      .getByRole('button', { name: 'حساب و تراکنش‌ها' })
      .click();
    await page.locator('.contact-ledger .ledger-balance', { hasText: `مانده: ${fa(200000)} تومان` }).waitFor();
  });

  test('a manual debt made in its form is collected into the default account', async () => {
    await menu('طلب و بدهی');
    const receivables = page.locator('.receivables-page');
    await receivables.getByRole('button', { name: 'ثبت طلب/بدهی دستی' }).click();
    const form = page.locator('.ant-modal', { hasText: 'ثبت طلب/بدهی دستی' });
    await form.getByRole('button', { name: 'ثبت', exact: true }).click();
    await toastText(page, 'لطفاً فیلدهای الزامی را تکمیل کنید');
    await form.getByLabel('مبلغ (تومان)').fill('450000');
    await form.getByLabel('نام طرف حساب (دستی)').fill('حسن کرایه‌کش');
    await form.getByPlaceholder('مثلاً بابت کرایه حمل بار، یا قرض شخصی...').fill('کرایه حمل بار');
    await form.getByRole('button', { name: 'ثبت', exact: true }).click();
    await toastText(page, 'ثبت شد');
    await form.waitFor({ state: 'hidden' });

    await receivables.getByRole('tab', { name: /طلب و بدهی دستی \(1\)/ }).click();
    const row = receivables.locator('.ant-table-tbody tr', { hasText: 'کرایه حمل بار' });
    await row.getByText('فعال').waitFor();
    await row.getByRole('button', { name: 'پرداخت' }).click();
    const pay = page.locator('.ant-modal', { hasText: 'وصول طلب' });
    await pay.getByText(`${fa(450000)} تومان`).waitFor();
    await pay.getByText('بانک ملت مرکزی (پیش‌فرض)').waitFor();
    await pay.getByLabel('مبلغ وصول').fill('500000');
    await pay.getByLabel('مبلغ وصول').blur();
    assert.equal(await pay.getByLabel('مبلغ وصول').inputValue(), '450,000'); // no more than what remains
    await pay.getByRole('button', { name: 'ثبت وصول' }).click();
    await toastText(page, 'وصول ثبت شد');
    await row.getByText('تسویه').waitFor();
    await page.screenshot({ path: screenshotPath('money-manual-debt.png') });

    const [debt] = await app.invoke('get_manual_debts');
    assert.equal(debt.remaining_amount, 0);
    const entries = await app.invoke('get_account_ledger', { accountId: bankId });
    assert.ok(entries.some((e) => e.source_type === 'manual_debt_payment' && e.amount === 450000));
  });

  test('the account ledger shows the receipt; a transfer moves money and its cancellation puts it back', async () => {
    const before = await app.invoke('get_accounts_summary');
    await menu('حساب‌های بانکی');
    const accounts = page.locator('.accounts-page');
    const bank = accounts.locator('.account-card', { hasText: 'بانک ملت مرکزی' });
    const cash = accounts.locator('.account-card', { hasText: 'صندوق فروشگاه' });
    await bank.locator('.account-balance', { hasText: fa(1750000) }).waitFor(); // 1,300,000 receipt + 450,000 collected
    await bank.getByRole('button', { name: 'گردش' }).click();
    const ledger = accounts.locator('.account-ledger');
    const receiptRow = ledger.locator('.ant-table-tbody tr', { hasText: 'F-201' });
    await receiptRow.getByText(`+${fa(1300000)} تومان`).waitFor();
    assert.match(await receiptRow.innerText(), /پرداخت دستی — فاکتور/);

    await accounts.getByRole('button', { name: 'انتقال' }).click();
    const dialog = page.locator('.ant-modal', { hasText: 'انتقال بین حساب‌ها' });
    await dialog.getByLabel('از حساب').click();
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'صندوق فروشگاه' }).click();
    await dialog.getByLabel('به حساب').click();
    // The source account is not offered as the destination.
    const destinations = page.locator('.ant-select-dropdown').last();
    await destinations.locator('.ant-select-item-option').first().waitFor();
    const offered = await destinations.locator('.ant-select-item-option').allInnerTexts();
    assert.ok(offered.includes('بانک ملت مرکزی') && !offered.includes('صندوق فروشگاه'), offered.join());
    await destinations.locator('.ant-select-item-option', { hasText: 'بانک ملت مرکزی' }).click();
    await dialog.getByLabel('مبلغ (تومان)').fill('500000');
    await dialog.getByLabel('شرح').fill('واریز به بانک');
    await dialog.getByRole('button', { name: 'ثبت انتقال' }).click();
    await toastText(page, 'انتقال با موفقیت ثبت شد');
    await bank.locator('.account-balance', { hasText: fa(2250000) }).waitFor();
    await cash.locator('.account-balance', { hasText: fa(1500000) }).waitFor();
    const transferRow = ledger.locator('.ant-table-tbody tr', { hasText: 'واریز به بانک' });
    await transferRow.getByText('صندوق فروشگاه').waitFor();
    await page.screenshot({ path: screenshotPath('money-accounts.png') });

    await transferRow.getByRole('button', { name: 'لغو انتقال' }).click();
    await page.locator('.ant-popconfirm').getByRole('button', { name: 'لغو انتقال' }).click();
    await toastText(page, 'انتقال لغو شد');
    await bank.locator('.account-balance', { hasText: fa(1750000) }).waitFor();
    await cash.locator('.account-balance', { hasText: fa(2000000) }).waitFor();
    await transferRow.waitFor({ state: 'detached' });
    assert.deepEqual(await app.invoke('get_accounts_summary'), before);
    const held = await app.invoke('get_financial_accounts');
    assert.equal(
      before[0],
      held.reduce((sum, a) => sum + a.balance, 0),
    );
  });

  test('the page raised no errors', async () => {
    assert.deepEqual(await problems(), []);
  });
});
