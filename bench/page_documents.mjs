// The document screens with 100,000 documents, measured against the program's
// own work in the same run:
//
//   1. the document list's first paint against get_documents itself as the
//      page sees it (request, native work, transfer and JSON parse);
//   2. typing into the document form holding a 50-row document: the time from
//      each key to the frame painted after it, against one frame (16.7 ms).
//
//   node bench/page_documents.mjs [documents]     (from the repository root;
//   needs build/orvandimax and web/node_modules: bash scripts/build.sh)
//
// The list figure is (command alone + render of its answer) / command alone:
// the render is the time from the answer being parsed to the paint after the
// first table row appears, and the command alone is measured afterwards by
// the page through its own bridge with nothing else running.
import { commandsAlone, firstPaint, instanceWith, launchBrowser, median, openPage, signIn, watchFirstPaint } from './support/page.mjs';

const count = Number(process.argv[2] ?? 100_000);
const rounds = 3;
const formRows = 50;
const FRAME_MS = 1000 / 60;

const { app, password } = await instanceWith(
  `BEGIN;
   WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
   INSERT INTO contacts (name, phone_fax) SELECT 'مشتری آزمایشی ' || i, '0912' || printf('%07d', i) FROM n;
   WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${formRows})
   INSERT INTO products (code, name, unit, sale_price, purchase_price, initial_stock, current_stock)
   SELECT 'P' || i, 'کالای آزمایشی ' || i, 'عدد', 1000 + i * 10, 800 + i * 10, 1000, 1000 FROM n;
   WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
   INSERT INTO documents (type, document_type, invoice_kind, contact_id, date, invoice_number, subtotal, payable_amount,
                          paid_amount, remaining_amount, payment_status, payment_type, description)
   SELECT CASE WHEN i % 7 = 0 THEN 'purchase' ELSE 'sale' END, CASE WHEN i % 7 = 0 THEN 'purchase' ELSE 'sale' END,
          CASE WHEN i % 11 = 0 THEN 'proforma' ELSE 'invoice' END, 1 + i % 500,
          date('2024-01-01', '+' || (i % 900) || ' days'), 'S-' || i, 10000 + i % 997 * 100, 10000 + i % 997 * 100,
          CASE WHEN i % 3 = 0 THEN 0 ELSE 10000 + i % 997 * 100 END, CASE WHEN i % 3 = 0 THEN 10000 + i % 997 * 100 ELSE 0 END,
          CASE WHEN i % 3 = 0 THEN 'unpaid' ELSE 'paid' END, CASE WHEN i % 3 = 0 THEN 'credit' ELSE 'cash' END,
          CASE WHEN i % 5 = 0 THEN 'شرح سند ' || i END FROM n;
   INSERT INTO documents (type, document_type, invoice_kind, contact_id, date, invoice_number, subtotal, payable_amount,
                          paid_amount, remaining_amount, payment_status)
   VALUES ('sale', 'sale', 'invoice', 1, '2025-01-01', 'FORM-50', 0, 0, 0, 0, 'paid');
   WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${formRows})
   INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total)
   SELECT (SELECT MAX(id) FROM documents), i, 1, 1000 + i * 10, 1000 + i * 10 FROM n;
   UPDATE documents SET subtotal = (SELECT SUM(line_total) FROM document_items WHERE document_id = documents.id),
          payable_amount = (SELECT SUM(line_total) FROM document_items WHERE document_id = documents.id),
          paid_amount = (SELECT SUM(line_total) FROM document_items WHERE document_id = documents.id)
    WHERE id = (SELECT MAX(id) FROM documents);
   COMMIT;`,
);
const browser = await launchBrowser();
const listRow = '.document-list .ant-table-tbody tr.ant-table-row';
await watchFirstPaint(browser.context, ['get_documents'], listRow);
const hash = new URL(app.url).hash;

async function signedIn(page, ready) {
  await page.locator(`#password, ${ready}`).first().waitFor({ timeout: 30_000 });
  if (await page.locator('#password').isVisible()) await signIn(page, 'admin', password);
}

const figures = [];
for (let r = 0; r < rounds; r++) {
  const { page: listPage, render } = await firstPaint(browser, app, password, '/documents', '.document-list');
  const alone = await commandsAlone(listPage, app, [['get_documents']]);
  figures.push({ alone, render });
  await listPage.close();
}
const alone = median(figures.map((f) => f.alone));
const render = median(figures.map((f) => f.render));
const listRatio = (alone + render) / alone;
console.log(`document list, ${count} documents: get_documents ${alone.toFixed(0)} ms, render of its answer ${render.toFixed(0)} ms; ` +
  `first paint ${listRatio.toFixed(2)}x the command (limit 1.5x) ${listRatio <= 1.5 ? 'ok' : 'OVER'}`);

// Typing: every key's time from keydown to the frame painted after its input event.
const formId = count + 1;
const { page } = await openPage(browser.context, `${app.origin}/documents/edit/${formId}${hash}`);
await signedIn(page, '.document-form');
const rows = page.locator('.document-rows .ant-table-tbody tr.ant-table-row');
await page.waitForFunction((n) => document.querySelectorAll('.document-rows .ant-table-tbody tr.ant-table-row').length === n, formRows, { timeout: 60_000 });
await page.evaluate(() => {
  window.__keys = [];
  let t0 = null;
  document.addEventListener('keydown', () => (t0 = performance.now()), true);
  document.addEventListener('input', () => {
    const start = t0 ?? performance.now();
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - start)));
  }, true);
});
const typed = {};
for (const [name, target] of [
  ['description', page.locator('.document-form textarea').first()],
  ['row quantity', rows.nth(25).getByLabel('مقدار')],
]) {
  await target.click();
  await page.evaluate(() => (window.__keys = []));
  for (const key of '123456789012345678901234') await page.keyboard.press(key, { delay: 40 });
  await page.waitForTimeout(200);
  typed[name] = await page.evaluate(() => window.__keys);
}
await browser.close();
await app.stop();
for (const [name, times] of Object.entries(typed)) {
  const worst = Math.max(...times);
  const mid = median(times);
  console.log(`typing into the ${name} of a ${formRows}-row form: ${times.length} keys, median ${mid.toFixed(1)} ms, worst ${worst.toFixed(1)} ms ` +
    `per key; median ${(mid / FRAME_MS).toFixed(2)}x one frame (limit 1x) ${mid <= FRAME_MS ? 'ok' : 'OVER'}`);
}
