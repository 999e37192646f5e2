// A screen's chunks against the real program. Once the dashboard is drawn,
// the page fetches the screens of its side menu in its idle moments, so that a
// screen opened from the menu is drawn with the click; and a screen's chunk,
// fetched ahead or with a click, comes with every chunk it imports (directly or
// through other chunks) asked for together with its own, not one level at a
// time as each arrives and names the next: each level cost a round trip to the
// host. The screen's own chunk is held back here: whatever the page asks for
// meanwhile it learned without it.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  binaryMissingReason,
  launchBrowser,
  openPage,
  readUntil,
  settled,
  signInAsAdmin,
  startInstance,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const SCREENS = [{ menu: 'اشخاص', chunk: 'ContactList', shown: '.contact-list' }];

const chunkName = (url) => new URL(url).pathname.split('/').pop();
const assets = fileURLToPath(new URL('../../dist/assets/', import.meta.url));

// The chunks a built chunk imports statically, through the chunks it imports
// in turn (a dynamic import is fetched only when it runs, and is left out).
function importsUnder(file) {
  const found = new Set();
  const visit = (name) => {
    for (const [, imported] of readFileSync(assets + name, 'utf8').matchAll(
      /\bimport\s*(?:[^'"();]*?\bfrom\s*)?"\.\/([^"]+\.js)"/g,
    ))
      if (!found.has(imported)) {
        found.add(imported);
        visit(imported);
      }
  };
  visit(file);
  return found;
}

describe("a screen's chunks", { skip: missing ?? false, timeout: 300_000 }, () => {
  let app;
  let browser;

  before(async () => {
    app = await startInstance({ label: 'screen chunks instance' });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  // The signed-in page, with every script it asks for noted from its start;
  // with `hold`, the response of each script it names waits for `release`.
  async function signedIn(hold = null) {
    const asked = [];
    const arrived = [];
    let release;
    const released = new Promise((resolve) => (release = resolve));
    // Routing leaves the HTTP cache out, so every chunk the page needs is asked for here.
    await browser.context.route('**/assets/*.js', async (route) => {
      if (hold?.(chunkName(route.request().url()))) await released;
      await route.continue();
    });
    const noteAsked = (request) => {
      if (request.resourceType() === 'script' || request.url().endsWith('.js')) asked.push(chunkName(request.url()));
    };
    const noteArrived = (request) => {
      if (request.url().endsWith('.js')) arrived.push(chunkName(request.url()));
    };
    browser.context.on('request', noteAsked);
    browser.context.on('requestfinished', noteArrived);
    const { page, problems } = await openPage(browser.context, app.url);
    // a page after the first finds the session the first one signed in
    await page.locator('#password, .app-sidebar-menu').first().waitFor({ timeout: 60_000 });
    if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
    await page.locator('.app-sidebar-menu').waitFor();
    const close = async () => {
      release();
      browser.context.off('request', noteAsked);
      browser.context.off('requestfinished', noteArrived);
      await browser.context.unrouteAll({ behavior: 'wait' });
      await page.close();
    };
    return { page, problems, asked, arrived, release, close };
  }

  const openFromMenu = (page, menu) =>
    page
      .locator('.app-sidebar-menu .ant-menu-item')
      .filter({ hasText: new RegExp(`^${menu}$`) })
      .click();

  for (const { menu, chunk, shown } of SCREENS) {
    const own = readdirChunk(chunk);

    test(`${menu}: fetched ahead once the dashboard is drawn, it is opened from the menu with no script to fetch`, async () => {
      const open = await signedIn();
      try {
        const arrived = await readUntil(
          () => new Set(open.arrived),
          (names) => names.has(own),
          { timeout: 30_000 },
        );
        assert.ok(arrived.has(own), `the screen's chunk ${own} was not fetched ahead`);
        await settled(open.page);
        const before = open.asked.length;
        await openFromMenu(open.page, menu);
        await open.page.locator(shown).waitFor({ timeout: 60_000 });
        // the fetches ahead may still be going on, for the screens after it
        const screenParts = new Set([own, ...importsUnder(own)]);
        const withClick = open.asked.slice(before).filter((name) => screenParts.has(name));
        assert.deepEqual(withClick, [], "the screen's scripts asked for with the click");
        assert.deepEqual(await open.problems(), []);
      } finally {
        await open.close();
      }
    });

    test(`${menu}: the chunks it imports are asked for before its own chunk has come`, async () => {
      const needed = importsUnder(own);
      assert.ok(needed.size > 0, `${own} imports no chunk`);
      const held = await signedIn((name) => name === own);
      try {
        const asked = await readUntil(
          () => new Set(held.asked),
          (seen) => seen.has(own) && [...needed].every((name) => seen.has(name)),
          { timeout: 30_000 },
        );
        assert.ok(asked.has(own), `the screen's chunk ${own} was not asked for`);
        const late = [...needed].filter((name) => !asked.has(name));
        assert.deepEqual(late, [], `asked for only once the screen's chunk had come: ${late.join(', ')}`);
        held.release();
        await openFromMenu(held.page, menu);
        await held.page.locator(shown).waitFor({ timeout: 60_000 });
        assert.deepEqual(await held.problems(), []);
      } finally {
        await held.close();
      }
    });
  }
});

// The file of a screen's chunk in the build.
function readdirChunk(chunk) {
  const files = readdirSync(assets).filter((name) => name.startsWith(`${chunk}-`) && name.endsWith('.js'));
  assert.equal(files.length, 1, `one built chunk for ${chunk}: ${files.join(', ')}`);
  return files[0];
}
