// The product list's first paint with 100,000 products, against the time of
// get_products itself as the page sees it (request, native work, transfer and
// JSON parse), in the same run.
//
//   node bench/page_products.mjs [products]      (from the repository root;
//   needs build/orvandimax and web/node_modules: bash scripts/build.sh)
//
// Each round loads the page at the product list and signs in. The figure is
// (command alone + render of its answer) / command alone, where the render is
// the time from the answer being parsed to the paint of the first row, and the
// command alone is measured afterwards by the page with nothing else running.
import { commandsAlone, firstPaint, instanceWith, launchBrowser, median, watchFirstPaint } from './support/page.mjs';

const count = Number(process.argv[2] ?? 100_000);
const rounds = 3;

const { app, password } = await instanceWith(
  `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
   INSERT INTO products (code, name, category, unit, sale_price, purchase_price, location, note)
   SELECT 'P' || i, 'کالای آزمایشی ' || i, 'گروه ' || (i % 40), 'عدد', 1000 + i % 997 * 10, 800 + i % 991 * 10,
          'قفسه ' || (i % 12), CASE WHEN i % 5 = 0 THEN 'یادداشت کالای ' || i END FROM n;`,
);
const browser = await launchBrowser();
const rowSelector = '.product-list .ant-table-tbody tr.ant-table-row';
await watchFirstPaint(browser.context, ['get_products'], rowSelector);

const figures = [];
for (let r = 0; r < rounds; r++) {
  const { page, render } = await firstPaint(browser, app, password, '/products', '.product-list');
  const alone = await commandsAlone(page, app, [['get_products']]);
  const rows = await page.locator(rowSelector).count();
  figures.push({ alone, render, rows });
  await page.close();
}
await browser.close();
await app.stop();

const alone = median(figures.map((f) => f.alone));
const render = median(figures.map((f) => f.render));
console.log(`product list, ${count} products: get_products ${alone.toFixed(0)} ms, render of its answer ${render.toFixed(0)} ms, ` +
  `${figures[0].rows} rows painted; first paint ${((alone + render) / alone).toFixed(2)}x the command`);
