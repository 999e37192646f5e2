// The financial calendar with `n` received and `n` issued cheques, expenses and
// incomes due around today (most of them in the month it opens on): the first
// painted day count against get_calendar_reminders and get_financial_events of
// that month alone, as the page sees them, in the same run; and the same
// figure for the calendar opened as a user mostly opens it, by a click on its
// entry in the side menu of the dashboard already drawn after sign-in, from the
// click, against the commands it sent after the click.
//
// Beside it, the floor of any page: the text of that month's
// get_financial_events parsed on a blank page, its events counted by day and
// the month drawn as a bare grid of days and counts, from the parse to the
// paint after it, measured as the screen's count is (the frame after the
// insertion, then a task).
//
//   node bench/page_calendar.mjs [n]   (from the repository root; needs
//   build/orvandimax and web/node_modules: bash scripts/build.sh)
import { createRequire } from 'node:module';
import { bareDraws, commandsAlone, firstPaint, instanceWith, launchBrowser, median, menuPaintLine, menuRounds, watchFirstPaint, firstPaintLine } from './support/page.mjs';

const require = createRequire(import.meta.url);
const jalaali = require('../web/node_modules/jalaali-js');

const n = Number(process.argv[2] ?? 2_000);
const rounds = 3;

// The month the page opens on: today's Persian month, as Gregorian dates.
const now = new Date();
const today = jalaali.toJalaali(now.getFullYear(), now.getMonth() + 1, now.getDate());
const iso = ({ gy, gm, gd }) => `${gy}-${String(gm).padStart(2, '0')}-${String(gd).padStart(2, '0')}`;
const range = {
  startDate: iso(jalaali.toGregorian(today.jy, today.jm, 1)),
  endDate: iso(jalaali.toGregorian(today.jy, today.jm, jalaali.jalaaliMonthLength(today.jy, today.jm))),
};

const spread = `date('now', 'localtime', '-20 days', '+' || (i % 45) || ' days')`;
const series = `WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${n})`;
const { app, password } = await instanceWith(
  `BEGIN;
   INSERT OR IGNORE INTO expense_categories (name) VALUES ('اجاره');
   INSERT OR IGNORE INTO income_categories (name) VALUES ('فروش');
   ${series} INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status)
     SELECT 'R' || i, 'ملت', 100000 + i, ${spread}, ${spread}, 'طرف ' || (i % 300), 'pending' FROM s;
   ${series} INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status)
     SELECT 'I' || i, 'ملی', 200000 + i, ${spread}, ${spread}, 'گیرنده ' || (i % 300), 'issued' FROM s;
   ${series} INSERT INTO expenses (expense_number, expense_date, category_id, amount, total_amount, description, payment_method, payment_status)
     SELECT 'EXP-' || i, ${spread}, (SELECT MIN(id) FROM expense_categories), 1000 + i, 1000 + i, 'شرح ' || i, 'cash', 'paid' FROM s;
   ${series} INSERT INTO incomes (income_number, income_date, category_id, amount, total_amount, description, payment_method, payment_status)
     SELECT 'INC-' || i, ${spread}, (SELECT MIN(id) FROM income_categories), 1000 + i, 1000 + i, 'شرح ' || i, 'cash', 'received' FROM s;
   ${series} INSERT INTO calendar_reminders (event_date, title, description)
     SELECT ${spread}, 'یادآوری ' || i, 'شرح' FROM s WHERE i % 10 = 0;
   COMMIT;`,
);
const browser = await launchBrowser();
const commands = ['get_calendar_reminders', 'get_financial_events'];
// A day's count appears with the answers: the first painted figure of the month.
await watchFirstPaint(browser.context, commands, '.financial-calendar .calendar-day .ant-badge');

// The month's events as the bridge answers them, in text.
const eventsText = (page) =>
  page.evaluate(
    async ({ token, range }) => {
      const response = await fetch('/__host/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Orvandimax-Token': token },
        body: JSON.stringify({ cmd: 'get_financial_events', args: range }),
      });
      return response.text();
    },
    { token: app.token, range },
  );
// Counts the events of a get_financial_events answer by day and gives the
// month's days as a bare grid (run in a blank page by bareDraws).
const monthGrid = (value, range) => {
  const days = [];
  for (let d = new Date(`${range.startDate}T00:00:00Z`); d <= new Date(`${range.endDate}T00:00:00Z`); d.setUTCDate(d.getUTCDate() + 1))
    days.push(d.toISOString().slice(0, 10));
  const counts = new Map();
  for (const e of value) {
    const day = String(e.event_date).slice(0, 10);
    counts.set(day, (counts.get(day) ?? 0) + 1);
  }
  return {
    html: days.map((day, n) => `<div><span>${n + 1}</span> <sup>${counts.get(day) ?? 0}</sup></div>`).join(''),
    style: 'display:grid;grid-template-columns:repeat(7,1fr);gap:6px',
  };
};

const figures = [];
const bare = [];
const texts = [];
for (let r = 0; r < rounds; r++) {
  const { page, render } = await firstPaint(browser, app, password, '/calendar', '.financial-calendar');
  const alone = await commandsAlone(
    page,
    app,
    commands.map((c) => [c, range]),
  );
  figures.push({ alone, render });
  texts.push(await eventsText(page));
  await page.close();
}
const { fromMenu, menuCalls } = await menuRounds(browser, app, password, rounds, { menu: 'تقویم مالی' });
// The floor once every round is measured, so that the rounds run as ever.
const blank = await browser.context.newPage();
await blank.goto('about:blank');
for (const text of texts) bare.push(await bareDraws(blank, text, 5, monthGrid, range));
await blank.close();
await browser.close();
await app.stop();

console.log(
  firstPaintLine(
  `financial calendar first paint, ${4 * n} cheques, expenses and incomes around today, against ` +
    `get_calendar_reminders + get_financial_events of ${range.startDate}..${range.endDate} `,
    figures,
  ),
);
console.log(
  menuPaintLine(
    `financial calendar opened from the side menu of the drawn dashboard, from the click, against ` +
      `${menuCalls.map(([c]) => c).join(' + ')} `,
    fromMenu,
  ),
);
console.log(
  `financial calendar floor: the month's get_financial_events text parsed on a blank page, counted by day ` +
    `and drawn as a bare grid, to the paint: ${median(bare).toFixed(1)} ms (${JSON.parse(texts[0]).value.length} events)`,
);
