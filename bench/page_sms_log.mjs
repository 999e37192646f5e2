// The SMS screen opened on its log (its address /sms-campaigns/log), with `n`
// messages sent to 1,000 contacts, a tenth of them through 50 campaigns: the
// page's share is the time from the later of the answers of get_sms_log (its
// first page) and get_sms_log_count, as the page sees them, to the paint of
// the log's first row; the figure is that share plus the two commands alone,
// sent together through the page's bridge in the same run, over the commands
// alone. The screen's other reads (campaigns, templates, contacts, settings)
// do not hold the log's rows up and are not counted.
//
//   node bench/page_sms_log.mjs [n]   (from the repository root; needs
//   build/orvandimax and web/node_modules: bash scripts/build.sh)
import {
  commandsAlone,
  firstPaint,
  instanceWith,
  launchBrowser,
  watchFirstPaint,
  firstPaintLine,
} from "./support/page.mjs";

const n = Number(process.argv[2] ?? 100_000);
const rounds = 3;

const { app, password } = await instanceWith(
  `BEGIN;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000)
   INSERT INTO contacts (name, type, phone) SELECT 'مخاطب ' || i, 'customer', '0912' || printf('%07d', i) FROM s;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 50)
   INSERT INTO sms_campaigns (title, message_text, status, recipient_count, sent_count)
   SELECT 'کمپین ' || i, 'پیام کمپین ' || i, 'completed', 200, 200 FROM s;
   WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${n})
   INSERT INTO sms_log (contact_id, phone, message, status, campaign_id, sent_at)
   SELECT (SELECT MIN(id) FROM contacts) + i % 1000, '0912' || printf('%07d', 1 + i % 1000),
          'پیام آزمایشی شماره ' || i || ' برای یادآوری سررسید',
          CASE WHEN i % 17 = 0 THEN 'failed' ELSE 'sent' END,
          CASE WHEN i % 10 = 0 THEN (SELECT MIN(id) FROM sms_campaigns) + i % 50 END,
          datetime('2024-01-01', '+' || (i * 7) || ' minutes') FROM s;
   COMMIT;`,
);
const browser = await launchBrowser();
const commands = ["get_sms_log", "get_sms_log_count"];
await watchFirstPaint(
  browser.context,
  commands,
  ".sms-log .ant-table-tbody tr.ant-table-row",
);

const figures = [];
for (let r = 0; r < rounds; r++) {
  const { page, render } = await firstPaint(
    browser,
    app,
    password,
    "/sms-campaigns/log",
    ".sms-page",
  );
  const alone = await commandsAlone(page, app, [
    ["get_sms_log", { limit: 20, offset: 0, search: null, contactId: null }],
    ["get_sms_log_count", { search: null, contactId: null }],
  ]);
  figures.push({ alone, render });
  await page.close();
}
await browser.close();
await app.stop();

console.log(
  firstPaintLine(
    `SMS log first paint, ${n} messages, against get_sms_log + get_sms_log_count `,
    figures,
  ),
);
