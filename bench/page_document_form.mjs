// Typing into a new sale form of 50 rows: the time from each key to the frame
// painted after it, against one frame (16.7 ms). The rows are added and their
// products chosen through the form itself, as a user does; then row 25 is
// typed into:
//
//   - its description cell (the product picker's search box), which filters
//     the picker's list;
//   - its quantity, which reprices the row and the totals;
//   - the form's own description box under the rows;
//   - and, as the floor of the same run, a bare text box outside the page's
//     script: what a key costs the browser alone (input, frame, paint) on
//     this machine at this moment, since a loaded machine delays every frame.
//
//   node bench/page_document_form.mjs [rows]     (from the repository root;
//   needs build/orvandimax and web/node_modules: bash scripts/build.sh)
//
// Each key is timed from its beforeinput event to a task queued from the
// first animation frame after it, that is after that frame's paint.
import { instanceWith, launchBrowser, median, openPage, signIn } from './support/page.mjs';

const formRows = Number(process.argv[2] ?? 50);
const typedRow = Math.min(25, formRows) - 1;
const FRAME_MS = 1000 / 60;

const { app, password } = await instanceWith(
  `BEGIN;
   INSERT INTO contacts (name, phone_fax) VALUES ('مشتری آزمایشی', '09120000001');
   WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${formRows})
   INSERT INTO products (code, name, unit, sale_price, purchase_price, initial_stock, current_stock)
   SELECT 'P' || i, 'کالای آزمایشی ' || i, 'عدد', 1000 + i * 10, 800 + i * 10, 1000, 1000 FROM n;
   COMMIT;`,
);
const browser = await launchBrowser();
const hash = new URL(app.url).hash;
const { page } = await openPage(browser.context, `${app.origin}/documents/new${hash}`);
await page.locator('#password, .document-form').first().waitFor({ timeout: 30_000 });
if (await page.locator('#password').isVisible()) await signIn(page, 'admin', password);
await page.locator('.document-form').waitFor({ timeout: 30_000 });
await page.waitForFunction(() => document.querySelector('.document-form input[id$="invoice_number"]')?.value, null, { timeout: 20_000 });

// A new row takes the focus on its picker with the list open: the code and a
// blank name one product only, and Enter puts it on the row.
const rows = page.locator('.document-rows .ant-table-tbody tr.ant-table-row');
const addButton = page.getByRole('button', { name: 'افزودن ردیف' });
for (let i = 1; i <= formRows; i++) {
  await addButton.click();
  await page.waitForFunction((n) => document.querySelectorAll('.document-rows .ant-table-tbody tr.ant-table-row').length === n, i);
  await page.keyboard.type(`P${i} `);
  await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: `کالای آزمایشی ${i} ` }).first().waitFor();
  await page.keyboard.press('Enter');
  await rows.nth(i - 1).locator('.invoice-form-product-select').getByText(`کالای آزمایشی ${i}`, { exact: true }).waitFor();
}
await page.keyboard.press('Escape');
const total = formRows * 1000 + (10 * formRows * (formRows + 1)) / 2;
await page.locator('.document-payable', { hasText: total.toLocaleString('fa-IR') }).waitFor({ timeout: 20_000 });

await page.evaluate(() => {
  window.__keys = [];
  document.addEventListener('beforeinput', () => {
    const t0 = performance.now();
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0)));
  }, true);
});

// Types `keys` one at a time, waiting for each key's paint before the next.
async function timeKeys(keys) {
  await page.evaluate(() => (window.__keys = []));
  for (let k = 0; k < keys.length; k++) {
    const key = keys[k];
    if (key.length === 1) await page.keyboard.type(key);
    else await page.keyboard.press(key);
    await page.waitForFunction((n) => window.__keys.length >= n, k + 1, { timeout: 30_000 });
  }
  return page.evaluate(() => window.__keys);
}

const typed = {};
const row = rows.nth(typedRow);
{
  await row.locator('.invoice-form-product-select').click();
  const word = [...'آزمایشی 2'];
  typed[`row ${typedRow + 1} description`] = await timeKeys([...word, ...word.map(() => 'Backspace'), ...word, ...word.map(() => 'Backspace')]);
  await page.keyboard.press('Escape');
}
{
  const quantity = row.getByLabel('مقدار');
  await quantity.click();
  await page.keyboard.press('End');
  const digits = [...'2345'];
  const keys = [];
  for (let r = 0; r < 3; r++) keys.push(...digits, ...digits.map(() => 'Backspace'));
  typed[`row ${typedRow + 1} quantity`] = await timeKeys(keys);
  await quantity.blur();
}
{
  await page.locator('.document-form textarea').last().click();
  typed['form description'] = await timeKeys([...'توضیح فاکتور آزمایشی ۱۲']);
}
{
  await page.evaluate(() => {
    const box = document.createElement('input');
    box.id = 'bench-floor';
    box.style.cssText = 'position:fixed;top:0;left:0;z-index:10000;width:200px';
    document.body.append(box);
  });
  await page.locator('#bench-floor').click();
  typed['bare text box (floor)'] = await timeKeys([...'123456789012345678901234']);
}
await browser.close();
await app.stop();

const floor = median(typed['bare text box (floor)']);
for (const [name, times] of Object.entries(typed)) {
  const worst = Math.max(...times);
  const mid = median(times);
  console.log(`typing into the ${name} of a ${formRows}-row new sale form: ${times.length} keys, median ${mid.toFixed(1)} ms, ` +
    `worst ${worst.toFixed(1)} ms per key; median ${(mid / FRAME_MS).toFixed(2)}x one frame (limit 1x) ${mid <= FRAME_MS ? 'ok' : 'OVER'}, ` +
    `${(mid / floor).toFixed(2)}x the bare text box`);
}
