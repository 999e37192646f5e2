// Runs the real program in browser mode for the page's browser tests: each
// instance gets a fresh home folder, a free port and the test hooks.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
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

/** Starts the program in browser mode; resolves once it printed its address. */
export async function startInstance({ home, port, label = 'orvandimax' } = {}) {
  const folder = home ?? mkdtempSync(join(tmpdir(), 'orv-page-'));
  mkdirSync(join(folder, '.local', 'share'), { recursive: true });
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

export async function launchBrowser() {
  if (!existsSync(CHROMIUM)) throw new Error(`Chromium is missing at ${CHROMIUM}: run bash scripts/install-deps.sh`);
  const profile = mkdtempSync(join(tmpdir(), 'orv-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1400, height: 900 },
    locale: 'fa-IR',
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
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

export async function poll(read, check, { timeout = 5_000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await read();
    if (check(last)) return last;
    if (Date.now() > end) return last;
    await new Promise((r) => setTimeout(r, interval));
  }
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
  await page.locator('.app-header').waitFor();
}

export async function menuLabels(page) {
  return page.locator('.app-sidebar-menu .ant-menu-title-content').allInnerTexts();
}

export async function toastText(page, text, timeout = 5_000) {
  await page.locator('.ant-message-notice', { hasText: text }).first().waitFor({ timeout });
}
