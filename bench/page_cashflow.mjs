// The cash flow page with `n` expenses and `n` incomes: its first paint against
// get_expenses and get_incomes (with the two category lists the page asks for
// beside them) alone as the page sees them, and the time from each key typed
// into its search box to the paint after it.
//
//   node bench/page_cashflow.mjs [n]   (from the repository root; needs
//   build/orvandimax and web/node_modules: bash scripts/build.sh)
import { commandsAlone, firstPaint, instanceWith, launchBrowser, median, watchFirstPaint, firstPaintLine } from './support/page.mjs';

const n = Number(process.argv[2] ?? 100_000);
const rounds = 3;

const rows = (table, prefix, date, party, category, status) => `
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${n})
   INSERT INTO ${table} (${prefix}_number, ${prefix}_date, category_id, amount, total_amount, description,
                         payment_method, payment_status, ${party}_name)
   SELECT '${prefix.slice(0, 3).toUpperCase()}-' || printf('%06d', i), date('2023-01-01', '+' || (i % 900) || ' days'),
          (SELECT MIN(id) FROM ${category}) + i % 5, 10000 + i % 97 * 100, 10000 + i % 97 * 100,
          'شرح آزمایشی ' || (i % 500), 'cash', CASE WHEN i % 10 = 0 THEN 'pending' ELSE '${status}' END,
          'طرف ' || (i % 300) FROM s;`;
const { app, password } = await instanceWith(
  `BEGIN;
   INSERT OR IGNORE INTO expense_categories (name) VALUES ('اجاره'), ('حقوق'), ('قبض'), ('حمل'), ('اداری');
   INSERT OR IGNORE INTO income_categories (name) VALUES ('فروش'), ('سود'), ('خدمات'), ('کارمزد'), ('سایر');
   ${rows('expenses', 'expense', 'expense_date', 'supplier', 'expense_categories', 'paid')}
   ${rows('incomes', 'income', 'income_date', 'customer', 'income_categories', 'received')}
   COMMIT;`,
);
const browser = await launchBrowser();
const commands = ['get_expenses', 'get_incomes', 'get_expense_categories', 'get_income_categories'];
await watchFirstPaint(browser.context, commands, '.cashflow-table .ant-table-tbody tr.ant-table-row');

const paints = [];
const keys = [];
for (let r = 0; r < rounds; r++) {
  const { page, render } = await firstPaint(browser, app, password, '/cashflow', '.cashflow-page');
  const alone = await commandsAlone(page, app, commands.map((c) => [c]));
  paints.push({ alone, render });
  await page.evaluate(() => {
    window.__keys = [];
    document.addEventListener(
      'beforeinput',
      () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0)));
      },
      true,
    );
  });
  // the page makes its search texts in the background after the first paint
  await page.waitForTimeout(2000);
  await page.locator('.cashflow-filters input').first().click();
  const typed = [...'آزمایشی 12'];
  for (let k = 0; k < typed.length; k++) {
    await page.keyboard.type(typed[k]);
    await page.waitForFunction((c) => window.__keys.length >= c, k + 1, { timeout: 30_000 });
  }
  keys.push(...(await page.evaluate(() => window.__keys)));
  await page.close();
}
await browser.close();
await app.stop();

console.log(
  firstPaintLine(
  `cash flow first paint, ${n} expenses and ${n} incomes, against get_expenses + get_incomes `,
    paints,
  ),
);
const frame = 1000 / 60;
console.log(
  `cash flow search typing over ${2 * n} records, ${keys.length} keys, median ${median(keys).toFixed(0)} ms, slowest key to paint ` +
    `${Math.max(...keys).toFixed(0)} ms against one frame of ${frame.toFixed(1)} ms: ratio ${(Math.max(...keys) / frame).toFixed(2)}`,
);
