// Runs the real program in browser mode for the page's browser tests: each
// instance gets a fresh home folder, a free port and the test hooks.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const REPO = resolve(here, '../../..');
export const ARTIFACTS = join(REPO, 'test-artifacts');
export const CHROMIUM = '/usr/bin/chromium';

export function binaryPath() {
  return process.env.ORV_BINARY || join(REPO, 'build', 'orvandimax');
}

export function binaryMissingReason() {
  const path = binaryPath();
  return existsSync(path) ? null : `no program at ${path}: build it (bash scripts/build.sh) or set ORV_BINARY`;
}

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

export function portIsFree(port) {
  return new Promise((resolveFree) => {
    const server = createServer();
    server.once('error', () => resolveFree(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolveFree(true)));
  });
}

const ADDRESS = /http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-zA-Z]+)/;

// The maker's announcement feed, stood in for on this machine: the program
// under test never reaches the outside network, and its sync finds nothing new.
let feed;
function announcementFeed() {
  feed ??= new Promise((resolveFeed) => {
    const server = createHttpServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end('{"data":[]}');
    });
    server.unref();
    server.listen(0, '127.0.0.1', () => resolveFeed(`http://127.0.0.1:${server.address().port}`));
  });
  return feed;
}

/** Starts the program in browser mode; resolves once it printed its address. */
export async function startInstance({ home, port, label = 'orvandimax' } = {}) {
  const folder = home ?? mkdtempSync(join(tmpdir(), 'orv-page-'));
  mkdirSync(join(folder, '.local', 'share'), { recursive: true });
  const appData = join(folder, '.local', 'share', 'com.orvandimax.app');
  if (!existsSync(join(appData, 'orvandimax.db'))) {
    mkdirSync(appData, { recursive: true });
    const origin = await announcementFeed();
    execFileSync('sqlite3', [
      join(appData, 'orvandimax.db'),
      `CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT); INSERT INTO settings VALUES ('announcements_url', '${origin}');`,
    ]);
  }
  const listenPort = port ?? (await freePort());
  const child = spawn(binaryPath(), ['--browser', '--port', String(listenPort), '--test-hooks'], {
    env: { ...process.env, HOME: folder, XDG_DATA_HOME: join(folder, '.local', 'share') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const exited = new Promise((resolveExit) => child.once('exit', (code, signal) => resolveExit({ code, signal })));
  const address = await new Promise((resolveAddress, reject) => {
    const timer = setTimeout(() => reject(new Error(`${label} printed no address within 20 s:\n${output}`)), 20_000);
    const read = (chunk) => {
      output += chunk;
      const match = ADDRESS.exec(output);
      if (match) {
        clearTimeout(timer);
        resolveAddress(match);
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`${label} ended before printing its address (code ${code}, signal ${signal}):\n${output}`));
    });
  });
  const origin = `http://127.0.0.1:${address[1]}`;
  const instance = {
    home: folder,
    url: address[0],
    origin,
    token: address[2],
    child,
    exited,
    output: () => output,
    async post(path, body = {}) {
      const response = await fetch(`${origin}${path}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Orvandimax-Token': address[2] },
        body: JSON.stringify(body),
      });
      return response;
    },
    /** Asks the program to close; it may end before it answers. */
    async close() {
      try {
        await instance.post('/__host/close');
      } catch {
        // the connection ended with the process
      }
    },
    /** Runs a command through the host bridge, as the page would. */
    async invoke(cmd, args = {}) {
      const response = await instance.post('/__host/invoke', { cmd, args });
      const reply = await response.json();
      if (!reply.ok) throw new Error(`${cmd}: ${reply.error}`);
      return reply.value;
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5_000))]);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    },
    isRunning() {
      return child.exitCode === null && child.signalCode === null;
    },
  };
  return instance;
}

/** Waits for the process to end; resolves with its exit code, rejects after the time limit. */
export async function waitForExit(instance, ms = 10_000) {
  const result = await Promise.race([
    instance.exited,
    new Promise((_, reject) => setTimeout(() => reject(new Error(`the program did not end within ${ms} ms`)), ms)),
  ]);
  return result;
}

// The kit's motion classes on the page's elements (run in the page). The kit
// opens a dialog, drawer, popup or notice in steps: it draws the element full
// size and transparent to measure it, shrinks it to nothing, then grows it;
// closing runs the other way. Its motion class stays on the element from the
// first step to the end of the last. A click aimed in the first step lands
// beside the button once it shrinks, and a box measured in the second is empty.
function kitMotionClasses() {
  return [...document.querySelectorAll('[class*="-appear"], [class*="-enter"], [class*="-leave"]')].flatMap((el) =>
    [...el.classList].filter((c) => /^ant-[a-z-]+-(appear|enter|leave)$/.test(c)),
  );
}

// Whether the kit moves nothing, as a function for Playwright to run in the
// page: built here from the text of the one above, since the page's content
// policy refuses a script handed to it as text.
const kitStill = new Function(`return (${kitMotionClasses})().length === 0;`);

/** Waits until the kit moves nothing on the page; fails naming what still moves after `timeout`. */
export async function motionEnded(page, timeout = 15_000) {
  try {
    await page.waitForFunction(kitStill, null, { timeout });
  } catch (error) {
    const moving = await page.evaluate(kitMotionClasses).catch(() => ['(unreadable)']);
    throw new Error(`the kit was still moving after ${timeout} ms: ${moving.join(' ')}`, { cause: error });
  }
}

// ORV_BROWSER_SLOWDOWN=N runs every page N times slower (Chromium's own
// throttling of its main thread), to bring out on a quiet machine what a
// check meets on a busy one.
const SLOWDOWN = Number(process.env.ORV_BROWSER_SLOWDOWN) || 1;
async function slowDown(page) {
  if (SLOWDOWN <= 1) return;
  const session = await page.context().newCDPSession(page);
  await session.send('Emulation.setCPUThrottlingRate', { rate: SLOWDOWN });
}

// The actions of a check aimed at an element (a click, a tick, a hover, a
// fill, a key pressed on it) and a box measured first find the element,
// shown, or for a key or a box in the page at all, then let the kit's motion
// end, and only then act. Waiting for an element to be shown does not wait
// for the motion (a check reads a toast as it appears), nor do the keyboard
// and the mouse of the page itself, which are aimed at nothing: a check
// presses a key while a dialog closes to see where the keyboard is then.
// Only the check waits; the page moves as it does for a user.
const AIMED = {
  click: 'visible',
  dblclick: 'visible',
  tap: 'visible',
  hover: 'visible',
  check: 'visible',
  uncheck: 'visible',
  setChecked: 'visible',
  selectOption: 'visible',
  dragTo: 'visible',
  fill: 'visible',
  clear: 'visible',
  selectText: 'visible',
  press: 'attached',
  pressSequentially: 'attached',
  type: 'attached',
  boundingBox: 'attached',
};
let aimedWaitForMotion = false;
function waitOutMotion(page) {
  if (aimedWaitForMotion) return;
  aimedWaitForMotion = true;
  const { prototype } = page.locator('html').constructor;
  for (const [name, state] of Object.entries(AIMED)) {
    const act = prototype[name];
    prototype[name] = async function (...args) {
      const options = args.findLast((arg) => arg && typeof arg === 'object' && !Array.isArray(arg)) ?? {};
      if (!options.force) {
        await this.waitFor({ state, timeout: options.timeout });
        const locatorPage = this.page();
        if ((await locatorPage.evaluate(kitMotionClasses)).length) await motionEnded(locatorPage, options.timeout);
      }
      return act.apply(this, args);
    };
  }
}

const prepared = new WeakMap();
function preparePage(page) {
  waitOutMotion(page);
  prepared.set(page, slowDown(page));
}

export async function launchBrowser() {
  if (!existsSync(CHROMIUM)) throw new Error(`Chromium is missing at ${CHROMIUM}: run bash scripts/install-deps.sh`);
  const profile = mkdtempSync(join(tmpdir(), 'orv-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1400, height: 900 },
    locale: 'fa-IR',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  for (const page of context.pages()) preparePage(page);
  context.on('page', preparePage);
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Opens a page that records its uncaught exceptions and every content-security
 * violation; `problems()` lists both.
 */
export async function openPage(context, url) {
  const page = await context.newPage();
  await prepared.get(page);
  const uncaught = [];
  page.on('pageerror', (error) => uncaught.push(`uncaught: ${error.message}`));
  await page.addInitScript(() => {
    window.__cspViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__cspViolations.push(`csp: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  await page.goto(url);
  const problems = async () => [...uncaught, ...(await page.evaluate(() => window.__cspViolations ?? []))];
  return { page, problems };
}

/**
 * Reads until `check` holds and answers the last value read, or answers it
 * when `timeout` has passed whether or not the check holds: for a caller that
 * reports the miss itself among others. Most callers want `poll`.
 */
export async function readUntil(read, check, { timeout = 5_000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const last = await read();
    if (check(last) || Date.now() > end) return last;
    await new Promise((r) => setTimeout(r, interval));
  }
}

/**
 * Reads until `check` holds and answers that value. When it has not held
 * within `timeout`, fails with what it waited for (`what`, else the check's
 * own text) and the last value read, so that a timed-out wait never passes
 * on to an assertion about a neighbouring state. The limit is generous: a
 * wait that holds answers at once, and a small or busy machine may take
 * several seconds for what a quiet one does at once.
 */
export async function poll(read, check, { timeout = 15_000, interval = 100, what } = {}) {
  const last = await readUntil(read, check, { timeout, interval });
  if (!check(last))
    throw new Error(
      `waited ${timeout} ms for ${what ?? String(check)}, which never held; last read: ${describeRead(last)}`,
    );
  return last;
}

function describeRead(value) {
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/**
 * A file whose tests are long and independent of each other is run by
 * run.mjs as several processes at once (its first lines say
 * `// browser shards: N`); each process is given ORV_BROWSER_SHARD=i/N and
 * registers every N-th test from the i-th, so that together they run each
 * test once. Without the variable every test is registered.
 */
export function shardedTest(test) {
  const [index, count] = (process.env.ORV_BROWSER_SHARD ?? '0/1').split('/').map(Number);
  let seen = 0;
  return (...args) => (seen++ % count === index ? test(...args) : undefined);
}

export function screenshotPath(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}

/** Fills the sign-in form and presses "ورود"; waits for nothing, so a refusal can be read. */
export async function signIn(page, username, password) {
  await page.locator('#username').fill(username);
  await page.locator('#password').fill(password);
  await page.getByRole('button', { name: 'ورود', exact: true }).click();
}

/** Signs in as the administrator with the initial password the program keeps as a setting. */
export async function signInAsAdmin(app, page) {
  await page.locator('#password').waitFor({ timeout: 10_000 });
  await signIn(page, 'admin', await app.invoke('get_setting', { key: 'default_admin_password' }));
  await showingOnMiss(page, 'sign-in-stuck', () => page.locator('.app-header').waitFor());
}

/**
 * Runs `wait`; if it fails, the failure also says what the page showed, and a
 * screenshot named after `name` is kept: a wait that misses only on a busy
 * machine leaves nothing else to read afterwards.
 */
export async function showingOnMiss(page, name, wait) {
  try {
    return await wait();
  } catch (error) {
    await page.screenshot({ path: screenshotPath(`${name}-${Date.now()}.png`) }).catch(() => {});
    const shown = await page
      .locator('body')
      .innerText({ timeout: 2_000 })
      .catch(() => '(unreadable)');
    throw new Error(`${error.message}\nthe page showed: ${shown.slice(0, 800)}`, { cause: error });
  }
}

/**
 * A fresh program instance and a browser page signed in as the administrator.
 * `prepare(context)` runs before the page opens (init scripts, a frozen clock);
 * `close()` ends both. If any step fails, what was started is ended again.
 */
export async function signedInPage({ label, prepare } = {}) {
  const app = await startInstance({ label });
  let browser;
  try {
    browser = await launchBrowser();
    await prepare?.(browser.context);
    const { page, problems } = await openPage(browser.context, app.url);
    await signInAsAdmin(app, page);
    return {
      app,
      browser,
      page,
      problems,
      async close() {
        await browser.close();
        await app.stop();
      },
    };
  } catch (error) {
    await browser?.close();
    await app.stop();
    throw error;
  }
}

export async function menuLabels(page) {
  return page.locator('.app-sidebar-menu .ant-menu-title-content').allInnerTexts();
}

export async function toastText(page, text, timeout = 5_000) {
  await page.locator('.ant-message-notice', { hasText: text }).first().waitFor({ timeout });
}

/**
 * Waits until no animation or transition of a set length is running: the kit
 * fades and recolours elements, and on a busy machine that takes longer than
 * any fixed pause. Endless ones (spinners) do not count.
 */
export async function settled(page, timeout = 15_000) {
  // a motion class still on an element counts as moving, also in the
  // motion's first step, before its animation has started
  await motionEnded(page, timeout);
  await page.waitForFunction(
    () =>
      document
        .getAnimations()
        .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity),
    null,
    { timeout },
  );
}

/**
 * The visible texts whose contrast against the background they are drawn on
 * is below `minimum` (WCAG 2 ratio). The background is the composite of the
 * element's own and its ancestors' background colours; the text colour is
 * weighed by the element's and its ancestors' opacity. Disabled controls are
 * left out, as WCAG leaves them out.
 */
export async function lowContrastTexts(page, minimum = 4.5) {
  await settled(page);
  return page.evaluate((min) => {
    const DISABLED =
      '[disabled], [aria-disabled="true"], .ant-btn-disabled, .ant-menu-item-disabled, .ant-dropdown-menu-item-disabled, ' +
      '.ant-checkbox-wrapper-disabled, .ant-radio-wrapper-disabled, .ant-radio-button-wrapper-disabled, .ant-input-disabled, ' +
      '.ant-switch-disabled, .ant-pagination-disabled, .ant-select-disabled';
    const probe = document.createElement('canvas').getContext('2d');
    const rgba = (text) => {
      probe.clearRect(0, 0, 1, 1);
      probe.fillStyle = '#000';
      probe.fillStyle = text; // normalises every colour syntax the engine knows
      probe.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = probe.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    };
    const over = (top, bottom) => {
      const a = top[3] + bottom[3] * (1 - top[3]);
      if (a === 0) return [0, 0, 0, 0];
      return [0, 1, 2].map((i) => (top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a).concat(a);
    };
    const luminance = ([r, g, b]) => {
      const c = [r, g, b].map((v) => {
        const s = v / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    const background = (el) => {
      const layers = [];
      for (let e = el; e; e = e.parentElement) {
        const bg = rgba(getComputedStyle(e).backgroundColor);
        if (bg[3] > 0) layers.push(bg);
        if (bg[3] >= 1) break;
      }
      let result = [255, 255, 255, 1];
      for (let i = layers.length - 1; i >= 0; i -= 1) result = over(layers[i], result);
      return result;
    };
    const found = [];
    const seen = new Set();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      const el = node.parentElement;
      if (!text || !el || seen.has(el)) continue;
      seen.add(el);
      if (el.closest(DISABLED) || el.closest('script, style, noscript')) continue;
      if (!el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) continue;
      const box = el.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      let opacity = 1;
      for (let e = el; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
      const bg = background(el);
      const colour = rgba(getComputedStyle(el).color);
      const fg = over([colour[0], colour[1], colour[2], colour[3] * opacity], bg);
      const [hi, lo] = [luminance(fg), luminance(bg)].sort((x, y) => y - x);
      const ratio = (hi + 0.05) / (lo + 0.05);
      if (ratio < min)
        found.push(
          `${text.slice(0, 40)} (${ratio.toFixed(2)}: ${fg.slice(0, 3).map(Math.round)} on ${bg.slice(0, 3).map(Math.round)})`,
        );
    }
    return found;
  }, minimum);
}

const CONTROLS =
  'button, a[href], input:not([type="hidden"]), textarea, select, [role="button"], [role="switch"], [role="tab"], ' +
  '[role="checkbox"], [role="radio"], [role="combobox"], [tabindex]';

/**
 * Presses Tab until the focus comes round again (or `limit` presses) and
 * answers what the keyboard cannot reach in `scope`: focusable controls the
 * Tab order skipped, clickable elements that cannot be focused at all, and
 * buttons and switches without a Persian accessible name.
 */
export async function keyboardReport(page, scope = 'body', limit = 400) {
  await page.evaluate(() => {
    for (const el of document.querySelectorAll('[data-tab-seen]')) el.removeAttribute('data-tab-seen');
    document.activeElement?.blur?.();
  });
  for (let i = 0; i < limit; i += 1) {
    await page.keyboard.press('Tab');
    const again = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return false;
      if (el.hasAttribute('data-tab-seen')) return true;
      el.setAttribute('data-tab-seen', '');
      return false;
    });
    if (again) break;
  }
  return page.evaluate(
    ({ scopeSelector, controls }) => {
      const root = document.querySelector(scopeSelector) ?? document.body;
      const shown = (el) =>
        el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }) && el.getBoundingClientRect().width > 0;
      const describe = (el) =>
        `${el.tagName.toLowerCase()}.${[...el.classList].slice(0, 2).join('.')} "${(el.getAttribute('aria-label') ?? el.innerText ?? '').trim().slice(0, 30)}"`;
      const focusable = (el) =>
        el.tabIndex >= 0 &&
        !el.disabled &&
        !el.closest('[inert], [aria-hidden="true"]') &&
        // of a radio group with a choice, only the chosen one is in the Tab order
        !(el.type === 'radio' && !el.checked && [...document.getElementsByName(el.name)].some((r) => r.checked));
      const skipped = [];
      const candidates = [...root.querySelectorAll(controls)].filter((el) => shown(el) && focusable(el));
      for (const el of candidates)
        if (!el.hasAttribute('data-tab-seen') && !el.querySelector('[data-tab-seen]')) skipped.push(describe(el));

      const unreachable = [];
      for (const el of root.querySelectorAll('*')) {
        if (!shown(el) || getComputedStyle(el).cursor !== 'pointer') continue;
        if (el.parentElement && getComputedStyle(el.parentElement).cursor === 'pointer') continue; // judged at the outer one
        const reachable = (e) => e.matches(controls) && e.tabIndex >= 0;
        if (reachable(el) || el.closest(controls) || [...el.querySelectorAll(controls)].some(reachable)) continue;
        // tabs move by arrow keys once their list has the focus (one tab of the list is in the Tab order)
        const tab = el.matches('[role="tab"]') ? el : el.querySelector('[role="tab"]');
        const list = tab?.closest('[role="tablist"]');
        if (list && [...list.querySelectorAll('[role="tab"]')].some((t) => t.tabIndex >= 0)) continue;
        unreachable.push(describe(el));
      }

      const nameOf = (el) => {
        const label = el.getAttribute('aria-label');
        if (label) return label;
        const by = el.getAttribute('aria-labelledby');
        if (by)
          return by
            .split(/\s+/)
            .map((id) => document.getElementById(id)?.innerText ?? '')
            .join(' ');
        return (
          `${el.innerText ?? ''} ${[...(el.labels ?? [])].map((l) => l.innerText).join(' ')}`.trim() ||
          el.getAttribute('title') ||
          ''
        );
      };
      const unnamed = [];
      for (const el of root.querySelectorAll('button, [role="button"], [role="switch"]')) {
        if (!shown(el)) continue;
        // a Persian word, or a bare number such as a page of a list
        const name = nameOf(el).trim();
        if (!/[\u0600-\u06FF]/.test(name) && !/^[0-9]+$/.test(name))
          unnamed.push(`${describe(el)} named "${nameOf(el)}"`);
      }
      return { skipped, unreachable, unnamed };
    },
    { scopeSelector: scope, controls: CONTROLS },
  );
}

// The roles a user works with, as Chromium's accessibility tree spells them:
// each must carry a name a screen reader can speak. A list of choices is left
// out: the kit's list under a select takes no name of its own, and the select
// that opens it carries the one spoken.
const CONTROL_ROLES = new Set([
  'button',
  'link',
  'textbox',
  'searchbox',
  'combobox',
  'checkbox',
  'radio',
  'radiogroup',
  'switch',
  'slider',
  'spinbutton',
  'tab',
  'menuitem',
  'menuitemcheckbox',
  'menuitemradio',
  'treeitem',
]);
// A picture needs no name, but a name it carries is spoken, unless it lies
// inside a control whose content is presentational (a button, a tab…): that
// one is spoken by its own name alone.
const PICTURE_ROLES = new Set(['image', 'img']);
const PRESENTATIONAL_CHILDREN = new Set([
  'button',
  'checkbox',
  'radio',
  'switch',
  'tab',
  'slider',
  'menuitemcheckbox',
  'menuitemradio',
  'option',
  'image',
  'img',
  'progressbar',
  'scrollbar',
  'separator',
]);

// Latin words in a name. A text that is Latin by nature is no English word:
// a number, a code of letters and digits ("S-1", "A4"), an address (web,
// mail or network), a key with its modifier (Ctrl+K); a lone letter is a code's.
const LATIN_BY_NATURE = [
  /\b(?:https?|ftp):\/\/\S+/gi,
  /\b[\w.+-]+@[\w-]+(?:\.[\w-]+)+\b/g,
  /\b(?:localhost|\d{1,3}(?:\.\d{1,3}){3})(?::\d+)?\b/gi,
  /\b(?:Ctrl|Alt|Shift)\+\S+/g,
  /\b[A-Za-z]*\d[\w-]*\b/g,
  // a file's name with its kind, as it lies on the disk
  /\b[\w-]+\.(?:db|sql|xlsx|csv|json|pdf)\b/gi,
];
// The few words the page shows as they are, in Latin, in its own Persian
// labels; a control's name holds its visible words, so the screen reader
// reads what the eye sees. "OrvandiMax" is the program's own name (its logo's
// text), "CRM" the customer-relations screen's name in the menu, "PDF" the
// file kind on the buttons that save or print one, "admin" the built-in
// administrator's user name, typed as it is shown, "API" the SMS gateway
// key's own label («کلید API»), "dravelin" the older cheque program whose
// file the cheque reports import, named as that program names itself.
const LATIN_WORDS_SHOWN = new Set(['OrvandiMax', 'CRM', 'PDF', 'admin', 'API', 'dravelin']);

/** The Latin words of a name that are neither a technical text nor one the page shows on purpose. */
export function englishWords(name) {
  let rest = name;
  for (const pattern of LATIN_BY_NATURE) rest = rest.replace(pattern, ' ');
  return (rest.match(/[A-Za-z]{2,}/g) ?? []).filter((word) => !LATIN_WORDS_SHOWN.has(word));
}

// A finding as `role "name"`, with the element's tag and first classes to find it by.
async function describeAxNode(session, node, role, name) {
  let where = '';
  if (node.backendDOMNodeId) {
    const { node: element } = await session.send('DOM.describeNode', { backendNodeId: node.backendDOMNodeId });
    const attributes = element.attributes ?? [];
    const classes = attributes[attributes.indexOf('class') + 1] ?? '';
    const first = attributes.includes('class') ? classes.split(/\s+/).slice(0, 2).join('.') : '';
    where = ` at ${element.localName}${first ? `.${first}` : ''}`;
  }
  return `${role} "${name.slice(0, 60)}"${where}`;
}

// A field's placeholder goes as soon as something is typed, and many screen
// readers do not speak it at all: a field whose name comes from it alone has
// no name of its own. Chromium lists the sources it tried in order, the one it
// used being the first that holds a value and is not superseded.
function namedByPlaceholderOnly(node) {
  const used = (node.name?.sources ?? []).find(
    (source) => !source.superseded && String(source.value?.value ?? '').trim() !== '',
  );
  return !!used && (used.type === 'placeholder' || /placeholder/.test(used.attribute ?? ''));
}

const axSessions = new WeakMap();
async function axSession(page) {
  let session = axSessions.get(page);
  if (!session) {
    session = await page.context().newCDPSession(page);
    await session.send('Accessibility.enable');
    axSessions.set(page, session);
  }
  return session;
}

/**
 * The names a screen reader hears in `scope` (a selector, the whole page by
 * default), as Chromium computes them from its accessibility tree: every
 * control without a name, and every control or picture whose name holds an
 * English word (a picture inside a button or tab is not spoken on its own).
 * A field named only by its placeholder counts as unnamed.
 * Parts hidden from assistive technology (aria-hidden, not shown) are not in
 * the tree and so not judged. Each finding reads `role "name" at element`.
 */
export async function accessibleNameReport(page, scope) {
  await settled(page);
  const session = await axSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  let inScope = () => true;
  if (scope) {
    const roots = [];
    const { result } = await session.send('Runtime.evaluate', {
      expression: `[...document.querySelectorAll(${JSON.stringify(scope)})]`,
    });
    const { result: items } = await session.send('Runtime.getProperties', {
      objectId: result.objectId,
      ownProperties: true,
    });
    for (const item of items)
      if (item.value?.subtype === 'node') {
        const { node } = await session.send('DOM.describeNode', { objectId: item.value.objectId });
        roots.push(node.backendNodeId);
      }
    await session.send('Runtime.releaseObject', { objectId: result.objectId });
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const within = new Set();
    const walk = (node) => {
      if (!node || within.has(node.nodeId)) return;
      within.add(node.nodeId);
      for (const child of node.childIds ?? []) walk(byId.get(child));
    };
    for (const node of nodes) if (roots.includes(node.backendDOMNodeId)) walk(node);
    if (within.size === 0) throw new Error(`nothing a screen reader reaches matches ${scope}`);
    inScope = (node) => within.has(node.nodeId);
  }
  const parentOf = new Map();
  for (const node of nodes) for (const child of node.childIds ?? []) parentOf.set(child, node);
  const insideControl = (node) => {
    for (let p = parentOf.get(node.nodeId); p; p = parentOf.get(p.nodeId))
      if (!p.ignored && PRESENTATIONAL_CHILDREN.has(p.role?.value)) return true;
    return false;
  };
  const unnamed = [];
  const english = [];
  for (const node of nodes) {
    if (node.ignored || !inScope(node)) continue;
    const role = node.role?.value ?? '';
    const control = CONTROL_ROLES.has(role);
    if (!control && !(PICTURE_ROLES.has(role) && !insideControl(node))) continue;
    const name = String(node.name?.value ?? '')
      .replace(/\s+/g, ' ')
      .trim();
    if (control && (!name || namedByPlaceholderOnly(node)))
      unnamed.push(`${await describeAxNode(session, node, role, name)}${name ? ' (placeholder only)' : ''}`);
    else if (englishWords(name).length) english.push(await describeAxNode(session, node, role, name));
  }
  return { unnamed, english };
}

/** The commands the native table has, read from the generated contract. */
export async function builtCommands() {
  const { readFileSync } = await import('node:fs');
  const text = readFileSync(join(REPO, 'web/src/transport/commands.gen.ts'), 'utf8');
  const list = /COMMAND_NAMES[^=]*=\s*\[([^\]]*)\]/.exec(text);
  if (!list) throw new Error('the contract lists no COMMAND_NAMES');
  return new Set([...list[1].matchAll(/'([a-z0-9_]+)'/g)].map((m) => m[1]));
}

// Opens the invoice form from the button of that name and waits until the
// form has its number from the program, before which it takes no input.
export async function openedInvoiceForm(page, opener = 'فاکتور جدید') {
  await page.getByRole('button', { name: opener }).click();
  const dialog = page.locator('.document-form-dialog');
  await poll(
    () => dialog.getByLabel('شماره سند').inputValue(),
    (v) => v !== '',
    { timeout: 10_000 },
  );
  return dialog;
}

// A document for create_document: no tax, no discount, its payable the
// total, in toman, dated today unless `over` says otherwise.
export function invoiceInput(type, total, over = {}) {
  return {
    document_type: type,
    date: new Date().toISOString().slice(0, 10),
    subtotal: total,
    tax_enabled: false,
    tax_mode: 'percent',
    tax_rate: 0,
    tax_value: 0,
    discount_enabled: false,
    discount_mode: 'percent',
    discount_rate: 0,
    discount_value: 0,
    payable_amount: total,
    adjustment_scope: 'invoice',
    currency_label: 'تومان',
    currency_precision: 0,
    ...over,
  };
}

/**
 * What a user would see wrong in `scope` at the present zoom, as the window
 * draws it: `broken`, the words drawn over two lines (a phone cut in the
 * middle, a title split inside a word); `split`, the elements matching
 * `oneLine` drawn over more than one line (an amount whose currency fell to
 * the next line); `underPinned`, the cells of a table that at the starting
 * scroll position lie partly under its pinned operations column (only the
 * cells matching `clearOf`, when given); `sideways`, the boxes that scroll
 * sideways. Each finding is a short text of what it holds.
 */
export async function layoutFaults(page, scope, { oneLine = null, clearOf = null } = {}) {
  await settled(page);
  return page.evaluate(
    ({ scope, oneLine, clearOf }) => {
      const roots = [...document.querySelectorAll(scope)];
      if (roots.length === 0) throw new Error(`nothing matches ${scope}`);
      const shown = (el) => el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true });
      // the lines a range is drawn on: boxes whose tops differ by more than half a line
      const lines = (range, el) => {
        const half = parseFloat(getComputedStyle(el).fontSize) / 2;
        const tops = [];
        for (const r of range.getClientRects())
          if (r.width > 0.5 && !tops.some((t) => Math.abs(t - r.top) < half)) tops.push(r.top);
        return tops.length;
      };
      const broken = [];
      const split = [];
      const underPinned = [];
      const sideways = [];
      for (const root of roots) {
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const el = node.parentElement;
          if (!el || el.closest('svg, input, textarea, [aria-hidden="true"]') || !shown(el)) continue;
          for (const m of node.data.matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(node, m.index);
            range.setEnd(node, m.index + m[0].length);
            if (lines(range, el) > 1) broken.push(m[0]);
          }
        }
        if (oneLine)
          for (const el of root.querySelectorAll(oneLine)) {
            if (!shown(el)) continue;
            const range = document.createRange();
            range.selectNodeContents(el);
            if (lines(range, el) > 1) split.push(el.innerText.replace(/\s+/g, ' ').trim());
          }
        for (const tr of root.querySelectorAll('.ant-table-thead tr, .ant-table-tbody tr.ant-table-row')) {
          const pinned = tr.querySelector(':scope > .ant-table-cell-fix-end')?.getBoundingClientRect();
          if (!pinned) continue;
          for (const c of tr.children) {
            if (c.matches('.ant-table-cell-fix-end, .ant-table-cell-fix-start')) continue;
            if (clearOf && !c.matches(clearOf)) continue;
            const box = c.getBoundingClientRect();
            // right to left: the pinned column is at the row's left end
            if (box.width > 0 && box.left < pinned.right - 1 && box.right > pinned.left)
              underPinned.push(c.innerText.replace(/\s+/g, ' ').trim().slice(0, 30));
          }
        }
        for (const e of [root, ...root.querySelectorAll('*')]) {
          if (!/auto|scroll/.test(getComputedStyle(e).overflowX) || !shown(e)) continue;
          if (e.scrollWidth > e.clientWidth + 1)
            sideways.push(`${e.tagName.toLowerCase()}.${[...e.classList].join('.')}`);
        }
      }
      const page = document.scrollingElement;
      if (page.scrollWidth > page.clientWidth + 1) sideways.push('the page');
      return { broken, split, underPinned, sideways };
    },
    { scope, oneLine, clearOf },
  );
}
