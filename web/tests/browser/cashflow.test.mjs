// The cash flow and profit and loss pages against the real program: an
// expense recorded in the form shows in the table, on its account's ledger
// and in the operating expenses; moved to another account only that account
// moves; deleted, both balances are back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, poll, screenshotPath, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const fa = (n) => n.toLocaleString('fa-IR');

describe('the cash flow page', { skip: missing ?? false, timeout: 240_000 }, () => {
  let session;
  let app;
  let page;
  let cashId;
  let bankId;

  const balances = async () => {
    const accounts = await app.invoke('get_financial_accounts');
    return Object.fromEntries(accounts.map((a) => [a.id, a.balance]));
  };
  const row = (text) => page.locator('.cashflow-table .ant-table-tbody tr.ant-table-row', { hasText: text });
  const form = () => page.locator('.cashflow-record-form');

  before(async () => {
    ({ app, page } = session = await signedInPage({ label: 'cash flow instance' }));
    cashId = await app.invoke('get_default_financial_account_id');
    bankId = await app.invoke('add_financial_account', {
      account: { name: 'بانک آزمایشی', account_type: 'bank', initial_balance: 5_000_000 },
    });
    await page.locator('.app-sidebar-menu').getByText('هزینه و درآمد', { exact: true }).click();
    await page.locator('.cashflow-page').waitFor();
  });

  after(() => session?.close());

  test('an expense recorded in the form shows in the table, on the ledger and in the profit and loss', async () => {
    const before = await balances();
    await page.getByRole('button', { name: 'هزینه جدید' }).click();
    await poll(
      () => form().locator('.cashflow-form-number').innerText(),
      (t) => t !== '—',
    );
    await form().getByRole('button', { name: 'ثبت هزینه' }).click();
    await form().getByText('مبلغ الزامی است', { exact: true }).waitFor();
    await toastText(page, 'لطفاً فیلدهای الزامی را تکمیل کنید');
    // a category added from the form is chosen at once
    await form().getByRole('button', { name: 'دسته جدید' }).click();
    await page.getByPlaceholder('نام دسته').fill('اجاره مغازه');
    await page.getByPlaceholder('نام دسته').press('Enter');
    await toastText(page, 'دسته اضافه شد');
    await form().locator('.cashflow-quick-categories .ant-btn-primary', { hasText: 'اجاره مغازه' }).waitFor();
    await form().locator('.ant-input-number input').fill('150000');
    await form().getByPlaceholder('شرح تراکنش را وارد کنید...').fill('اجاره آذر');
    await page.screenshot({ path: screenshotPath('cashflow-form.png') });
    await form().getByRole('button', { name: 'ثبت هزینه' }).click();
    await toastText(page, 'هزینه ثبت شد');
    await row('اجاره آذر').waitFor();
    assert.match(await page.locator('.cashflow-card-expenses').innerText(), new RegExp(fa(150000)));
    await page.screenshot({ path: screenshotPath('cashflow-page.png') });
    const after = await balances();
    assert.equal(after[cashId], before[cashId] - 150000);
    assert.equal(after[bankId], before[bankId]);
    const ledger = await app.invoke('get_account_ledger', { accountId: cashId });
    assert.ok(
      ledger.some((e) => e.source_type === 'expense' && Math.abs(e.amount) === 150000),
      JSON.stringify(ledger),
    );

    await page.locator('.app-sidebar-menu').getByText('سود و زیان', { exact: true }).click();
    const figure = page.locator('.profit-loss-figure-operating_expenses');
    await poll(
      () => figure.innerText(),
      (t) => t.includes(fa(150000)),
    );
    assert.match(await figure.innerText(), new RegExp(fa(150000)));
    await page.locator('.profit-loss-category-chart, .profit-loss-monthly-chart').first().waitFor();
    await page.screenshot({ path: screenshotPath('profit-loss-page.png'), fullPage: true });
    await page.locator('.app-sidebar-menu').getByText('هزینه و درآمد', { exact: true }).click();
    await row('اجاره آذر').waitFor();
  });

  test('moved to another account, only that account moves; deleted, both are back', async () => {
    const start = await balances();
    await row('اجاره آذر').getByRole('button', { name: 'ویرایش' }).click();
    const account = form().locator('.ant-select', { hasText: 'صندوق' }).first();
    await account.click();
    await page.keyboard.type('بانک');
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'بانک آزمایشی' }).click();
    await form().getByRole('button', { name: 'ذخیره تغییرات' }).click();
    await toastText(page, 'بروزرسانی شد');
    const moved = await balances();
    assert.equal(moved[cashId], start[cashId] + 150000);
    assert.equal(moved[bankId], start[bankId] - 150000);
    const [held] = await app.invoke('get_expenses');
    assert.equal(held.account_id, bankId);
    assert.equal(held.description, 'اجاره آذر');

    await row('اجاره آذر').getByRole('button', { name: 'حذف' }).click();
    await page
      .locator('.ant-popconfirm')
      .getByRole('button', { name: /OK|تایید|بله/ })
      .click();
    await toastText(page, 'حذف شد');
    await poll(
      () => row('اجاره آذر').count(),
      (c) => c === 0,
    );
    const end = await balances();
    assert.equal(end[cashId], start[cashId] + 150000);
    assert.equal(end[bankId], start[bankId]);
  });
});
