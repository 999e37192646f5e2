// A screen's chunks against the real program: opened from the side menu of the
// drawn dashboard, a screen asks for every chunk it imports (directly or through
// other chunks) together with its own, not one level at a time as each arrives
// and names the next. Each level cost a round trip to the host on the click's way
// to the screen. The screen's own chunk is held back here: whatever the page asks
// for meanwhile it learned without it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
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

// The contact list: drawn at once from the contacts read at sign-in, so the
// fetch of its chunks is most of the way from the click to its rows.
const SCREENS = [{ menu: 'اشخاص', chunk: 'ContactList', shown: '.contact-list' }];

const chunkName = (url) => new URL(url).pathname.split('/').pop();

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

  // The dashboard drawn and still; then the scripts asked for from the click on
  // `menu` on. With `hold`, the response of each script it names waits for `release`.
  async function fromMenu(menu, hold = null) {
    const { page, problems } = await openPage(browser.context, app.url);
    // a page after the first finds the session the first one signed in
    await page.locator('#password, .app-sidebar-menu').first().waitFor({ timeout: 60_000 });
    if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
    await page.locator('.app-sidebar-menu').waitFor();
    await settled(page);
    const asked = [];
    let release;
    const released = new Promise((resolve) => (release = resolve));
    // Routing leaves the HTTP cache out, so every chunk the page needs is asked for here.
    await page.route('**/assets/*.js', async (route) => {
      if (hold?.(chunkName(route.request().url()))) await released;
      await route.continue();
    });
    page.on('request', (request) => {
      if (request.resourceType() === 'script' || request.url().endsWith('.js')) asked.push(chunkName(request.url()));
    });
    await page
      .locator('.app-sidebar-menu .ant-menu-item')
      .filter({ hasText: new RegExp(`^${menu}$`) })
      .click();
    return { page, problems, asked, release };
  }

  for (const { menu, chunk, shown } of SCREENS) {
    test(`${menu}: the chunks it imports are asked for before its own chunk has come`, async () => {
      const free = await fromMenu(menu);
      await free.page.locator(shown).waitFor({ timeout: 60_000 });
      const needed = [...new Set(free.asked)].filter((name) => !name.startsWith(`${chunk}-`));
      assert.ok(
        free.asked.some((name) => name.startsWith(`${chunk}-`)),
        `the screen's chunk ${chunk} was not asked for`,
      );
      // a screen whose imports the dashboard had already brought would show nothing here
      assert.ok(needed.length > 0, `${menu} asked for no chunk besides its own`);
      await free.page.close();

      const held = await fromMenu(menu, (name) => name.startsWith(`${chunk}-`));
      try {
        const asked = await readUntil(
          () => new Set(held.asked),
          (seen) => needed.every((name) => seen.has(name)),
          { timeout: 15_000 },
        );
        const late = needed.filter((name) => !asked.has(name));
        assert.deepEqual(late, [], `asked for only once the screen's chunk had come: ${late.join(', ')}`);
      } finally {
        held.release();
      }
      await held.page.locator(shown).waitFor({ timeout: 60_000 });
      assert.deepEqual(await held.problems(), []);
      await held.page.close();
    });
  }
});
