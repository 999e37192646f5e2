// The document screens with 100,000 documents, measured against the program's
// own work in the same run:
//
//   1. the document list's first paint against get_documents itself as the
//      page sees it (request, native work, transfer and JSON parse), both as
//      the render after the answer and from navigation (a reload with the
//      session kept) to the first painted row, with the times from navigation
//      at which the page's main script arrived and get_documents was asked
//      for and answered;
//   2. typing into the list's search box: each key's time to the paint after
//      it, against the same keys typed into a bare text box on the same page
//      plus one frame; and the key that narrows the list to the paint of the
//      narrower table;
//   3. a page of 100 rows: choosing 100 rows per page, and the next page at
//      100 rows, from the click to the paint of the new rows, against 300 ms,
//      and the first against the same rows drawn as bare HTML on the page;
//   4. typing into the document form holding a 50-row document: the time from
//      each key to the frame painted after it, against one frame (16.7 ms).
//
//   node bench/page_documents.mjs [documents] [--form]     (from the repository
//   root; needs build/orvandimax, or the program ORV_BINARY names, and
//   web/node_modules: bash scripts/build.sh; bench/run.sh runs it). With
//   --form only the typing into the document form (4) is measured.
//
// The list figure is (command alone + render of its answer) / command alone:
// the render is the time from the answer being parsed to the paint after the
// first table row appears, and the command alone is measured afterwards by
// the page through its own bridge with nothing else running.
import { screenshotPath } from '../web/tests/browser/harness.mjs';
import { commandsAlone, firstPaint, instanceWith, launchBrowser, median, openPage, signIn, watchFirstPaint } from './support/page.mjs';

const args = process.argv.slice(2);
const formOnly = args.includes('--form');
const count = Number(args.find((a) => !a.startsWith('--')) ?? 100_000);
const rounds = formOnly ? 0 : 3;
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

// Every page opens at the default 20 rows: the 100-row page is chosen while measured.
await browser.context.addInitScript(() => localStorage.removeItem('orvandi.document-list.pageSize'));

// From the paint after the text arrives at a box to the paint after it, for each key.
async function keysInto(page, box, text) {
  await page.evaluate(() => {
    window.__keys = [];
    window.__keyWatch?.abort();
    window.__keyWatch = new AbortController();
    document.addEventListener(
      'beforeinput',
      () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0)));
      },
      { capture: true, signal: window.__keyWatch.signal },
    );
  });
  await box.click();
  const typed = [...text];
  for (let k = 0; k < typed.length; k++) {
    await page.keyboard.type(typed[k]);
    await page.waitForFunction((n) => window.__keys.length >= n, k + 1, { timeout: 60_000 });
  }
  const keys = await page.evaluate(() => window.__keys);
  await page.evaluate(() => window.__keyWatch.abort());
  return keys;
}

// Arms a watch of the next `event` inside `.document-list` or a dropdown: from it to the
// paint after `done()` (evaluated in the page, over the list) turns true.
async function armChange(page, event, done) {
  await page.evaluate(
    ({ event, done }) => {
      const check = new Function('list', `return (${done})(list);`);
      window.__change = null;
      document.addEventListener(
        event,
        () => {
          const t0 = performance.now();
          const list = document.querySelector('.document-list');
          const seen = () => requestAnimationFrame(() => setTimeout(() => (window.__change = performance.now() - t0)));
          if (check(list)) return seen();
          new MutationObserver((_, observer) => {
            if (!check(list)) return;
            observer.disconnect();
            seen();
          }).observe(list, { subtree: true, childList: true, characterData: true, attributes: true });
        },
        { capture: true, once: true },
      );
    },
    { event, done: done.toString() },
  );
}
const changed = (page) => page.waitForFunction(() => window.__change !== null, null, { timeout: 120_000 }).then(() => page.evaluate(() => window.__change));

const figures = [];
const fromNavigation = [];
const bareKeys = [];
const listKeys = [];
const narrowed = [];
const pageOf100 = [];
const bareOf100 = [];
const nextPageOf100 = [];
for (let r = 0; r < rounds; r++) {
  const { page: listPage, render } = await firstPaint(browser, app, password, '/documents', '.document-list');
  const alone = await commandsAlone(listPage, app, [['get_documents']]);
  figures.push({ alone, render });

  // the page makes its search texts in the background after the first paint
  await listPage.waitForTimeout(3000);
  // A bare text box on the same page, outside the screen's own tree.
  await listPage.evaluate(() => {
    const bare = document.createElement('input');
    bare.id = 'bench-bare-box';
    bare.style.cssText = 'position:fixed;top:0;left:0;width:120px;z-index:10000';
    document.body.append(bare);
  });
  const query = 'شرح سند 12';
  const totalsAll = await listPage.locator('.document-list-totals').innerText();
  bareKeys.push(...(await keysInto(listPage, listPage.locator('#bench-bare-box'), query)));
  const search = listPage.locator('.document-list input[placeholder="جستجو"]');
  listKeys.push(...(await keysInto(listPage, search, query.slice(0, -1))));
  // The last key narrows the list: from it to the paint of the table with the new totals.
  // The list may still be following the keys before it: it must have settled first.
  const totalsOf = () => listPage.locator('.document-list-totals').innerText();
  let totalsBefore = await totalsOf();
  for (let settledFor = 0; settledFor < 3; ) {
    await listPage.waitForTimeout(300);
    const now = await totalsOf();
    settledFor = now === totalsBefore ? settledFor + 1 : 0;
    totalsBefore = now;
  }
  await armChange(listPage, 'beforeinput', new Function('list', `return list.querySelector('.document-list-totals')?.innerText !== ${JSON.stringify(totalsBefore)};`));
  listKeys.push(...(await keysInto(listPage, search, query.slice(-1))));
  narrowed.push(await changed(listPage));
  if (r === 0) await listPage.screenshot({ path: screenshotPath(`bench-document-list-search-${count}.png`) });

  // Back to every document, then 100 rows a page, then the next page of 100.
  await search.fill('');
  await listPage.waitForFunction((all) => document.querySelector('.document-list-totals')?.innerText === all, totalsAll, { timeout: 60_000 });
  await listPage.waitForTimeout(500);
  await listPage.locator('.document-list .ant-pagination-options .ant-select').click();
  const option100 = listPage.locator('.ant-select-dropdown:visible .ant-select-item-option').last();
  await option100.waitFor();
  await armChange(listPage, 'pointerdown', (list) => list.querySelectorAll('.ant-table-tbody tr.ant-table-row').length === 100);
  await option100.click();
  pageOf100.push(await changed(listPage));
  await listPage.waitForTimeout(500);
  // The same 100 rows as bare HTML in the same page, from their insertion to
  // the paint after it: what drawing those rows costs the browser alone.
  bareOf100.push(
    await listPage.evaluate(
      () =>
        new Promise((resolve) => {
          const rows = document.querySelector('.document-list .ant-table-tbody').innerHTML;
          const host = document.createElement('div');
          host.style.cssText = 'position:absolute;top:0;left:0;width:1400px;z-index:-1';
          const t0 = performance.now();
          host.innerHTML = `<table><tbody>${rows}</tbody></table>`;
          document.body.append(host);
          requestAnimationFrame(() =>
            setTimeout(() => {
              resolve(performance.now() - t0);
              host.remove();
            }),
          );
        }),
    ),
  );
  const firstKey = await listPage.locator('.document-list .ant-table-tbody tr.ant-table-row').first().getAttribute('data-row-key');
  await armChange(listPage, 'pointerdown', new Function('list', `const rows = list.querySelectorAll('.ant-table-tbody tr.ant-table-row'); return rows.length === 100 && rows[0].getAttribute('data-row-key') !== ${JSON.stringify(firstKey)};`));
  await listPage.locator('.document-list .ant-pagination-next').click();
  nextPageOf100.push(await changed(listPage));
  if (r === 0) await listPage.screenshot({ path: screenshotPath(`bench-document-list-100-rows-${count}.png`), fullPage: true });

  // From navigation: the same screen reloaded with the session kept, to its first painted row.
  await listPage.reload();
  await listPage.waitForFunction(() => window.__firstRow !== null, null, { timeout: 120_000 });
  // Where the wait from navigation went: the page's main script arriving,
  // get_documents asked for and answered, and the first row painted.
  const { painted, script, asked, answered } = await listPage.evaluate(() => {
    const main = performance
      .getEntriesByType('resource')
      .find((e) => /\/assets\/index-[^/]*\.js$/.test(new URL(e.name).pathname));
    const answer = window.__answers.find((a) => a.cmd === 'get_documents');
    return { painted: window.__firstRow.painted, script: main?.responseEnd ?? NaN, asked: answer?.t0 ?? NaN, answered: answer?.t1 ?? NaN };
  });
  const aloneAfter = await commandsAlone(listPage, app, [['get_documents']]);
  fromNavigation.push({ painted, alone: aloneAfter, script, asked, answered });
  await listPage.close();
}
if (!formOnly) {
  const alone = median(figures.map((f) => f.alone));
  const render = median(figures.map((f) => f.render));
  const listRatio = (alone + render) / alone;
  console.log(`document list first paint, ${count} documents, against get_documents alone ` +
    `(${alone.toFixed(0)} ms, render of its answer ${render.toFixed(0)} ms): ratio ${listRatio.toFixed(2)}`);
  const navPainted = median(fromNavigation.map((f) => f.painted));
  const navAlone = median(fromNavigation.map((f) => f.alone));
  console.log(`document list first painted row from navigation, ${count} documents, ${navPainted.toFixed(0)} ms, ` +
    `against get_documents alone ${navAlone.toFixed(0)} ms (limit 1.5): ratio ${(navPainted / navAlone).toFixed(2)}`);
  const navAt = (key) => median(fromNavigation.map((f) => f[key])).toFixed(0);
  console.log(`  from navigation (medians): the page's main script arrived at ${navAt('script')} ms, get_documents asked for ` +
    `at ${navAt('asked')} ms and parsed at ${navAt('answered')} ms, the first row painted at ${navPainted.toFixed(0)} ms`);
  const bare = median(bareKeys);
  const typedMid = median(listKeys);
  console.log(`document list search typing over ${count} documents, ${listKeys.length} keys, median ${typedMid.toFixed(1)} ms, ` +
    `slowest ${Math.max(...listKeys).toFixed(1)} ms from key to paint, against a bare text box (median ${bare.toFixed(1)} ms) ` +
    `plus one frame: ratio ${(typedMid / (bare + FRAME_MS)).toFixed(2)}`);
  const narrowMid = median(narrowed);
  console.log(`document list search, the key that narrows ${count} documents to the paint of the narrower table, ` +
    `${narrowMid.toFixed(0)} ms against 300 ms: ratio ${(narrowMid / 300).toFixed(2)}`);
  const page100 = median(pageOf100);
  console.log(`document list, 100 rows per page chosen over ${count} documents, click to paint ${page100.toFixed(0)} ms ` +
    `against 300 ms: ratio ${(page100 / 300).toFixed(2)}`);
  const bare100 = median(bareOf100);
  console.log(`document list, 100 rows per page chosen over ${count} documents, click to paint ${page100.toFixed(0)} ms ` +
    `against the same 100 rows drawn as bare HTML (${bare100.toFixed(0)} ms): ratio ${(page100 / bare100).toFixed(2)}`);
  const next100 = median(nextPageOf100);
  console.log(`document list, the next page of 100 rows over ${count} documents, click to paint ${next100.toFixed(0)} ms ` +
    `against 300 ms: ratio ${(next100 / 300).toFixed(2)}`);
}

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
    `per key against one frame of ${FRAME_MS.toFixed(1)} ms: ratio ${(mid / FRAME_MS).toFixed(2)}`);
}
