// The SMS screen opened on its log (its address /sms-campaigns/log), with `n`
// messages sent to 1,000 contacts, a tenth of them through 50 campaigns: the
// page's share is the time from the later of the answers of get_sms_log (its
// first page) and get_sms_log_count, as the page sees them, to the paint of
// the log's first row; the figure is that share plus the two commands alone,
// sent together through the page's bridge in the same run, over the commands
// alone. The screen's other reads (campaigns, templates, contacts, settings)
// do not hold the log's rows up and are not counted.
//
// Beside it, the log as a user mostly reaches it: the SMS screen opened by a
// click on its entry in the side menu of the dashboard already drawn after
// sign-in, and once it is drawn and quiet, a click on its log tab. The screen
// reads the log's first page when it opens and draws it out of sight, so its
// share is the time from the later of the tab's click and the answers of
// get_sms_log and get_sms_log_count sent after the menu click to the paint of
// the log's first row, over those commands alone.
//
// Beside them, the floor of any page: the same answers' text (the first page of
// 20 rows, a page of 100, and an answer of no rows: the wait for the frame
// alone) parsed on a blank page and drawn there as a bare HTML table, from
// the parse to the paint after the rows, measured as the screen's row is (the
// frame after the insertion, then a task); a first paint
// within 1.5 × the commands alone needs the screen's share under half of them,
// which no page drawing its rows in a frame of its own gets below this.
//
//   node bench/page_sms_log.mjs [n]   (from the repository root; needs
//   build/orvandimax and web/node_modules: bash scripts/build.sh)
import {
  bareDraws,
  commandsAlone,
  firstPaint,
  instanceWith,
  launchBrowser,
  watchFirstPaint,
  firstPaintLine,
  median,
  menuPaintLine,
  menuRounds,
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

// A get_sms_log answer's rows as a bare table (run in a blank page by bareDraws).
const logTable = (value) => {
  const cell = (v) => `<td>${String(v ?? '').replace(/[&<>]/g, (c) => `&#${c.charCodeAt(0)};`)}</td>`;
  const rows = value
    .map((r) => `<tr>${[r.contact_name, r.phone, r.message, r.status, r.campaign_title, r.sent_at].map(cell).join('')}</tr>`)
    .join('');
  return `<table dir="rtl"><tbody>${rows}</tbody></table>`;
};
// The text of a get_sms_log answer of `limit` rows, through the page's bridge.
const answerText = (page, limit) =>
  page.evaluate(
    async ({ token, limit }) => {
      const response = await fetch('/__host/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Orvandimax-Token': token },
        body: JSON.stringify({ cmd: 'get_sms_log', args: { limit, offset: 0, search: null, contactId: null } }),
      });
      return response.text();
    },
    { token: app.token, limit },
  );

const figures = [];
const bare20 = [];
const bare100 = [];
const bare0 = [];
const answers = [];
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
  answers.push([await answerText(page, 20), await answerText(page, 100)]);
  await page.close();
}
const { fromMenu, menuCalls } = await menuRounds(browser, app, password, rounds, { menu: "کمپین پیامک", tab: "سابقه پیامک" });
// The floor once every round is measured, so that the rounds run as ever.
const blank = await browser.context.newPage();
await blank.goto("about:blank");
for (const [twenty, hundred] of answers) {
  bare20.push(await bareDraws(blank, twenty, 5, logTable));
  bare100.push(await bareDraws(blank, hundred, 5, logTable));
  bare0.push(await bareDraws(blank, JSON.stringify({ ok: true, value: [] }), 5, logTable));
}
await blank.close();
await browser.close();
await app.stop();

console.log(
  firstPaintLine(
    `SMS log first paint, ${n} messages, against get_sms_log + get_sms_log_count `,
    figures,
  ),
);
console.log(
  menuPaintLine(
    `SMS log opened from the side menu of the drawn dashboard and then its tab, from the later of the tab's click and the answers, against ${menuCalls.map(([c]) => c).join(" + ")} `,
    fromMenu,
  ),
);
console.log(
  `SMS log floor: its answer's text parsed and drawn as a bare table on a blank page, to the paint: ` +
    `no rows ${median(bare0).toFixed(1)} ms, 20 rows ${median(bare20).toFixed(1)} ms, 100 rows ${median(bare100).toFixed(1)} ms`,
);
