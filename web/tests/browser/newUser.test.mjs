// The page as a new user meets it, against the real program: the loading state
// of the first start, where a sign-in lands, the fit of the shell at every
// zoom, no call of a command the table lacks, contrast in the dark theme, the
// keyboard, and the screens fetched only when opened.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  builtCommands,
  accessibleNameReport,
  keyboardReport,
  launchBrowser,
  lowContrastTexts,
  menuLabels,
  poll,
  settled,
  screenshotPath,
  signIn,
  startInstance,
  binaryMissingReason,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

// The product form is part of the list's chunk set (the list opens it in a dialog).
const SCREEN_CHUNKS = /\/assets\/(SettingsPage|UsersRolesPage|ProductList|DocumentList|DashboardPage)-[\w-]+\.js$/;

async function setZoom(page, factor) {
  await page.evaluate((z) => localStorage.setItem('uiZoomOverride', String(z)), factor);
  await page.reload();
  await page.locator('.app-footer').waitFor();
  await page.locator('.dashboard').first().waitFor();
  await page.waitForTimeout(300);
}

async function shellFit(page) {
  return page.evaluate(() => {
    const shell = document.querySelector('.app-main-column').parentElement.getBoundingClientRect();
    const footer = document.querySelector('.app-footer').getBoundingClientRect();
    const support = document.querySelector('.app-sidebar').getBoundingClientRect();
    return {
      shell: [shell.left, shell.top, shell.width, shell.height].map(Math.round),
      viewport: [0, 0, innerWidth, innerHeight],
      footerInside: footer.top >= 0 && footer.bottom <= innerHeight + 0.5 && footer.height > 0,
      sidebarBottom: Math.round(support.bottom),
      scrolls: document.scrollingElement.scrollHeight > innerHeight + 1,
    };
  });
}

async function expectContrast(page, where) {
  await page.mouse.move(1, 1);
  await page.waitForTimeout(100); // lets the hover's transitions start, which the check then waits out
  const low = await lowContrastTexts(page);
  assert.deepEqual(low, [], `${where}: texts below 4.5:1`);
}

describe('the page as a new user meets it', { skip: missing ?? false, timeout: 300_000 }, () => {
  let app;
  let browser;
  let page;
  let problems;
  const calls = [];
  const consoleErrors = [];
  const scripts = [];

  before(async () => {
    app = await startInstance({ label: 'new-user instance' });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('a loading state shows before the script runs; the sign-in then waits in the empty password field', async () => {
    // the page's entry script is held back, as on a slow first start
    let release;
    const held = new Promise((r) => {
      release = r;
    });
    await browser.context.route(/\/assets\/index-[\w-]+\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    // The signed-in layout and the screens may be fetched ahead while the
    // sign-in waits, but the sign-in must not wait for them: they are held
    // back until its form is ready.
    let signInReady;
    const formShown = new Promise((r) => {
      signInReady = r;
    });
    const SIGNED_IN_CODE = (url) =>
      SCREEN_CHUNKS.test(url.pathname) || /\/assets\/MainLayout-[\w-]+\.js$/.test(url.pathname);
    await browser.context.route(SIGNED_IN_CODE, async (route) => {
      await formShown;
      await route.continue();
    });
    page = await browser.context.newPage();
    page.on('console', (m) => {
      if (m.type() === 'error') consoleErrors.push(m.text());
    });
    page.on('request', (r) => {
      if (r.url().includes('/__host/invoke')) calls.push(r.postDataJSON()?.cmd);
      if (r.url().endsWith('.js')) scripts.push(new URL(r.url()).pathname);
    });
    await page.goto(app.url, { waitUntil: 'commit' });
    const loading = page.locator('.boot-loading');
    await loading.waitFor({ timeout: 5_000 });
    assert.match(await loading.innerText(), /در حال بارگذاری برنامه/);
    await page.screenshot({ path: screenshotPath('first-start-loading.png') });
    release();
    await page.locator('#password').waitFor({ timeout: 30_000 });
    await browser.context.unroute(/\/assets\/index-[\w-]+\.js$/);
    await poll(
      () => page.evaluate(() => document.activeElement?.id),
      (id) => id === 'password',
    );
    assert.equal(
      await page.evaluate(() => document.activeElement?.id),
      'password',
      'the user name is filled in, so the password',
    );
    assert.equal(await page.title(), 'ورود به سیستم — OrvandiMax');
    for (const id of ['username', 'password'])
      assert.equal(await page.locator(`#${id}`).getAttribute('dir'), 'ltr', id);
    // (the route stays: from now on it lets every request through at once)
    signInReady();
    // the served document keeps the product's own title until the script names the screen
    const served = await (await fetch(app.url)).text();
    assert.match(served, /<title>OrvandiMax — صدور فاکتور فروش<\/title>/);
    assert.match(served, /class="boot-loading"/);
    problems = async () => [];
  });

  test('the sign-in form is readable and reachable by keyboard, and a screen reader hears it in Persian', async () => {
    await expectContrast(page, 'sign-in');
    const report = await keyboardReport(page, '.sign-in-screen');
    assert.deepEqual(report, { skipped: [], unreachable: [], unnamed: [] });
    assert.deepEqual(await accessibleNameReport(page, '.sign-in-screen'), { unnamed: [], english: [] });
  });

  test('the administrator lands on the first screen he may open; an unknown address says so in Persian', async () => {
    await signIn(page, 'admin', await app.invoke('get_setting', { key: 'default_admin_password' }));
    await page.locator('.app-header').waitFor();
    await poll(
      () => new URL(page.url()).pathname,
      (p) => p === '/dashboard',
    );
    assert.equal(
      new URL(page.url()).pathname,
      '/dashboard',
      'the dashboard is the first built screen of the route table',
    );
    await page.locator('.dashboard').first().waitFor();
    assert.equal(await page.title(), 'داشبورد — OrvandiMax');
    // the opened screen first; after it, in idle moments, only the menu's screens, in its order
    const fetched = scripts.filter((s) => SCREEN_CHUNKS.test(s)).map((s) => s.split('/').pop().split('-')[0]);
    const inMenuOrder = ['DashboardPage', 'DocumentList', 'ProductList', 'SettingsPage', 'UsersRolesPage'];
    assert.deepEqual(
      fetched,
      inMenuOrder.slice(0, Math.max(fetched.length, 1)),
      'the opened screen first, then the menu in order',
    );

    await page.locator('.app-sidebar-menu').getByText('کاربران و نقش‌ها').click();
    await page.locator('.users-roles-page').waitFor();
    assert.equal(await page.title(), 'کاربران و نقش‌ها — OrvandiMax');
    assert.ok(
      scripts.some((s) => /UsersRolesPage-/.test(s)),
      'the second screen is fetched when opened',
    );

    await page.evaluate(() => {
      history.pushState({}, '', '/no-such-place');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    const empty = page.locator('.empty-screen-unknown-path');
    await empty.waitFor();
    assert.match(await empty.innerText(), /این صفحه پیدا نشد/);
    await empty.getByRole('button', { name: 'رفتن به صفحه نخست' }).click();
    await poll(
      () => new URL(page.url()).pathname,
      (p) => p === '/dashboard',
    );
    assert.equal(new URL(page.url()).pathname, '/dashboard');
  });

  test('at every zoom from 0.7 to 1.5 the shell fills the window exactly and the footer shows', async () => {
    for (const factor of [0.7, 0.85, 1, 1.25, 1.5]) {
      await setZoom(page, factor);
      const fit = await shellFit(page);
      assert.deepEqual(fit.shell, fit.viewport, `zoom ${factor}: the shell's box is the window`);
      assert.ok(fit.footerInside, `zoom ${factor}: the footer is inside the window`);
      assert.equal(fit.sidebarBottom, fit.viewport[3], `zoom ${factor}: the side bar reaches the bottom`);
      assert.equal(fit.scrolls, false, `zoom ${factor}: the document itself does not scroll`);
    }
    for (const theme of ['light', 'dark']) {
      await app.invoke('set_setting', { key: 'theme', value: theme });
      for (const factor of [0.85, 1.5]) {
        await setZoom(page, factor);
        await page.waitForTimeout(400);
        await page.screenshot({ path: screenshotPath(`shell-${theme}-${factor}.png`) });
      }
    }
    await app.invoke('set_setting', { key: 'theme', value: 'light' });
    await setZoom(page, 1);
  });

  test('in the dark theme every text of the built screens keeps 4.5:1 against its background', async () => {
    await app.invoke('set_setting', { key: 'theme', value: 'dark' });
    await page.goto(new URL('/settings', app.origin).href);
    await page.locator('.settings-page').waitFor();
    await poll(
      () => page.evaluate(() => document.documentElement.classList.contains('dark')),
      (d) => d,
    );
    const headers = page.locator('.settings-page .ant-collapse-header');
    const titles = (await headers.allInnerTexts()).map((t) => t.trim());
    assert.ok(titles.length >= 5, titles.join(', '));
    for (const title of titles) {
      await headers.filter({ hasText: title }).first().click();
      await page.waitForTimeout(400);
      await expectContrast(page, `settings, ${title}`);
      await page.screenshot({ path: screenshotPath(`dark-settings-${titles.indexOf(title)}.png`), fullPage: false });
    }

    await page.locator('.app-sidebar-menu').getByText('کاربران و نقش‌ها').click();
    await page.locator('.users-table').waitFor();
    await expectContrast(page, 'users');
    await page.getByRole('button', { name: 'کاربر جدید' }).click();
    const dialog = page.locator('.user-dialog');
    await dialog.locator('.form-section').first().waitFor();
    await expectContrast(page, 'new-user dialog');
    await page.screenshot({ path: screenshotPath('dark-new-user.png') });
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await dialog.waitFor({ state: 'hidden' });

    await page.getByRole('tab', { name: 'نقش‌ها و مجوزها' }).click();
    await page.locator('.role-card').first().waitFor();
    await expectContrast(page, 'roles');
    await page.locator('.role-card').first().getByRole('button', { name: 'مجوزها' }).click();
    await page.locator('.role-permissions-dialog .permission-group').first().waitFor();
    await expectContrast(page, 'permissions dialog');
    await page.screenshot({ path: screenshotPath('dark-permissions.png') });
    await page.locator('.role-permissions-dialog').getByRole('button', { name: 'انصراف' }).click();

    await page.getByRole('tab', { name: 'گزارش فعالیت' }).click();
    await page.locator('.activity-figure-sales').waitFor();
    await expectContrast(page, 'activity report');
    await page.screenshot({ path: screenshotPath('dark-activity.png') });
    await app.invoke('set_setting', { key: 'theme', value: 'light' });
  });

  test('every control of the built screens is reached by Tab and has a Persian name; dialogs open in their first field', async () => {
    await page.goto(new URL('/settings', app.origin).href);
    await page.locator('.settings-page').waitFor();
    const headers = page.locator('.settings-page .ant-collapse-header');
    for (const title of ['ظاهر و داشبورد', 'فاکتور', 'تنظیمات انبار و موجودی']) {
      await headers.filter({ hasText: title }).first().click();
      await page.waitForTimeout(300);
      assert.deepEqual(await keyboardReport(page), { skipped: [], unreachable: [], unnamed: [] }, `settings, ${title}`);
    }

    await page.goto(new URL('/users-roles', app.origin).href);
    await page.locator('.users-table').waitFor();
    assert.deepEqual(await keyboardReport(page), { skipped: [], unreachable: [], unnamed: [] }, 'users');
    await page.getByRole('button', { name: 'کاربر جدید' }).click();
    const dialog = page.locator('.user-dialog');
    await dialog.locator('#username').waitFor();
    await poll(
      () => page.evaluate(() => document.activeElement?.id),
      (id) => id === 'username',
    );
    assert.equal(
      await page.evaluate(() => document.activeElement?.id),
      'username',
      'the new-user dialog opens in its first field',
    );
    // The dialog puts the keyboard in its first field once its opening has
    // ended; the walk below starts from no focus, so it waits for that end.
    await settled(page);
    await poll(
      () => page.evaluate(() => [...(document.querySelector('.user-dialog')?.classList ?? [])].join(' ')),
      (classes) => classes !== '' && !/-(appear|enter)/.test(classes),
    );
    assert.deepEqual(
      await keyboardReport(page, '.user-dialog'),
      { skipped: [], unreachable: [], unnamed: [] },
      'new-user dialog',
    );
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await dialog.waitFor({ state: 'hidden' });
  });

  test('the administrator edit dialog and the permissions dialog fit: aligned fields, whole placeholder, roomy choices', async () => {
    await page.locator('.users-table tbody tr', { hasText: 'admin' }).getByRole('button', { name: 'ویرایش' }).click();
    const dialog = page.locator('.user-dialog');
    await dialog.locator('#password').waitFor();
    await page.waitForTimeout(400);
    await page.screenshot({ path: screenshotPath('admin-edit.png') });
    await dialog.locator('#password').fill('x');
    await dialog.locator('#password_confirm').waitFor();
    await page.screenshot({ path: screenshotPath('admin-edit-typed.png') });
    const boxes = await dialog.evaluate(() =>
      ['password', 'password_confirm'].map((id) => {
        const box = document.getElementById(id).closest('.ant-input-affix-wrapper').getBoundingClientRect();
        return { top: Math.round(box.top), height: Math.round(box.height) };
      }),
    );
    assert.deepEqual(boxes[0], boxes[1], 'the two password fields stand level');
    await dialog.locator('#password').fill('');
    const placeholder = await dialog.locator('#password').evaluate((input) => {
      const style = getComputedStyle(input);
      const probe = document.createElement('canvas').getContext('2d');
      probe.font = `${style.fontSize} ${style.fontFamily}`;
      return {
        needed: probe.measureText(input.placeholder).width,
        room: input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
      };
    });
    assert.ok(placeholder.needed <= placeholder.room, `the placeholder fits: ${JSON.stringify(placeholder)}`);
    await page.screenshot({ path: screenshotPath('admin-edit.png') });
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await dialog.waitFor({ state: 'hidden' });

    await page.getByRole('button', { name: 'کاربر جدید' }).click();
    const roles = page.locator('.user-dialog .ant-checkbox-wrapper');
    await roles.first().waitFor();
    // the lines a role's name takes: the distinct tops of its text's line boxes
    const lines = await roles.evaluateAll((labels) =>
      labels.map((l) => {
        const walker = document.createTreeWalker(l, NodeFilter.SHOW_TEXT);
        const bottoms = new Set();
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const range = document.createRange();
          range.selectNodeContents(node);
          for (const r of range.getClientRects()) if (r.width > 0) bottoms.add(Math.round(r.bottom));
        }
        return bottoms.size;
      }),
    );
    assert.ok(
      lines.every((n) => n === 1),
      `every role name on one line: ${lines}`,
    );
    await page.screenshot({ path: screenshotPath('new-user.png') });
    await page.locator('.user-dialog').getByRole('button', { name: 'انصراف' }).click();

    await page.getByRole('tab', { name: 'نقش‌ها و مجوزها' }).click();
    await page.locator('.role-card').first().getByRole('button', { name: 'مجوزها' }).click();
    const permissions = page
      .locator('.role-permissions-dialog .ant-modal-container, .role-permissions-dialog .ant-modal-content')
      .first();
    await page.locator('.role-permissions-dialog .permission-group').first().waitFor();
    const box = await permissions.boundingBox();
    const height = await page.evaluate(() => innerHeight);
    assert.ok(
      box.y >= 0 && box.y + box.height <= height,
      `the permissions dialog is inside the window: ${JSON.stringify(box)} of ${height}`,
    );
    await page.locator('.role-permissions-dialog').getByRole('button', { name: 'ذخیره مجوزها' }).waitFor();
    assert.ok(await page.locator('.role-permissions-dialog').getByRole('button', { name: 'ذخیره مجوزها' }).isVisible());
    await page.screenshot({ path: screenshotPath('permissions.png') });
    await page.locator('.role-permissions-dialog').getByRole('button', { name: 'انصراف' }).click();
  });

  test('a user whose rights open no other screen still has the calendar', async () => {
    const roles = await app.invoke('get_roles');
    const viewer = roles.find((r) => r.name === 'viewer');
    const permissions = await app.invoke('get_permissions');
    const reports = permissions.find((p) => p.key === 'reports.view');
    await app.invoke('set_role_permissions', { payload: { role_id: viewer.id, permission_ids: [reports.id] } });
    await app.invoke('create_user', {
      payload: { username: 'reports2', full_name: 'کاربر گزارش', password: 'pass-1234', role_ids: [viewer.id] },
    });
    await page.locator('.app-footer').getByRole('button', { name: 'خروج' }).click();
    await page.locator('#password').waitFor();
    await signIn(page, 'reports2', 'pass-1234');
    await page.locator('.app-header').waitFor();
    // The dashboard and the calendar are every signed-in user's, so no one is
    // left with nothing open; the reports right opens profit and loss.
    assert.deepEqual(await menuLabels(page), ['داشبورد', 'تقویم مالی', 'سود و زیان']);
    await page.locator('.dashboard').first().waitFor();
    assert.equal(await page.locator('.empty-screen-nothing-open').count(), 0);
    await page.screenshot({ path: screenshotPath('calendar-only.png') });
  });

  test('over all of this no command the table lacks was called, and nothing failed in the console', async () => {
    await page.waitForTimeout(6_000); // longer than the heartbeat's period
    const built = await builtCommands();
    assert.ok(calls.length > 10, `the page called the program: ${calls.length}`);
    assert.deepEqual([...new Set(calls.filter((c) => !built.has(c)))], []);
    assert.deepEqual(consoleErrors, []);
    const footer = await page.locator('.app-footer').innerText();
    assert.ok(!footer.includes('پایگاه داده‌ای وصل نیست'), footer);
    assert.equal(await page.getByRole('button', { name: 'اعلان‌ها' }).count(), 1, 'the bell of the notifications');
    assert.deepEqual(await problems(), []);
  });
});
