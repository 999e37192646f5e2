// The SMS screen with `n` campaigns, of every status and part sent: the first
// painted row of the campaigns tab, the one the screen opens on, against
// get_sms_campaigns alone as the page sees it, in the same run; and the same
// figure for the screen opened by a click on its entry in the side menu of the
// dashboard already drawn after sign-in, from the click.
//
//   node bench/page_campaigns.mjs [n]   (from the repository root; needs
//   build/orvandimax and web/node_modules: bash scripts/build.sh)
import { commandsAlone, firstPaint, instanceWith, launchBrowser, menuPaintLine, menuRounds, watchFirstPaint, firstPaintLine } from './support/page.mjs';

const n = Number(process.argv[2] ?? 10_000);
const rounds = 3;

const { app, password } = await instanceWith(
  `BEGIN;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${n})
   INSERT INTO sms_campaigns (title, message_text, status, recipient_count, sent_count, failed_count, created_at)
   SELECT 'کمپین آزمایشی ' || i, 'متن پیام کمپین ' || i,
          CASE i % 4 WHEN 0 THEN 'completed' WHEN 1 THEN 'sending' WHEN 2 THEN 'failed' ELSE 'pending' END,
          100 + i % 400, (100 + i % 400) * (i % 4) / 4, i % 7,
          datetime('2024-01-01', '+' || i || ' hours') FROM s;
   COMMIT;`,
);
const browser = await launchBrowser();
const commands = ['get_sms_campaigns'];
await watchFirstPaint(browser.context, commands, '.sms-campaigns .ant-table-tbody tr.ant-table-row');

const figures = [];
for (let r = 0; r < rounds; r++) {
  const { page, render } = await firstPaint(browser, app, password, '/sms-campaigns', '.sms-page');
  const alone = await commandsAlone(page, app, [['get_sms_campaigns']]);
  figures.push({ alone, render });
  await page.close();
}
const { fromMenu, menuCalls } = await menuRounds(browser, app, password, rounds, { menu: 'کمپین پیامک' });
await browser.close();
await app.stop();

console.log(
  firstPaintLine(
  `SMS campaigns first paint, ${n} campaigns, against get_sms_campaigns `,
    figures,
  ),
);
console.log(
  menuPaintLine(
    `SMS campaigns opened from the side menu of the drawn dashboard, from the click, against ${menuCalls.map(([c]) => c).join(' + ')} `,
    fromMenu,
  ),
);
