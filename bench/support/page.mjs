// What the page benchmarks share: a program instance whose database is filled
// by SQL while it is stopped, a page that notes when each answer of the
// measured commands is parsed (on the page's thread or in its reply worker)
// and when the first visible row of a table is painted, a screen opened by its
// address and one opened from the side menu of the drawn dashboard,
// and the commands alone through the page's own bridge. With ORV_TRACE set,
// each first paint is traced as well (see trace.mjs).
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import { markForTrace, startTrace, traceFolder } from './trace.mjs';

const require = createRequire(import.meta.url);
const harnessUrl = pathToFileURL(require.resolve('../../web/tests/browser/harness.mjs')).href;
const harness = await import(harnessUrl);
export const { launchBrowser, openPage, signIn } = harness;

function databaseOf(home) {
  const dir = join(home, '.local', 'share', 'com.orvandimax.app');
  const name = readdirSync(dir).find((f) => f.endsWith('.db'));
  return join(dir, name);
}

// A first start makes the database; `sql` fills it while the program is stopped.
export async function instanceWith(sql) {
  let app = await harness.startInstance({ label: 'bench instance' });
  const home = app.home;
  const password = await app.invoke('get_setting', { key: 'default_admin_password' });
  await app.stop();
  execFileSync('sqlite3', [databaseOf(home), sql]);
  app = await harness.startInstance({ home, label: 'bench instance' });
  return { app, password };
}

// Notes, in the page, the parse time of every answer of `commands` and the
// paint after the first row matching `rowSelector` appears.
export async function watchFirstPaint(context, commands, rowSelector) {
  await context.addInitScript(
    ({ commands, rowSelector }) => {
      window.__answers = [];
      // every measured call as it is sent, answered or not yet
      window.__sent = [];
      window.__firstRow = null;
      // The page's time of each click, for a screen opened from the menu.
      window.__clicks = [];
      document.addEventListener('click', () => window.__clicks.push(performance.now()), { capture: true });
      // Browser mode reads the bridge's replies in a worker: an answer is
      // noted when its last part reaches the page (its copy into the page's
      // lists follows in the same task).
      const NativeWorker = window.Worker;
      window.Worker = class extends NativeWorker {
        constructor(...args) {
          super(...args);
          const asked = new Map();
          const post = this.postMessage.bind(this);
          this.postMessage = (message, ...rest) => {
            const cmd = commands.find((c) => message?.body?.includes(`"cmd":"${c}"`));
            if (cmd) {
              asked.set(message.id, { cmd, body: message.body, t0: performance.now() });
              window.__sent.push(asked.get(message.id));
            }
            return post(message, ...rest);
          };
          this.addEventListener('message', (event) => {
            const call = asked.get(event.data?.id);
            if (!call || !event.data.end) return;
            asked.delete(event.data.id);
            window.__answers.push({ ...call, t1: performance.now() });
          });
        }
      };
      const original = window.fetch.bind(window);
      window.fetch = async (url, init) => {
        const body = typeof init?.body === 'string' ? init.body : '';
        const cmd = commands.find((c) => body.includes(`"cmd":"${c}"`));
        const t0 = performance.now();
        if (cmd) window.__sent.push({ cmd, body, t0 });
        const response = await original(url, init);
        if (!cmd) return response;
        const json = response.json.bind(response);
        response.json = async () => {
          const value = await json();
          window.__answers.push({ cmd, body, t0, t1: performance.now() });
          return value;
        };
        return response;
      };
      // A row drawn out of sight (in a tab not chosen yet) is not painted: the
      // first row counts once it can be seen, which a class or style change
      // of a box around it may bring as well as its insertion. Whether it can
      // is asked in the frame, whose own style pass follows at once, so that
      // the asking costs the page no style pass of its own.
      // A row under a box hidden or transparent (a pane kept laid out
      // unseen) is not seen either.
      const visibleOnly = { visibilityProperty: true, opacityProperty: true };
      const shown = () => [...document.querySelectorAll(rowSelector)].some((row) => row.checkVisibility(visibleOnly));
      // Watches for the first row from now on: at the page's start, and again
      // before a click opens a screen on a page already drawn.
      let observer = null;
      window.__watchRow = () => {
        observer?.disconnect();
        let pending = null;
        const watching = new MutationObserver(() => {
          if (pending !== null || !document.querySelector(rowSelector)) return;
          pending = performance.now();
          requestAnimationFrame(() => {
            const seen = pending;
            pending = null;
            if (!shown() || observer !== watching) return;
            watching.disconnect();
            setTimeout(() => (window.__firstRow = { seen, painted: performance.now() }));
          });
        });
        observer = watching;
        watching.observe(document, {
          childList: true,
          subtree: true,
          attributes: true,
          attributeFilter: ['class', 'style', 'hidden'],
        });
      };
      window.__watchRow();
    },
    { commands, rowSelector },
  );
  context.on('page', trackRequests);
  if (traceFolder) await markForTrace(context);
}

// The page's requests still in flight (the bridge's event stream, open for
// good, left out), so that the commands alone are timed on a program no
// longer busy with what the screen asked for after its paint.
const inFlight = new WeakMap();
function trackRequests(page) {
  const open = new Set();
  inFlight.set(page, open);
  page.on('request', (r) => {
    if (!r.url().includes('/__host/events')) open.add(r);
  });
  page.on('requestfinished', (r) => open.delete(r));
  page.on('requestfailed', (r) => open.delete(r));
}

// Waits until `page` has had no request in flight for `quietMs` (at most
// `limitMs` in all).
async function untilQuiet(page, quietMs = 300, limitMs = 20_000) {
  const open = inFlight.get(page);
  if (!open) return;
  const end = Date.now() + limitMs;
  let quietSince = open.size ? null : Date.now();
  while (Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 25));
    if (open.size) quietSince = null;
    else if (quietSince === null) quietSince = Date.now();
    else if (Date.now() - quietSince >= quietMs) return;
  }
}

let traced = 0;
// Opens `url` in a new page, traced from its navigation when ORV_TRACE is set;
// `traceEnd()` ends the trace once the paint is noted (and does nothing untraced).
export async function openMeasured(context, url) {
  if (!traceFolder) {
    const { page } = await openPage(context, url);
    return { page, traceEnd: async () => undefined };
  }
  const page = await context.newPage();
  const stop = await startTrace(context, page);
  await page.goto(url);
  const name = `${new URL(url).pathname.slice(1).replaceAll('/', '-') || 'page'}-${++traced}`;
  return { page, traceEnd: () => stop(name) };
}

// Opens `path`, signs in when asked, and waits for the first painted row.
// Returns the time from the last measured answer parsed before it to the paint.
export async function firstPaint(browser, app, password, path, readySelector) {
  const hash = new URL(app.url).hash;
  const { page, traceEnd } = await openMeasured(browser.context, `${app.origin}${path}${hash}`);
  // The test driver's own scripts go into the page's world now, while the
  // screen's commands are still on the way: put in by the first wait for the
  // painted row, their compiling (some 10 ms) ran between the row's frame and
  // the task that notes its paint, and counted as the page's drawing.
  await page.waitForFunction(() => true);
  await page.locator(`#password, ${readySelector}`).first().waitFor({ timeout: 60_000 });
  if (await page.locator('#password').isVisible()) await signIn(page, 'admin', password);
  await page.waitForFunction(() => window.__firstRow !== null, null, {
    timeout: 120_000,
  });
  const { answers, first } = await page.evaluate(() => ({
    answers: window.__answers,
    first: window.__firstRow,
  }));
  await traceEnd();
  const before = answers.filter((a) => a.t1 <= first.seen);
  // A list read twice before the paint would be timed from its later answer,
  // which makes the drawing look shorter than the wait: say so.
  const times = new Map();
  for (const a of before) times.set(a.cmd, (times.get(a.cmd) ?? 0) + 1);
  for (const [cmd, n] of times) if (n > 1) console.log(`  note: ${path} asked for ${cmd} ${n} times before its first paint`);
  const answered = before.sort((a, b) => b.t1 - a.t1)[0];
  return { page, render: first.painted - answered.t1 };
}

// Opens a screen as a user mostly does: signed in on the dashboard, once that
// is drawn and nothing is in flight, a click on the screen's entry `menu` in
// the side menu, and then, when given, on its tab `tab` once that screen is
// drawn and quiet. Waits for the first painted row and answers the time from
// the later of the last measured answer and the last click to the paint, and
// the measured commands the screen sent after the menu click and had answered
// before the row was seen, as [command, args] pairs (each once) to time alone.
export async function menuPaint(browser, app, password, { menu, tab = null }) {
  const hash = new URL(app.url).hash;
  const { page } = await openPage(browser.context, `${app.origin}/dashboard${hash}`);
  await page.locator('#password, .app-sidebar-menu').first().waitFor({ timeout: 60_000 });
  if (await page.locator('#password').isVisible()) await signIn(page, 'admin', password);
  await page.locator('.app-sidebar-menu').waitFor({ timeout: 60_000 });
  await quietAndStill(page);
  // The dashboard's hint on its layouts comes once per installation and fades
  // out after twelve seconds: closed first, as a user does, so that neither
  // it nor its fade lands in the measure.
  const hint = page.locator('.ant-notification-notice-close');
  if (await hint.count()) {
    await hint.first().click();
    await quietAndStill(page);
  }
  const traceEnd = traceFolder ? await startTrace(browser.context, page) : async () => undefined;
  await page.evaluate(() => {
    window.__answers.length = 0;
    window.__sent.length = 0;
    window.__clicks.length = 0;
    window.__firstRow = null;
    window.__watchRow();
  });
  await page.locator('.app-sidebar-menu .ant-menu-item').filter({ hasText: new RegExp(`^${menu}$`) }).click();
  if (tab) {
    await page.getByRole('tab', { name: tab, exact: true }).waitFor({ timeout: 60_000 });
    await quietAndStill(page);
    await page.getByRole('tab', { name: tab, exact: true }).click();
  }
  await page.waitForFunction(() => window.__firstRow !== null, null, { timeout: 120_000 });
  const { answers, sent, clicks, first } = await page.evaluate(() => ({
    answers: window.__answers,
    sent: window.__sent,
    clicks: window.__clicks,
    first: window.__firstRow,
  }));
  const name = `menu-${new URL(page.url()).pathname.slice(1).replaceAll('/', '-')}${tab ? '-tab' : ''}-${++traced}`;
  await traceEnd(name);
  const before = answers.filter((a) => a.t0 >= clicks[0] && a.t1 <= first.seen);
  const calls = new Map();
  for (const a of before) {
    if (calls.has(a.cmd)) console.log(`  note: ${menu} from the menu asked for ${a.cmd} more than once before its first paint`);
    const { cmd, args } = JSON.parse(a.body);
    calls.set(cmd, [cmd, args]);
  }
  // A screen may paint from what the shell read at sign-in before its own
  // reads answer: then it waited for none of them, and its render runs from
  // the click, against the reads it sent after the click.
  if (!before.length)
    for (const a of sent.filter((a) => a.t0 >= clicks[0]))
      if (!calls.has(a.cmd)) calls.set(a.cmd, [a.cmd, JSON.parse(a.body).args]);
  if (!calls.size) throw new Error(`${menu}: the screen sent none of the measured commands after the click`);
  const start = Math.max(...before.map((a) => a.t1), clicks[clicks.length - 1]);
  return {
    page,
    render: first.painted - start,
    // from the click that shows the screen (its tab's, when there is one)
    fromClick: first.painted - clicks[clicks.length - 1],
    awaited: before.length > 0,
    calls: [...calls.values()],
  };
}

// Waits until nothing is in flight and nothing of the kit moves.
async function quietAndStill(page) {
  await untilQuiet(page);
  await harness.settled(page, 30_000);
  await untilQuiet(page);
}

// The median of three rounds of `calls` ([command, args] pairs) sent together
// through the page's own bridge, as the screen sends them, request to parsed answers.
export async function commandsAlone(page, app, calls) {
  await untilQuiet(page);
  return page.evaluate(
    async ({ token, calls }) => {
      const one = async ([cmd, args]) => {
        const response = await fetch('/__host/invoke', {
          method: 'POST',
          headers: {
            'Content-Type': 'application/json',
            'X-Orvandimax-Token': token,
          },
          body: JSON.stringify({ cmd, args: args ?? {} }),
        });
        const reply = await response.json();
        if (!reply.ok) throw new Error(`${cmd}: ${reply.error}`);
      };
      const times = [];
      for (let i = 0; i < 3; i++) {
        const t0 = performance.now();
        await Promise.all(calls.map(one));
        times.push(performance.now() - t0);
      }
      return times.sort((a, b) => a - b)[1];
    },
    { token: app.token, calls },
  );
}

// The floor of any page for an answer: `text` parsed on a blank `page` and
// drawn there as bare markup, `times` times, from the parse to the paint after
// it, measured as a screen's row is (the frame after the insertion, then a
// task); the median. `draw(value, args)` runs in the page (it is sent as its
// source, so it uses nothing but its arguments) and gives the markup, or
// `{ html, style }` for the box around it.
export function bareDraws(page, text, times, draw, args = null) {
  return page.evaluate(
    async ({ text, times, source, args }) => {
      const draw = (0, eval)(`(${source})`);
      const spans = [];
      for (let i = 0; i < times; i++) {
        await new Promise((resolve) => setTimeout(resolve, 50));
        spans.push(
          await new Promise((resolve) => {
            const t0 = performance.now();
            const { value } = JSON.parse(text);
            const drawn = draw(value, args);
            const host = document.createElement('div');
            if (typeof drawn === 'object') host.style.cssText = drawn.style;
            host.innerHTML = typeof drawn === 'object' ? drawn.html : drawn;
            document.body.replaceChildren(host);
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0)));
          }),
        );
      }
      return spans.sort((a, b) => a - b)[Math.floor(times / 2)];
    },
    { text, times, source: draw.toString(), args },
  );
}

// `n` rounds of menuPaint, each with its commands timed alone with the
// arguments the screen sent: the rounds for menuPaintLine, and the commands
// of the last of them, to name in its line.
export async function menuRounds(browser, app, password, n, where) {
  const fromMenu = [];
  let menuCalls = [];
  for (let r = 0; r < n; r++) {
    const { page, ...measured } = await menuPaint(browser, app, password, where);
    fromMenu.push({ ...measured, alone: await commandsAlone(page, app, measured.calls) });
    menuCalls = measured.calls;
    await page.close();
  }
  return { fromMenu, menuCalls };
}

// The line of a screen opened from the menu: the medians of the commands
// alone, of the drawing after the last answer waited for (or after the click,
// for a screen that waited for none), and of the whole time from the last click,
// and the ratio of the wait and the drawing to the commands alone.
export function menuPaintLine(what, rounds) {
  const alone = median(rounds.map((r) => r.alone));
  const render = median(rounds.map((r) => r.render));
  const fromClick = median(rounds.map((r) => r.fromClick));
  const waited = rounds.filter((r) => r.awaited).length;
  // as the line of a screen opened by its address when every round waited
  const shown =
    waited === rounds.length ? alone + render : median(rounds.map((r) => (r.awaited ? r.alone : 0) + r.render));
  const awaited =
    waited === rounds.length ? '' : `, ${rounds.length - waited} of ${rounds.length} rounds painted before any answer, render from the click`;
  return (
    `${what}(${alone.toFixed(0)} ms, render ${render.toFixed(0)} ms, click to paint ${fromClick.toFixed(0)} ms${awaited}): ` +
    `ratio ${(shown / alone).toFixed(2)}`
  );
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// A first-paint figure's line: `what`, then the medians of the rounds'
// commands alone and of the drawing after their answers, and their ratio.
export function firstPaintLine(what, rounds) {
  const alone = median(rounds.map((r) => r.alone));
  const render = median(rounds.map((r) => r.render));
  return `${what}(${alone.toFixed(0)} ms, render ${render.toFixed(0)} ms): ratio ${((alone + render) / alone).toFixed(2)}`;
}
