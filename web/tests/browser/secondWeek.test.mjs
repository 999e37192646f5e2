// A shop's second week against the real program: what the screens show and
// store after a week of use: the health panel's words and date, a phone edited
// in Persian digits, the SMS gateway fields that say they were kept, and the
// full workbook read back.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import ExcelJS from 'exceljs';
import {
  binaryMissingReason,
  invoiceInput,
  layoutFaults,
  openedInvoiceForm,
  poll,
  screenshotPath,
  settled,
  signedInPage,
  toastText,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const ZWNJ = '\u200c';

describe("a shop's second week", { skip: missing ?? false, timeout: 240_000 }, () => {
  let session;
  let app;
  let page;

  const openSettingsSection = async (title) => {
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    await page.locator('.settings-page .ant-collapse-header').filter({ hasText: title }).click();
  };

  before(async () => {
    ({ app, page } = session = await signedInPage({
      label: 'second week instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // the download path, not a picker that waits for a person
        }),
    }));
  });

  after(() => session?.close());

  test('the health panel writes its titles with their non-joiners and its date with a padded month', async () => {
    await openSettingsSection('داده‌ها، پشتیبان و دیتابیس');
    const panel = page.locator('.accounting-health');
    await panel.getByRole('button', { name: 'بررسی سلامت حساب‌ها' }).click();
    const box = panel.locator('.health-box');
    await box.getByText('مشکلی پیدا نشد', { exact: true }).waitFor();
    assert.match(await box.innerText(), /بررسی شده در [۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}، [۰-۹]{1,2}:[۰-۹]{2}:[۰-۹]{2}/);
    const clean = await panel.locator('.health-clean').innerText();
    for (const word of ['پرداخت‌شده', 'نمی‌خواند', 'لایه‌ی', 'طرف‌حساب']) {
      assert.ok(clean.includes(word), `${word} in ${clean}`);
    }
    assert.ok(!/پرداختشده|نمیخواند|لایهی|طرفحساب/.test(clean), clean);
    // the settings' own texts of the same section
    const section = await page.locator('.settings-page').innerText();
    assert.ok(section.includes(`پنجره${ZWNJ}ی`) && section.includes(`گزینه${ZWNJ}ی`), 'the delete default note');
    await page.screenshot({ path: screenshotPath('second-week-health.png'), fullPage: true });
  });

  test('a phone typed in Persian digits in the edit dialog is stored in Latin digits', async () => {
    const id = await app.invoke('add_contact', { contact: { name: 'مریم کاظمی', phone_fax: '02188776655' } });
    await page.locator('.app-sidebar-menu').getByText('اشخاص', { exact: true }).click();
    const row = page.locator('.contact-list .ant-table-tbody tr', { hasText: 'مریم کاظمی' });
    await row.getByRole('button', { name: 'ویرایش' }).click();
    const dialog = page.locator('.contact-form-dialog');
    const phone = dialog.getByLabel('شماره تلفن / نمابر');
    await phone.fill('');
    await phone.pressSequentially('۰۹۱۲۱۲۳۴۵۶۷');
    // what is typed is shown as it will be kept
    assert.equal(await phone.inputValue(), '09121234567');
    assert.ok((await dialog.innerText()).includes(`درباره${ZWNJ}ی این شخص`));
    await dialog.getByRole('button', { name: 'بروزرسانی' }).click();
    await toastText(page, 'شخص با موفقیت بروزرسانی شد');
    await dialog.waitFor({ state: 'hidden' });
    const stored = await poll(
      async () => (await app.invoke('get_contacts')).find((c) => c.id === id)?.phone_fax,
      (p) => p === '09121234567',
    );
    assert.equal(stored, '09121234567');
  });

  test('the SMS key and line number say that they were kept when the field is left', async () => {
    await openSettingsSection('پیامک');
    const line = page.locator('#sms-line-number');
    await line.fill('۳۰۰۰۵۰۵');
    await line.blur();
    await toastText(page, 'شماره خط ذخیره شد');
    const key = page.locator('#sms-api-key');
    await key.fill('key-of-the-week');
    await key.blur();
    await toastText(page, 'کلید API ذخیره شد');
    const settings = await app.invoke('get_sms_settings');
    const value = (k) => settings.find((s) => s.key === k)?.value;
    assert.equal(value('line_number'), '3000505');
    assert.equal(value('api_key'), 'key-of-the-week');
  });

  test('codes are left-to-right runs in Latin digits, the picker year in Persian digits', async () => {
    await app.invoke('add_product', {
      product: {
        code: 'QX-502',
        name: 'پیچ',
        item_type: 'good',
        sale_price: 1000,
        purchase_price: 500,
        initial_stock: 5,
        reorder_point: 0,
      },
    });
    // a run drawn in the page's font with Latin digit shapes, not its Persian-digit face
    const latinRun = async (locator) =>
      locator.evaluate((el) => ({
        dir: el.getAttribute('dir'),
        text: el.textContent,
        font: getComputedStyle(el).fontFamily,
      }));
    await page.locator('.app-sidebar-menu').getByText('کالا و خدمات', { exact: true }).click();
    const code = await latinRun(
      page.locator('.ant-table-tbody tr', { hasText: 'پیچ' }).locator('bdi', { hasText: 'QX-502' }),
    );
    assert.equal(code.dir, 'ltr');
    assert.ok(!code.font.includes('FD'), code.font);
    // the same code where the header's search and the invoice's item list show it
    await page.locator('.app-header').getByRole('button', { name: 'جستجو' }).click();
    const search = page.locator('.ant-modal-wrap:visible');
    await search.getByRole('textbox', { name: 'جستجو' }).fill('QX');
    const found = await latinRun(search.locator('bdi', { hasText: 'QX-502' }));
    assert.equal(found.dir, 'ltr');
    assert.ok(!found.font.includes('FD'), found.font);
    await page.keyboard.press('Escape');
    await search.waitFor({ state: 'hidden' });
    await page.locator('.app-sidebar-menu').getByText('فاکتورها', { exact: true }).click();
    const invoice = await openedInvoiceForm(page);
    await invoice.getByRole('button', { name: 'افزودن ردیف' }).click();
    await invoice.locator('.invoice-form-product-select').first().click();
    await page.keyboard.type('QX');
    const option = page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'پیچ' });
    const listed = await latinRun(option.locator('bdi', { hasText: 'QX-502' }));
    assert.ok(!listed.font.includes('FD'), listed.font);
    await page.keyboard.press('Escape');
    await invoice.locator('.ant-modal-close').click();
    const leave = page.locator('.document-leave-confirm');
    await Promise.race([invoice.waitFor({ state: 'hidden' }), leave.waitFor()]);
    if (await leave.isVisible()) await leave.getByRole('button', { name: 'بله، خارج شو' }).click();
    await invoice.waitFor({ state: 'hidden' });

    await page.locator('.app-sidebar-menu').getByText('هزینه و درآمد', { exact: true }).click();
    await page.getByRole('button', { name: 'هزینه جدید' }).click();
    const form = page.locator('.cashflow-record-form');
    const number = form.locator('.cashflow-form-number bdi');
    await poll(
      () => number.count(),
      (n) => n > 0,
    );
    assert.equal((await latinRun(number)).text, 'EXP-000001');
    await form.locator('.ant-picker').first().click();
    const year = page.locator('.ant-picker-dropdown .ant-picker-year-btn').first();
    assert.match(await year.innerText(), /^[۰-۹]{4}$/);
    await page.screenshot({ path: screenshotPath('second-week-codes.png') });
    await page.keyboard.press('Escape');
    await page.locator('.ant-picker-dropdown:visible').waitFor({ state: 'hidden' });
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'hidden' });
  });

  test('the full workbook names sources, people and categories and writes the reorder point as a number', async () => {
    await page.locator('.app-sidebar-menu').getByText('تنظیمات', { exact: true }).click();
    const section = page.locator('.full-export');
    // the section stays open from the first test when the page kept it so
    if (!(await section.isVisible()))
      await page
        .locator('.settings-page .ant-collapse-header')
        .filter({ hasText: 'داده‌ها، پشتیبان و دیتابیس' })
        .click();
    const download = page.waitForEvent('download');
    await section.getByRole('button', { name: 'تهیه خروجی کامل' }).click();
    const file = await download;
    const path = join(app.home, 'full.xlsx');
    await file.saveAs(path);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(path);
    const products = wb.getWorksheet('کالا و خدمات');
    const headers = products.getRow(3).values;
    const at = (name) => headers.indexOf(name);
    assert.ok(at('نقطه سفارش') > 0 && at('ثبت‌کننده') > 0, headers.join(', '));
    assert.equal(products.getRow(4).getCell(at('نقطه سفارش')).value, 0);
    const user = products.getRow(4).getCell(at('ثبت‌کننده')).value;
    assert.ok(typeof user === 'string' && !/^\d+$/.test(user), String(user));
  });
  // The zoom keys, as a user zooms, to `factor` exactly.
  async function zoomTo(factor) {
    const now = () =>
      page.evaluate(() => Number(getComputedStyle(document.documentElement).getPropertyValue('--view-zoom')) || 1);
    await page.evaluate(() => document.activeElement?.blur?.());
    await page.keyboard.press('Control+0');
    for (let i = 0; i < 12 && (await now()) < factor - 1e-9; i++) await page.keyboard.press('Control+Equal');
    for (let i = 0; i < 12 && (await now()) > factor + 1e-9; i++) await page.keyboard.press('Control+Minus');
    assert.ok(Math.abs((await now()) - factor) < 1e-9, `zoom ${await now()} for ${factor}`);
    await settled(page);
  }
  const open = async (label, ready) => {
    await page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();
    await page.locator(ready).first().waitFor();
    await settled(page);
  };

  describe('at zoom 1 and 1.5', () => {
    before(async () => {
      const today = new Date().toISOString().slice(0, 10);
      const product = await app.invoke('add_product', {
        product: {
          code: 'P-21',
          name: 'تلویزیون',
          item_type: 'good',
          sale_price: 69_500_000,
          purchase_price: 46_000_000,
          initial_stock: 3,
          reorder_point: 0,
        },
      });
      const buyer = await app.invoke('add_contact', {
        contact: { name: 'شرکت بازرگانی پارس‌نگار شمال', phone_fax: '09123334455' },
      });
      await app.invoke('create_document', {
        document: invoiceInput('sale', 69_500_000, { contact_id: buyer, invoice_number: 'S-21' }),
        items: [{ product_id: product, quantity: 1, unit_price: 69_500_000, line_total: 69_500_000 }],
      });
      const rent = await app.invoke('add_expense_category', { category: { name: 'اجاره' } });
      await app.invoke('add_expense', {
        expense: {
          expense_date: today,
          category_id: rent,
          amount: 7_750_000,
          description: 'اجاره‌ی ماه مغازه و انبار پشتی',
          supplier_name: 'آقای صاحب‌خانه',
          payment_method: 'cash',
          payment_status: 'paid',
        },
      });
      await page.reload();
      await page.locator('.app-header').waitFor();
    });
    after(() => page.keyboard.press('Control+0'));

    for (const factor of [1, 1.5]) {
      test(`at zoom ${factor} the profit and loss figures keep their currency on their line and the legend covers no label`, async () => {
        await open('سود و زیان', '.profit-loss-page');
        await zoomTo(factor);
        await page.locator('.profit-loss-monthly-chart .recharts-bar-rectangle').first().waitFor();
        await settled(page);
        await page.screenshot({ path: screenshotPath(`second-week-profit-loss-${factor}.png`) });
        const faults = await layoutFaults(page, '.profit-loss-page', { oneLine: '.ant-statistic-content' });
        assert.deepEqual(faults, { broken: [], split: [], underPinned: [], sideways: [] });
        const covered = await page.locator('.profit-loss-monthly-chart').evaluate((chart) => {
          const boxes = (selector) => [...chart.querySelectorAll(selector)].map((e) => [e, e.getBoundingClientRect()]);
          const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          const labels = boxes(
            '.recharts-label-list text, .recharts-cartesian-axis-tick text, .recharts-bar-rectangle',
          );
          const found = [];
          for (const [, legend] of boxes('.recharts-legend-item'))
            for (const [e, box] of labels) if (meets(legend, box)) found.push(e.textContent || e.getAttribute('class'));
          // the axis figures run from the axis outwards, not back over the bars
          const plot = chart.querySelector('.recharts-cartesian-grid')?.getBoundingClientRect();
          for (const [e, box] of boxes('.recharts-yAxis .recharts-cartesian-axis-tick text'))
            if (plot && box.left < plot.right - 1) found.push(`axis ${e.textContent}`);
          return found;
        });
        assert.deepEqual(covered, []);
      });

      test(`at zoom ${factor} the cash flow table shows every column, the amount among them, without scrolling sideways`, async () => {
        await open('هزینه و درآمد', '.cashflow-table');
        await zoomTo(factor);
        const row = page.locator('.cashflow-table .ant-table-tbody tr.ant-table-row', { hasText: 'EXP-' }).first();
        await row.waitFor();
        await page.screenshot({ path: screenshotPath(`second-week-cashflow-${factor}.png`) });
        assert.deepEqual(await layoutFaults(page, '.cashflow-page'), {
          broken: [],
          split: [],
          underPinned: [],
          sideways: [],
        });
        const amount = await row.getByText('۷٬۷۵۰٬۰۰۰').boundingBox();
        const table = await page.locator('.cashflow-table').boundingBox();
        assert.ok(amount.x >= table.x && amount.x + amount.width <= table.x + table.width, 'the amount is in view');
        // what a narrow table folds away stays on the row
        assert.match(await row.innerText(), /آقای صاحب‌خانه/);
        assert.match(await row.innerText(), /نقد/);
      });

      test(`at zoom ${factor} the contact list keeps phones and titles whole and nothing lies under its operations`, async () => {
        await open('اشخاص', '.contact-list .ant-table-tbody tr.ant-table-row');
        await zoomTo(factor);
        await page.screenshot({ path: screenshotPath(`second-week-contacts-${factor}.png`) });
        // at 1.5 the twelve columns cannot all fit: the names and phones must
        // still be whole at the starting scroll position
        const faults = await layoutFaults(page, '.contact-list', {
          clearOf: factor > 1 ? 'td.contact-list-wrap, td.contact-list-phone' : null,
        });
        assert.deepEqual(faults.broken, []);
        assert.deepEqual(faults.underPinned, []);
        if (factor === 1) assert.deepEqual(faults.sideways, []);
      });

      test(`at zoom ${factor} a dashboard layout chosen from the user menu closes its submenu, and a notice leaves the header free`, async () => {
        await open('داشبورد', '.dashboard');
        await zoomTo(factor);
        for (const title of ['کلاسیک', 'حرفه‌ای']) {
          await page.locator('.app-header .user-menu').click();
          await page.locator('.ant-dropdown-menu-submenu-title', { hasText: 'طرح داشبورد' }).hover();
          await page.locator('.ant-dropdown-menu-item', { hasText: title }).click();
          await poll(
            () => page.locator('.ant-dropdown-menu-submenu-popup:visible, .ant-dropdown:visible').count(),
            (n) => n === 0,
            { timeout: 3_000 },
          );
          assert.equal(
            await page.locator('.ant-dropdown-menu-submenu-popup:visible, .ant-dropdown:visible').count(),
            0,
            `the menu stays open after choosing ${title}`,
          );
        }
        // the first visit's hint about the layouts, shown again
        await page.evaluate(() => {
          for (const key of Object.keys(localStorage)) if (/layout-hint/.test(key)) localStorage.removeItem(key);
        });
        await page.reload();
        await page.locator('.app-header').waitFor();
        const notice = page.locator('.ant-notification-notice').first();
        await notice.waitFor();
        await settled(page);
        await page.screenshot({ path: screenshotPath(`second-week-dashboard-hint-${factor}.png`) });
        const [box, header] = [await notice.boundingBox(), await page.locator('.app-header').boundingBox()];
        assert.ok(
          box.y >= header.y + header.height,
          `the notice ${JSON.stringify(box)} over the header ${JSON.stringify(header)}`,
        );
        await notice.locator('.ant-notification-notice-close').click();
      });
    }
  });
});
