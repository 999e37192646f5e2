// The dashboard against the real program: the pro layout's figures agree with
// the receivables the native side lists, the three drawers open one at a time,
// a quick invoice moves the sales figure, the user menu switches to the
// classic layout, and its sales trend drills from the years to the days, the
// calendar layout is the financial calendar, and the Settings cards offer all
// three layouts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  binaryMissingReason,
  poll,
  screenshotPath,
  settled,
  signedInPage,
  toastText,
  invoiceInput,
  openedInvoiceForm,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const fa = (n) => n.toLocaleString('fa-IR');
// Reads until the check holds, and fails with the last value read when it never does.
async function until(read, check, options) {
  const last = await poll(read, check, options);
  assert.ok(check(last), `never held; last read: ${JSON.stringify(last)}`);
  return last;
}
const isoDaysAgo = (n) => {
  const d = new Date();
  d.setDate(d.getDate() - n);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

const invoice = (type, total, over = {}) => invoiceInput(type, total, { date: isoDaysAgo(0), ...over });

describe('the dashboard', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;

  const tile = (key) => page.locator(`.pro-tile.tile-${key}`);
  // What the native lists say is still open.
  const open = (rows) => rows.filter((r) => r.remaining_amount > 0).reduce((s, r) => s + r.remaining_amount, 0);
  const tileValue = (key) => tile(key).locator('.pro-tile-value').innerText();
  // The page scrolls inside the layout: the top, then the bottom brought into view.
  const shoot = async (name, bottom) => {
    await page.locator('.dashboard').evaluate((el) => el.scrollIntoView());
    await page.screenshot({ path: screenshotPath(`${name}.png`) });
    await page.locator(bottom).scrollIntoViewIfNeeded();
    await settled(page);
    await page.screenshot({ path: screenshotPath(`${name}-lower.png`) });
  };

  before(async () => {
    ({ app, page } = session = await signedInPage({ label: 'dashboard instance' }));
    const contact = await app.invoke('add_contact', { contact: { name: 'مشتری داشبورد' } });
    const supplier = await app.invoke('add_contact', { contact: { name: 'تامین کننده' } });
    const product = (code, name, stock, reorder) =>
      app.invoke('add_product', {
        product: {
          code,
          name,
          item_type: 'good',
          sale_price: 250_000,
          purchase_price: 100_000,
          initial_stock: stock,
          reorder_point: reorder,
        },
      });
    const lamp = await product('11', 'لامپ', 20, 0);
    await product('12', 'کابل', 1, 5);
    const items = (id, qty, price) => [{ product_id: id, quantity: qty, unit_price: price, line_total: qty * price }];
    // past due: 20 days ago, due in 5 days, 100 000 of 1 000 000 paid
    await app.invoke('create_document', {
      document: invoice('sale', 1_000_000, {
        contact_id: contact,
        invoice_number: 'S-1',
        date: isoDaysAgo(20),
        settlement: { mode: 'partial', initial_paid_amount: 100_000, payment_due_days: 5 },
      }),
      items: items(lamp, 4, 250_000),
    });
    await app.invoke('create_document', {
      document: invoice('sale', 500_000, { contact_id: contact, invoice_number: 'S-2' }),
      items: items(lamp, 2, 250_000),
    });
    // a draft counts in no figure
    await app.invoke('create_document', {
      document: invoice('sale', 9_000_000, { contact_id: contact, invoice_number: 'D-1', status: 'draft' }),
      items: items(lamp, 1, 9_000_000),
    });
    await app.invoke('create_document', {
      document: invoice('purchase', 300_000, {
        contact_id: supplier,
        invoice_number: 'P-1',
        settlement: { mode: 'partial', initial_paid_amount: 0 },
      }),
      items: items(lamp, 3, 100_000),
    });
    await app.invoke('add_cheque_received', {
      cheque: {
        cheque_number: '5501',
        bank_name: 'بانک ملت',
        amount: 700_000,
        issue_date: isoDaysAgo(0),
        due_date: isoDaysAgo(-1),
        contact_name: 'مشتری داشبورد',
      },
    });
    await page.reload();
    await page.locator('.app-header').waitFor();
    await page.locator('.pro-dashboard').waitFor();
  });

  after(() => session?.close());

  test('the pro figures agree with the native lists; the drawers open one at a time', async () => {
    const receivables = await app.invoke('get_receivables');
    const payables = await app.invoke('get_payables');
    // 900 000 left of S-1, all of S-2 and the cheque of 700 000; the draft owes nothing
    assert.equal(open(receivables), 2_100_000);
    assert.ok(open(payables) > 0);
    await until(
      () => tileValue('receivables'),
      (t) => t.includes(fa(open(receivables))),
      { timeout: 10_000 },
    );
    await until(
      () => tileValue('payables'),
      (t) => t.includes(fa(open(payables))),
    );
    // the draft is no sale: 1 000 000 + 500 000 in the three months
    await until(
      () => tileValue('sales'),
      (t) => t.includes(fa(1_500_000)),
      { timeout: 10_000 },
    );
    await page
      .locator('.panel-overdue-invoices .list-row', { hasText: 'S-1' })
      .getByText(`${fa(15)} روز`)
      .waitFor();
    await page.locator('.panel-cheques .list-row', { hasText: 'مشتری داشبورد' }).getByText('۱ روز مانده').waitFor();
    await page.locator('.panel-low-stock .list-row', { hasText: 'کابل' }).waitFor();
    await page.locator('.panel-top-products .rank-row', { hasText: 'لامپ' }).waitFor({ timeout: 10_000 });
    await settled(page);
    await shoot('dashboard-pro-light', '.pro-footer');

    for (const [key, title] of [
      ['profit', 'تحلیل سودآوری و گردش نقدی'],
      ['receivables', 'ترکیب مطالبات'],
      ['payables', 'ترکیب تعهدات'],
    ]) {
      await tile(key).click();
      await page.locator('.pro-drawer-head', { hasText: title }).waitFor();
      assert.equal(await page.locator('.pro-drawer').count(), 1);
      await page.screenshot({ path: screenshotPath(`dashboard-pro-drawer-${key}.png`) });
    }
    await page.locator('.pro-drawer').getByRole('button', { name: 'بستن' }).click();
    assert.equal(await page.locator('.pro-drawer').count(), 0);

    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    await settled(page);
    await shoot('dashboard-pro-dark', '.pro-footer');
    await page.getByRole('button', { name: 'حالت روشن' }).click();
  });

  test('a quick invoice moves the sales figure', async () => {
    const dialog = await openedInvoiceForm(page, 'صدور فاکتور سریع');
    const pick = async (select, text) => {
      await select.click();
      await page.keyboard.type(text);
      await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: text }).first().click();
    };
    await pick(dialog.locator('.ant-form-item', { hasText: 'طرف حساب' }).locator('.ant-select'), 'مشتری داشبورد');
    await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    const row = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row').first();
    await pick(row.locator('.invoice-form-product-select'), 'لامپ');
    await row.getByLabel('مقدار').fill('1');
    await row.getByLabel('مقدار').blur();
    await page.keyboard.press('Control+s');
    await toastText(page, 'فاکتور ثبت شد');
    await dialog.waitFor({ state: 'hidden' });
    await until(
      () => tileValue('sales'),
      (t) => t.includes(fa(1_750_000)),
    );
    // The form settles in full by default: the new sale owes nothing, and the
    // tile, derived again from the changed store, still shows what the native
    // list has open.
    const owed = open(await app.invoke('get_receivables'));
    assert.equal(owed, 2_100_000);
    await until(
      () => tileValue('receivables'),
      (t) => t.includes(fa(owed)),
    );
  });

  test('the user menu switches to the classic layout, whose trend drills down', async () => {
    await page.locator('.user-menu').click();
    await page.locator('.ant-dropdown-menu-submenu-title', { hasText: 'طرح داشبورد' }).hover();
    await page.locator('.ant-dropdown-menu-item', { hasText: 'کلاسیک' }).click();
    await page.locator('.classic-dashboard').waitFor();
    assert.equal(await app.invoke('get_setting', { key: 'dashboard_layout' }), 'classic');
    // past due only: 900 000 of S-1, not S-2 or the quick invoice
    assert.match(await page.locator('.kpi-overdue .key-card-value').innerText(), new RegExp(fa(900_000)));

    const trend = page.locator('.sales-trend');
    const sub = () => trend.locator('.dashboard-panel-sub').first().innerText();
    await trend.getByText('سالانه', { exact: true }).click();
    await until(sub, (t) => t.includes('سالانه (شمسی)'));
    const tallest = async () => {
      const bars = trend.locator('.recharts-bar-rectangle path');
      await bars.first().waitFor();
      let best = null;
      let height = -1;
      for (const bar of await bars.all()) {
        const box = await bar.boundingBox();
        if (box && box.height > height) [best, height] = [bar, box.height];
      }
      return best;
    };
    await (await tallest()).click();
    await until(sub, (t) => t.startsWith('ماهانه — سال'));
    await (await tallest()).click();
    await until(sub, (t) => t.startsWith('روزانه — '));
    assert.equal(await page.evaluate(() => sessionStorage.getItem('orvandimax-dashboard-sales-range')), 'daily');
    await settled(page);
    await shoot('dashboard-classic-light', '.summary-strip');
    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    await settled(page);
    await shoot('dashboard-classic-dark', '.summary-strip');
    await page.getByRole('button', { name: 'حالت روشن' }).click();
  });

  test('the calendar layout is the financial calendar; the Settings cards offer all three layouts', async () => {
    const layoutItems = async () => {
      await page.locator('.user-menu').click();
      await page.locator('.ant-dropdown-menu-submenu-title', { hasText: 'طرح داشبورد' }).hover();
      const items = page.locator('.ant-dropdown-menu-submenu-popup:visible .ant-dropdown-menu-item');
      await items.first().waitFor();
      return items;
    };
    const items = await layoutItems();
    const offered = await poll(
      async () => (await items.allInnerTexts()).map((t) => t.trim()),
      (texts) => texts.length === 3,
    );
    assert.deepEqual(offered, ['کلاسیک', 'حرفه‌ای', 'تقویم مالی']);
    await items.filter({ hasText: 'تقویم مالی' }).click();
    await page.locator('.calendar-dashboard .financial-calendar').waitFor({ timeout: 10_000 });
    assert.equal(await app.invoke('get_setting', { key: 'dashboard_layout' }), 'calendar');
    assert.equal(await page.locator('.pro-dashboard, .classic-dashboard').count(), 0);
    assert.equal(new URL(page.url()).pathname, '/dashboard');
    // today's sales are on today's cell, as the calendar screen shows them
    await page.locator(`.calendar-day[data-date="${isoDaysAgo(0)}"]`, { hasText: 'فروش' }).waitFor();
    // the current layout is the one the menu no longer offers
    const again = await layoutItems();
    const current = again.filter({ hasText: 'تقویم مالی' });
    assert.equal(await current.getAttribute('aria-disabled'), 'true');
    await page.keyboard.press('Escape');
    await settled(page);
    await shoot('dashboard-calendar-light', '.financial-calendar .calendar-day >> nth=-1');
    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    await settled(page);
    await shoot('dashboard-calendar-dark', '.financial-calendar .calendar-day >> nth=-1');
    await page.getByRole('button', { name: 'حالت روشن' }).click();

    // A reload keeps the calendar: the stored layout is shown, not turned into pro.
    await page.reload();
    await page.locator('.calendar-dashboard .financial-calendar').waitFor({ timeout: 10_000 });

    await page.locator('.user-menu').click();
    await page.locator('.ant-dropdown-menu-item', { hasText: 'تنظیمات ظاهر' }).click();
    await page.locator('.settings-page .ant-collapse-header', { hasText: 'ظاهر و داشبورد' }).click();
    const cards = page.locator('.dashboard-layout-card');
    await cards.first().waitFor();
    assert.deepEqual(await cards.evaluateAll((els) => els.map((el) => el.getAttribute('aria-label'))), [
      'طرح داشبورد: کلاسیک',
      'طرح داشبورد: حرفه‌ای',
      'طرح داشبورد: تقویم مالی',
    ]);
    assert.equal(
      await page.locator('.dashboard-layout-card.is-current').getAttribute('aria-label'),
      'طرح داشبورد: تقویم مالی',
    );
    await page.screenshot({ path: screenshotPath('settings-dashboard-layouts.png') });
    await cards.filter({ hasText: 'حرفه‌ای' }).click();
    await toastText(page, 'طرح داشبورد ذخیره شد');
    assert.equal(await app.invoke('get_setting', { key: 'dashboard_layout' }), 'pro');
    await page.locator('.app-sidebar-menu').getByText('داشبورد', { exact: true }).click();
    await page.locator('.pro-dashboard').waitFor();
  });
});
