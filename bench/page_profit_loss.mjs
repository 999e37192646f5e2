// The profit and loss page over `n` sale documents of 50 products (one item
// each, spread over two years): its first paint, the figures and the monthly
// table, against get_profit_loss_report alone as the page sees it.
//
//   node bench/page_profit_loss.mjs [n]   (from the repository root; needs
//   build/orvandimax and web/node_modules: bash scripts/build.sh)
import { commandsAlone, firstPaint, instanceWith, launchBrowser, watchFirstPaint, firstPaintLine } from './support/page.mjs';

const n = Number(process.argv[2] ?? 100_000);
const rounds = 3;

const { app, password } = await instanceWith(
  `BEGIN;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 50)
   INSERT INTO products (code, name, item_type, sale_price, purchase_price, initial_stock, current_stock)
   SELECT 'P' || i, 'کالای آزمایشی ' || i, 'good', 20000, 12000, 0, 0 FROM s;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${n})
   INSERT INTO documents (type, document_type, invoice_kind, payment_type, date, invoice_number, subtotal,
                          payable_amount, total_amount, status, payment_status, paid_amount, remaining_amount)
   SELECT 'sale', 'sale', 'invoice', 'cash', date('2023-01-01', '+' || (i % 730) || ' days'), 'S-' || i,
          20000, 20000, 20000, 'confirmed', 'paid', 20000, 0 FROM s;
   INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, unit_cost)
   SELECT d.id, (SELECT MIN(id) FROM products) + d.id % 50, 1, 20000, 20000, 12000 FROM documents d;
   COMMIT;`,
);
const browser = await launchBrowser();
await watchFirstPaint(browser.context, ['get_profit_loss_report'], '.profit-loss-monthly .ant-table-tbody tr.ant-table-row');

const paints = [];
for (let r = 0; r < rounds; r++) {
  const { page, render } = await firstPaint(browser, app, password, '/reports/profit-loss', '.profit-loss-page');
  const alone = await commandsAlone(page, app, [['get_profit_loss_report', { filters: { from_date: null, to_date: null } }]]);
  paints.push({ alone, render });
  await page.close();
}
await browser.close();
await app.stop();

console.log(
  firstPaintLine(
  `profit and loss first paint, ${n} documents, against get_profit_loss_report `,
    paints,
  ),
);
