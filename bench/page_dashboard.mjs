// The dashboard with 100,000 documents, 10,000 contacts, 2,000 products, 5,000
// cheques and 20,000 installments: its first paint (the latest sales drawn)
// against the commands it waits for alone, the longest main-thread task
// before that paint and while it is open, the time to derive every figure
// again after one store change and the period's figures after a change of
// the period, in node on the same logic the page runs.
//
//   node bench/page_dashboard.mjs [n]   (from the repository root; needs
//   build/orvandimax and web/node_modules: bash scripts/build.sh)
import { join } from 'node:path';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { pathToFileURL } from 'node:url';
import { commandsAlone, firstPaint, instanceWith, launchBrowser, median, watchFirstPaint, firstPaintLine } from './support/page.mjs';

const n = Number(process.argv[2] ?? 100_000);
const rounds = 3;
const web = join(import.meta.dirname, '..', 'web');

const { app, password } = await instanceWith(
  `BEGIN;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 10000)
   INSERT INTO contacts (name, type) SELECT 'طرف ' || i, CASE WHEN i % 4 = 0 THEN 'supplier' ELSE 'customer' END FROM s;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 2000)
   INSERT INTO products (code, name, unit, sale_price, purchase_price, current_stock, reorder_point)
   SELECT 'P' || i, 'کالا ' || i, 'عدد', 1000 + i, 800 + i, i % 50, 10 FROM s;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${n})
   INSERT INTO documents (type, document_type, invoice_kind, status, contact_id, date, invoice_number,
                          subtotal, payable_amount, paid_amount, remaining_amount, payment_status, payment_type, due_date)
   SELECT CASE WHEN i % 7 = 0 THEN 'purchase' ELSE 'sale' END, CASE WHEN i % 7 = 0 THEN 'purchase' ELSE 'sale' END,
          CASE WHEN i % 11 = 0 THEN 'proforma' ELSE 'invoice' END, CASE WHEN i % 13 = 0 THEN 'draft' ELSE 'confirmed' END,
          1 + i % 10000, date('now', '-' || (i % 1100) || ' days'), 'S-' || i,
          10000 + i % 997 * 100, 10000 + i % 997 * 100,
          CASE WHEN i % 3 = 0 THEN 0 ELSE 10000 + i % 997 * 100 END, CASE WHEN i % 3 = 0 THEN 10000 + i % 997 * 100 ELSE 0 END,
          CASE WHEN i % 3 = 0 THEN 'unpaid' ELSE 'paid' END, CASE WHEN i % 3 = 0 THEN 'credit' ELSE 'cash' END,
          CASE WHEN i % 3 = 0 THEN date('now', (30 - i % 1100) || ' days') END FROM s;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 5000)
   INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status)
   SELECT 'C' || i, 'بانک ملت', 100000 + i, date('now', '-30 days'), date('now', (i % 400 - 60) || ' days'),
          'طرف ' || i, 'pending' FROM s;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 5000)
   INSERT INTO installment_sales (document_id, total_amount, installment_amount, total_with_profit, number_of_installments,
                                  start_date, remaining_amount, remaining_installments)
   SELECT i * 3, 400000, 100000, 400000, 4, date('now', '-' || (i % 200) || ' days'), 400000, 4 FROM s;
   WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 19999)
   INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, remaining_amount, status)
   SELECT 1 + i / 4, (1 + i / 4) * 3, 1 + i % 4, date('now', (120 - i % 300) || ' days'), 100000, 100000, 'unpaid'
     FROM s;
   COMMIT;`,
);

const commands = [
  'get_documents',
  'get_contacts',
  'get_products',
  'list_overdue_installments',
  'get_financial_accounts',
  'get_expenses',
  'get_incomes',
];

const paints = [];
const longest = [];
const longestBefore = [];
for (let r = 0; r < rounds; r++) {
  // A browser of its own each round: a page opened beside a signed-in one loads no lists.
  const browser = await launchBrowser();
  await watchFirstPaint(browser.context, commands, '.panel-latest .list-row');
  await browser.context.addInitScript(() => {
    window.__tasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__tasks.push([e.startTime, e.duration]);
    }).observe({ type: 'longtask', buffered: true });
  });
  const { page, render } = await firstPaint(browser, app, password, '/dashboard', '.app-header');
  longestBefore.push(
    await page.evaluate(() =>
      Math.max(0, ...window.__tasks.filter(([start]) => start < window.__firstRow.seen).map(([, d]) => d)),
    ),
  );
  // the time after the figures are drawn: the other panels settle, the period changes once
  await page.evaluate(() => {
    window.__longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
    }).observe({ type: 'longtask' });
  });
  await page.waitForTimeout(1500);
  await page.locator('.pro-range-control').getByText('همه', { exact: true }).click();
  await page.waitForTimeout(1500);
  longest.push(await page.evaluate(() => window.__longest));
  const alone = await commandsAlone(
    page,
    app,
    commands.map((c) => [c]),
  );
  paints.push({ alone, render });
  await browser.close();
}

// The same derivations as the page's, bundled from its source, on the rows the page was sent.
const { build } = await import(pathToFileURL(join(web, 'node_modules/rolldown/dist/index.mjs')).href);
const file = join(mkdtempSync(join(tmpdir(), 'orv-bench-')), 'dashboardLogic.mjs');
await build({
  input: join(web, 'src/pages/dashboard/dashboardLogic.ts'),
  cwd: web,
  output: { file, format: 'esm' },
  write: true,
});
const logic = await import(pathToFileURL(file).href);
const documents = await app.invoke('get_documents');
const contacts = await app.invoke('get_contacts');
const products = await app.invoke('get_products');
const cheques = await app.invoke('get_cheques_received');
const overdue = await app.invoke('list_overdue_installments');
const receivables = await app.invoke('get_receivables');
const payables = await app.invoke('get_payables');
await app.stop();
const derives = [];
const periods = [];
for (let i = 0; i < 5; i++) {
  const t0 = performance.now();
  const docs = logic.deriveDocumentFigures(documents);
  const cash = logic.deriveCashflowFigures([], []);
  logic.derivePeriodFigures(docs.sales, cash, '3m');
  logic.contactStats(contacts);
  logic.deriveProductFigures(products);
  logic.deriveChequeFigures(cheques, []);
  logic.deriveInstallmentFigures(overdue);
  // the receivables are read again with every change of the documents
  logic.breakdown(receivables);
  logic.breakdown(payables);
  const t1 = performance.now();
  logic.derivePeriodFigures(docs.sales, cash, 'all');
  derives.push(t1 - t0);
  periods.push(performance.now() - t1);
}

console.log(
  firstPaintLine(
  `dashboard first paint, ${n} documents, against its start-up commands alone `,
    paints,
  ),
);
const derive = median(derives);
console.log(
  `dashboard figures derived again after one store change, ${documents.length} documents, ` +
    `${derive.toFixed(0)} ms against 50 ms: ratio ${(derive / 50).toFixed(2)}`,
);
const period = median(periods);
console.log(
  `dashboard period figures after the period changes to the whole history, ${documents.length} documents, ` +
    `${period.toFixed(0)} ms against 50 ms: ratio ${(period / 50).toFixed(2)}`,
);
const before = median(longestBefore);
console.log(
  `dashboard longest main-thread task from its start to the first paint, ` +
    `${before.toFixed(0)} ms against 100 ms: ratio ${(before / 100).toFixed(2)}`,
);
const long = median(longest);
console.log(
  `dashboard longest main-thread task while open, after the first paint and a period change, ` +
    `${long.toFixed(0)} ms against 100 ms: ratio ${(long / 100).toFixed(2)}`,
);
