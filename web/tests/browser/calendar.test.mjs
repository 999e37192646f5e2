// The financial calendar against the real program: a sale shows on its date
// and opens its document, a received cheque on its due date and in the month's
// incoming commitments, a reminder added to a day is still there once the page
// is loaded again, and moving to another month leaves no stale day open.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, poll, screenshotPath, settled, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
// 5 Ordibehesht 1403.
const FROZEN = new Date('2024-04-24T08:00:00Z');

describe('the financial calendar', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let saleId;

  const day = (date) => page.locator(`.calendar-day[data-date="${date}"]`);
  const panel = () => page.locator('.calendar-day-panel');

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({
      label: 'calendar instance',
      prepare: (context) => context.clock.setFixedTime(FROZEN),
    }));
    const contactId = await app.invoke('add_contact', { contact: { name: 'مهسا کریمی', phone_fax: '09121111111' } });
    const productId = await app.invoke('add_product', {
      product: {
        code: '9',
        name: 'چای',
        item_type: 'good',
        sale_price: 700000,
        purchase_price: 1,
        initial_stock: 5,
        reorder_point: 0,
      },
    });
    const saved = await app.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: contactId,
        date: '2024-04-21',
        subtotal: 1400000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 1400000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
        invoice_number: 'F-77',
      },
      items: [{ product_id: productId, quantity: 2, unit_price: 700000, line_total: 1400000 }],
    });
    saleId = typeof saved === 'object' ? saved.id : saved;
    await app.invoke('add_cheque_received', {
      cheque: {
        cheque_number: '4410',
        bank_name: 'بانک ملت',
        amount: 350000,
        issue_date: '2024-04-01',
        due_date: '2024-05-10',
        contact_name: 'مهسا کریمی',
      },
    });
    await page.locator('.app-sidebar-menu').getByText('تقویم مالی', { exact: true }).click();
    await page.locator('.calendar-title').waitFor();
  });

  after(() => session?.close());

  test('the month shows the sale on its date and the cheque on its due date', async () => {
    // the month's frame is drawn before its events are answered
    await page.locator('[data-card="sale"]').filter({ hasText: '۱٬۴۰۰٬۰۰۰' }).waitFor();
    assert.equal(await page.locator('.calendar-title').innerText(), 'اردیبهشت ۱۴۰۳');
    // Ordibehesht 1403 begins on a Saturday: no blank before its first day.
    assert.equal(await page.locator('.calendar-blank').count(), 0);
    assert.equal(await page.locator('.calendar-day').first().getAttribute('data-date'), '2024-04-20');
    assert.match(await day('2024-04-21').innerText(), /فروش: ۱٬۴۰۰٬۰۰۰/);
    assert.match(await day('2024-05-10').innerText(), /چک دریافتی/);
    assert.match(await page.locator('[data-card="in"]').innerText(), /۳۵۰٬۰۰۰/);
    assert.match(await page.locator('[data-card="sale"]').innerText(), /۱٬۴۰۰٬۰۰۰/);
    // Today is chosen at the start.
    assert.match(await panel().innerText(), /۱۴۰۳\/۰۲\/۰۵/);
    await settled(page);
    await page.screenshot({ path: screenshotPath('calendar-month.png'), fullPage: true });
  });

  test('choosing the cheque day opens its tab, and a sale opens its document', async () => {
    await day('2024-05-10').click();
    assert.match(await panel().locator('.ant-tabs-tab-active').innerText(), /^چک\s*۱$/);
    assert.match(await panel().innerText(), /بانک ملت|4410|۴۴۱۰/);
    await day('2024-04-21').click();
    await panel().locator('.calendar-event').first().click();
    await page.waitForURL(new RegExp(`/documents/detail/${saleId}$`));
    await page.goBack();
    await page.locator('.calendar-title').waitFor();
  });

  test('a reminder added to a day stays there after the page is loaded again', async () => {
    await day('2024-05-10').click();
    await panel()
      .getByRole('tab', { name: /یادآوری/ })
      .click();
    await panel().getByRole('button', { name: 'افزودن یادآوری' }).click();
    const dialog = page.locator('.ant-modal:visible');
    await dialog.getByPlaceholder('مثال: جلسه با مشتری').waitFor();
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await toastText(page, 'عنوان یادآوری را وارد کنید');
    await dialog.getByPlaceholder('مثال: جلسه با مشتری').fill('تماس با بانک');
    await page.screenshot({ path: screenshotPath('calendar-reminder-dialog.png') });
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await toastText(page, 'یادآوری ثبت شد');
    assert.match(await day('2024-05-10').innerText(), /تماس با بانک/);

    await page.reload();
    await page.locator('.calendar-title').waitFor();
    await day('2024-05-10').locator('text=تماس با بانک').waitFor();
    const stored = await app.invoke('get_calendar_reminders', { startDate: '2024-05-10', endDate: '2024-05-10' });
    assert.deepEqual(
      stored.map((r) => [r.title, r.event_date, r.is_completed]),
      [['تماس با بانک', '2024-05-10', false]],
    );

    await day('2024-05-10').click();
    await panel()
      .getByRole('tab', { name: /یادآوری/ })
      .click();
    await panel().locator('.calendar-reminder .ant-checkbox-input').click();
    const ticked = await poll(
      () => app.invoke('get_calendar_reminders', { startDate: '2024-05-10', endDate: '2024-05-10' }),
      (list) => list[0]?.is_completed === true,
    );
    assert.equal(ticked[0].is_completed, true);
    await page.screenshot({ path: screenshotPath('calendar-day-reminders.png') });
    await panel().getByRole('button', { name: 'حذف' }).click();
    await page.getByRole('button', { name: 'بله' }).click();
    await toastText(page, 'یادآوری حذف شد');
    assert.deepEqual(
      await app.invoke('get_calendar_reminders', { startDate: '2024-05-10', endDate: '2024-05-10' }),
      [],
    );
  });

  test('another month asks for a day; today brings the day back', async () => {
    await page.getByRole('button', { name: 'ماه بعد' }).click();
    await page.locator('.calendar-title', { hasText: 'خرداد' }).waitFor();
    // the day's panel follows a newly read month's days, from the frame after them
    await panel().getByText('یک روز از تقویم را انتخاب کنید').waitFor();
    // Khordad 1403 begins on a Tuesday: three blanks before it.
    assert.equal(await page.locator('.calendar-blank').count(), 3);
    assert.equal(await page.locator('.calendar-day').first().getAttribute('data-date'), '2024-05-21');
    await page.getByRole('button', { name: 'امروز' }).click();
    await page.locator('.calendar-title', { hasText: 'اردیبهشت' }).waitFor();
    await poll(
      () => panel().innerText(),
      (text) => /۱۴۰۳\/۰۲\/۰۵/.test(text),
      { what: 'today in the day’s panel' },
    );
    assert.deepEqual(await problems(), []);
  });
});
