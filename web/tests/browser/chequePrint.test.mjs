// Cheque printing, cheque books and the cheque report against the real
// program: a template field dragged in the designer and saved, the cheque
// printed through the browser's print to PDF and the PDF read as pixels
// against the template, a cheque book defined with its leaves, and the
// report's figures, charts and workbook.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import ExcelJS from 'exceljs';
import {
  binaryMissingReason,
  keyboardReport,
  lowContrastTexts,
  poll,
  screenshotPath,
  signedInPage,
  toastText as waitForToast,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const toastText = (page, text) => waitForToast(page, text, 15_000);
const fa = (n) => n.toLocaleString('fa-IR');
const PX_PER_MM = 96 / 25.4;

/** Every control of the screen is reached by Tab and named in Persian, and its texts keep 4.5:1. */
async function expectUsable(page, scope, { contrast = true } = {}) {
  assert.deepEqual(await keyboardReport(page, scope), { skipped: [], unreachable: [], unnamed: [] }, scope);
  if (!contrast) return;
  await page.mouse.move(1, 1);
  await page.waitForTimeout(100); // lets the hover's transitions start, which the check then waits out
  assert.deepEqual(await lowContrastTexts(page), [], `${scope}: texts below 4.5:1`);
}

/** A PGM (P5) picture as its width, height and grey bytes. */
function readPgm(path) {
  const bytes = readFileSync(path);
  const header = [];
  let at = 0;
  while (header.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at += 1;
    if (bytes[at] === 0x23) {
      while (bytes[at] !== 0x0a) at += 1;
      continue;
    }
    let token = '';
    while (!/\s/.test(String.fromCharCode(bytes[at]))) token += String.fromCharCode(bytes[at++]);
    header.push(token);
  }
  assert.equal(header[0], 'P5');
  const [width, height] = [Number(header[1]), Number(header[2])];
  return { width, height, grey: bytes.subarray(at + 1, at + 1 + width * height) };
}

/** Dark pixels in a box of the picture given in CSS pixels from the right and top edges. */
function inkFromRight(picture, dpi, { right, top, width, height }) {
  const k = dpi / 96;
  const x1 = Math.round(picture.width - right * k);
  const x0 = Math.max(0, Math.round(x1 - width * k));
  const y0 = Math.round(top * k);
  const y1 = Math.min(picture.height, Math.round((top + height) * k));
  let dark = 0;
  for (let y = y0; y < y1; y += 1)
    for (let x = x0; x < x1; x += 1) if (picture.grey[y * picture.width + x] < 128) dark += 1;
  return dark;
}

describe('cheque printing, cheque books and the cheque report', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let chequeId;

  // The browser's own print, as the print button starts it, once no notice
  // is left on the page: on a busy machine a notice was seen still in its
  // leaving motion 15 s after a print, which held every later click.
  const printedTo = async (pdf) => {
    await page.locator('.ant-message-notice').first().waitFor({ state: 'detached', timeout: 15_000 });
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  };
  const go = (path) =>
    page.evaluate((p) => {
      window.history.pushState({}, '', p);
      window.dispatchEvent(new PopStateEvent('popstate'));
    }, path);

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({
      label: 'cheque print instance',
      prepare: (context) =>
        context.addInitScript(() => {
          delete window.showSaveFilePicker; // the download path, not a picker that waits for a person
        }),
    }));
    chequeId = await app.invoke('add_cheque_issued', {
      cheque: {
        cheque_number: '778899',
        bank_name: 'بانک ملت',
        amount: 12500000,
        issue_date: '2026-09-20',
        due_date: '2026-10-07',
        payee_name: 'شرکت نمونه',
        payee_national_id: '0012345678',
        description: 'بابت فاکتور ۱۲۳',
      },
    });
    await app.invoke('add_cheque_received', {
      cheque: {
        cheque_number: '5001',
        bank_name: 'بانک سپه',
        amount: 4000000,
        issue_date: '2026-08-01',
        due_date: '2026-09-15',
        contact_name: 'علی رضایی',
      },
    });
  });

  after(() => session?.close());

  test('a field dragged in the designer is stored where it was dropped, and the default template stays the default', async () => {
    await go('/cheques/templates');
    const designer = page.locator('.cheque-template-designer');
    await designer.getByRole('combobox', { name: 'انتخاب قالب' }).click();
    await page.locator('.ant-select-item-option', { hasText: 'قالب پیشفرض' }).click();
    const box = designer.locator('.cheque-designer-box[data-field="receiver"]');
    await box.waitFor();
    assert.equal(await box.innerText(), 'شرکت نمونه');
    const from = await box.boundingBox();
    // The canvas draws at twice the scale: 400 px left and 200 px down is
    // 200 px further from the right edge and 100 px lower on the cheque.
    await page.mouse.move(from.x + 10, from.y + 5);
    await page.mouse.down();
    await page.mouse.move(from.x - 190, from.y + 105, { steps: 5 });
    await page.mouse.move(from.x - 390, from.y + 205, { steps: 5 });
    await page.mouse.up();
    const to = await box.boundingBox();
    assert.ok(
      Math.abs(to.x + to.width - (from.x + from.width - 400)) < 1.5,
      `the box follows the pointer (${from.x} → ${to.x})`,
    );
    await designer.getByRole('spinbutton', { name: 'X' }).waitFor();
    assert.equal(await designer.getByRole('spinbutton', { name: 'X' }).inputValue(), '300');
    assert.equal(await designer.getByRole('spinbutton', { name: 'Y' }).inputValue(), '200');
    await page.screenshot({ path: screenshotPath('cheque-designer.png') });
    await expectUsable(page, '.cheque-template-designer', { contrast: false });
    await designer.getByRole('button', { name: 'ذخیره', exact: true }).click();
    await toastText(page, 'قالب ذخیره شد');

    const [template] = (await app.invoke('get_cheque_print_templates')).filter((t) => t.name === 'قالب پیشفرض');
    const items = JSON.parse(template.items);
    assert.deepEqual([items.receiver.x, items.receiver.y], [300, 200]);
    assert.equal(items.amount_text.x, 100);
    assert.equal(template.is_default, true, 're-saving the default keeps its mark');
    assert.equal((await app.invoke('get_default_cheque_print_template'))?.id, template.id);
  });

  test('the cheque prints to a PDF of the leaf with each field where the template puts it', async () => {
    await go(`/cheques/print/${chequeId}`);
    const preview = page.locator('.cheque-print-preview');
    await preview.locator('[data-field="receiver"]').waitFor();
    assert.match(await page.locator('.cheque-print-page h4').innerText(), /چاپ چک #778899/);
    // 2026-10-07 is 1405/07/15.
    assert.equal(await preview.locator('[data-field="date_digit"]').innerText(), '۱۴۰۵/۰۷/۱۵');
    assert.equal(
      await preview.locator('[data-field="date_text"]').innerText(),
      'پانزدهم مهر سال یک هزار و چهارصد و پنج',
    );
    assert.equal(await preview.locator('[data-field="amount_digit"]').innerText(), '--۱۲,۵۰۰,۰۰۰--');
    assert.equal(await preview.locator('[data-field="amount_text"]').innerText(), 'دوازده میلیون و پانصد هزار');
    assert.equal(await preview.locator('[data-field="national_id"]').count(), 0, 'a hidden field is not drawn');
    await page.screenshot({ path: screenshotPath('cheque-print-page.png') });
    await expectUsable(page, '.cheque-print-page');

    // The browser's own print, as the print button starts it.
    const pdf = join(app.home, 'cheque.pdf');
    await printedTo(pdf);
    const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
    assert.match(info, /Pages:\s+1\n/);
    const [, w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
    assert.ok(
      Math.abs((Number(w) / 72) * 25.4 - 170) < 0.5 && Math.abs((Number(h) / 72) * 25.4 - 85) < 0.5,
      `a 170 × 85 mm page (${w} × ${h} pts)`,
    );
    execFileSync('pdftoppm', ['-png', '-r', '96', '-singlefile', pdf, screenshotPath('cheque-print')]);
    const stem = join(app.home, 'cheque');
    execFileSync('pdftoppm', ['-gray', '-r', '96', '-singlefile', pdf, stem]);
    const picture = readPgm(`${stem}.pgm`);
    assert.ok(Math.abs(picture.width - 170 * PX_PER_MM) < 2, `the picture is the leaf's width (${picture.width})`);
    // The payee where it was dropped (300 px from the right, 200 from the top), none where it was.
    assert.ok(
      inkFromRight(picture, 96, { right: 300, top: 200, width: 60, height: 20 }) > 40,
      'the payee is printed at its new place',
    );
    assert.equal(
      inkFromRight(picture, 96, { right: 100, top: 100, width: 60, height: 18 }),
      0,
      'nothing is printed at its old place',
    );
    assert.ok(inkFromRight(picture, 96, { right: 500, top: 20, width: 60, height: 20 }) > 40, 'the date in digits');
    assert.ok(inkFromRight(picture, 96, { right: 100, top: 50, width: 60, height: 20 }) > 40, 'the amount in words');
    // Only the cheque is printed: nothing of the page's toolbar or settings.
    assert.equal(inkFromRight(picture, 96, { right: 0, top: 270, width: 640, height: 50 }), 0);
  });

  test('a quarter turn prints the leaf across a page of swapped sides and keeps the settings in the profile', async () => {
    const settings = page.locator('.cheque-print-settings');
    await settings.getByText('۹۰°', { exact: true }).click();
    const stored = await page.evaluate(() =>
      JSON.parse(window.localStorage.getItem('orvandimax_cheque_print_profiles')),
    );
    assert.equal(stored.find((p) => p.id === 'default').rotation, 90);
    const pdf = join(app.home, 'turned.pdf');
    await printedTo(pdf);
    const stem = join(app.home, 'turned');
    execFileSync('pdftoppm', ['-gray', '-r', '96', '-singlefile', pdf, stem]);
    const picture = readPgm(`${stem}.pgm`);
    assert.ok(
      Math.abs(picture.width - 85 * PX_PER_MM) < 2 && Math.abs(picture.height - 170 * PX_PER_MM) < 2,
      `${picture.width} × ${picture.height}`,
    );
    let dark = 0;
    for (const v of picture.grey) if (v < 128) dark += 1;
    assert.ok(dark > 500, 'the turned leaf lands on the page');
    await page.screenshot({ path: screenshotPath('cheque-print-turned.png') });
    await settings.getByText('۰°', { exact: true }).click();

    // A second profile for another printer: made active, then deleted back to the default one.
    await settings.getByRole('button', { name: 'پروفایل جدید' }).click();
    const profiles = () =>
      page.evaluate(() => ({
        list: JSON.parse(window.localStorage.getItem('orvandimax_cheque_print_profiles')).map((p) => p.id),
        active: window.localStorage.getItem('orvandimax_cheque_print_active_profile_id'),
      }));
    let state = await profiles();
    assert.equal(state.list.length, 2);
    assert.match(state.active, /^profile_\d+$/);
    assert.equal(await settings.getByLabel('نام پروفایل').inputValue(), 'پروفایل جدید');
    await settings.getByRole('button', { name: 'حذف', exact: true }).click();
    state = await profiles();
    assert.deepEqual(state, { list: ['default'], active: 'default' });
    assert.equal(
      await settings.getByRole('button', { name: 'حذف', exact: true }).count(),
      0,
      'the default profile offers no delete',
    );
  });

  test("the list's print action opens the print page, whose back returns to the cheques page and its tabs", async () => {
    const where = () => page.evaluate(() => window.location.pathname);
    await go('/cheques');
    const hub = page.locator('.cheques-hub');
    await hub.getByRole('tab', { name: 'چک‌های پرداختی' }).click();
    await hub
      .locator('.ant-table-tbody tr.ant-table-row', { hasText: '778899' })
      .getByRole('button', { name: 'چاپ' })
      .click();
    await poll(where, (p) => p === `/cheques/print/${chequeId}`);
    await page.locator('.cheque-print-preview [data-field="receiver"]').waitFor();
    await page.locator('.cheque-print-page').getByRole('button', { name: 'بازگشت' }).click();
    await poll(where, (p) => p === '/cheques');
    await hub.locator('.cheque-list-tab').waitFor();
    // Each tab is built when chosen and the one left is dropped.
    for (const [name, scope] of [
      ['دسته چک', '.cheque-books-tab'],
      ['طراحی قالب چاپ', '.cheque-template-designer'],
      ['گزارش و ورود داده', '.cheque-reports-tab'],
    ]) {
      await hub.getByRole('tab', { name }).click();
      await hub.locator(scope).waitFor();
      assert.equal(await hub.locator('.cheque-list-tab').count(), 0, `${name}: the list is dropped`);
    }
    await page.screenshot({ path: screenshotPath('cheques-hub-reports-tab.png') });
  });

  test('a cheque that does not exist sends the print page back with its message', async () => {
    await go('/cheques/print/99999');
    await toastText(page, 'چک یافت نشد');
    await poll(
      () => page.evaluate(() => window.location.pathname),
      (p) => p === '/cheques',
    );
    assert.equal(await page.evaluate(() => window.location.pathname), '/cheques');
  });

  test('a new cheque book shows its leaves, and a book with a written leaf is not deleted', async () => {
    await go('/cheques/books');
    const tab = page.locator('.cheque-books-tab');
    await tab.getByRole('button', { name: 'تعریف دسته چک' }).click();
    const dialog = page.locator('.cheque-book-dialog');
    await dialog.getByRole('button', { name: 'ایجاد' }).click();
    await dialog.getByText('بانک الزامی است', { exact: true }).waitFor();
    await dialog.getByText('الزامی', { exact: true }).waitFor();
    await dialog.getByLabel('بانک', { exact: true }).fill('ملت');
    await page.locator('.ant-select-item-option', { hasText: /^بانک ملت$/ }).click();
    await dialog.getByLabel('شماره شروع چک').fill('1001');
    await dialog.getByLabel('شناسه صیادی شروع (۱۶ رقم)').fill('123');
    await dialog.getByRole('button', { name: 'ایجاد' }).click();
    await dialog.getByText('شناسه صیادی باید دقیقاً 16 رقم باشد').waitFor();
    await dialog.getByLabel('شناسه صیادی شروع (۱۶ رقم)').fill('۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶');
    await page.screenshot({ path: screenshotPath('cheque-book-dialog.png') });
    await dialog.getByRole('button', { name: 'ایجاد' }).click();
    await toastText(page, 'دسته چک با ۲۵ برگ ایجاد شد');
    const row = tab.locator('.ant-table-tbody tr.ant-table-row', { hasText: 'بانک ملت' });
    await row.getByText(`${fa(25)} باقی`).waitFor();
    await row.getByText(`${fa(0)} مصرف`).waitFor();
    await row.locator('.ant-table-row-expand-icon').click();
    const leaves = tab.locator('.cheque-book-leaves .ant-table-tbody tr.ant-table-row');
    await leaves.first().waitFor();
    assert.equal(await leaves.count(), 25);
    assert.match(await leaves.first().innerText(), /۱۰۰۱\s+۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶/);
    assert.match(await leaves.last().innerText(), /۱۰۲۵\s+۱۲۳۴۵۶۷۸۹۰۱۲۳۴۸۰/);
    await page.screenshot({ path: screenshotPath('cheque-books.png') });
    await expectUsable(page, '.cheque-books-tab');

    // One leaf written as a cheque: the book reads 24 left, 1 used, and stays.
    const [leaf] = await app.invoke('get_unused_cheques', { bankName: 'بانک ملت' });
    await app.invoke('add_cheque_issued', {
      cheque: {
        cheque_number: leaf.cheque_number,
        bank_name: 'بانک ملت',
        amount: 900000,
        issue_date: '2026-09-01',
        due_date: '2026-09-30',
        payee_name: 'حسن',
        unused_cheque_id: leaf.id,
      },
    });
    await go('/cheques/reports');
    await page.locator('.cheque-reports-tab').waitFor();
    await go('/cheques/books');
    await row.getByText(`${fa(24)} باقی`).waitFor();
    await row.getByRole('button', { name: 'حذف' }).click();
    await page
      .locator('.ant-popconfirm')
      .getByRole('button', { name: /OK|تایید|بله/ })
      .click();
    await toastText(page, 'این دسته چک دارای چکهای صادر شده است و قابل حذف نیست.');
    assert.equal((await app.invoke('get_cheque_books')).length, 1);
  });

  test('the report shows the figures and charts, filters by bank, and its workbook reads back', async () => {
    await go('/cheques/reports');
    const tab = page.locator('.cheque-reports-tab');
    await tab
      .locator('.cheque-figure-received')
      .getByText(`${fa(4000000)} تومان`)
      .waitFor();
    await tab
      .locator('.cheque-figure-issued')
      .getByText(`${fa(13400000)} تومان`)
      .waitFor();
    await tab.locator('.cheque-status-pie path').first().waitFor();
    assert.equal(await tab.locator('.cheque-status-pie path').count(), 2);
    assert.equal(await tab.locator('.cheque-monthly-columns rect[data-month]').count(), 3);
    assert.equal(await tab.locator('.cheque-status-details .ant-table-tbody tr.ant-table-row').count(), 2);
    await page.screenshot({ path: screenshotPath('cheque-reports.png'), fullPage: true });
    await expectUsable(page, '.cheque-reports-tab');

    const download = page.waitForEvent('download');
    await tab.getByRole('button', { name: 'خروجی اکسل' }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^cheques-report-\d{4}-\d{2}-\d{2}\.xlsx$/);
    const path = join(app.home, 'cheques.xlsx');
    await file.saveAs(path);
    await toastText(page, 'فایل اکسل ذخیره شد');
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.readFile(path);
    const ws = wb.getWorksheet('چک‌ها');
    assert.equal(ws.getCell('A1').value, 'گزارش چک‌ها — 3 فقره، جمع 17,400,000');
    const rows = [3, 4, 5].map((r) => [
      ws.getRow(r).getCell(1).value,
      ws.getRow(r).getCell(2).value,
      ws.getRow(r).getCell(5).value,
      ws.getRow(r).getCell(9).value,
    ]);
    assert.deepEqual(rows, [
      ['دریافتی', '5001', 4000000, 'در جریان'],
      ['پرداختی', '1001', 900000, 'صادر شده'],
      ['پرداختی', '778899', 12500000, 'صادر شده'],
    ]);
    assert.equal(ws.getRow(6).getCell(4).value, 'جمع');
    assert.equal(ws.getRow(6).getCell(5).value, 17400000);

    // One bank: the figures and the detail table follow at once.
    await tab.getByRole('combobox', { name: 'بانک' }).click();
    await page.locator('.ant-select-item-option', { hasText: /^بانک سپه$/ }).click();
    await tab
      .locator('.cheque-figure-issued')
      .getByText(`${fa(0)} تومان`)
      .waitFor();
    await tab
      .locator('.cheque-figure-received')
      .getByText(`${fa(4000000)} تومان`)
      .waitFor();
    // the table follows the figures in a render of its own: wait for its one row
    const detailRows = tab.locator('.cheque-status-details .ant-table-tbody tr.ant-table-row');
    assert.equal(
      await poll(
        () => detailRows.count(),
        (n) => n === 1,
        { timeout: 10_000 },
      ),
      1,
    );

    // A cancelled file dialog changes nothing and says nothing.
    const before = await page.locator('.ant-message-notice').count();
    await tab.getByRole('button', { name: 'ورود از dravelin (cheques.db)' }).click();
    await tab
      .getByRole('button', { name: 'ورود از dravelin (cheques.db)' })
      .and(page.locator(':not(.ant-btn-loading)'))
      .waitFor();
    await page.waitForTimeout(300);
    assert.ok((await page.locator('.ant-message-notice').count()) <= before);

    // The charts and figures in the dark theme.
    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    await page.locator('.cheque-status-pie path').first().waitFor();
    await expectUsable(page, '.cheque-reports-tab');
    await page.screenshot({ path: screenshotPath('cheque-reports-dark.png') });
    await page.getByRole('button', { name: 'حالت روشن' }).click();
    assert.deepEqual(await problems(), []);
  });
});
