// The page against the real program in browser mode: first start, sign-in, the
// shell's menu, theme and zoom, the exit prompt, and client mode over HTTP.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  binaryMissingReason,
  builtCommands,
  freePort,
  launchBrowser,
  menuLabels,
  openPage,
  poll,
  screenshotPath,
  signIn,
  startInstance,
  waitForExit,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const WRONG_PASSWORD = 'نام کاربری یا رمز عبور نادرست است';

function persianCalendarParts(date = new Date()) {
  const parts = new Intl.DateTimeFormat('fa-IR-u-ca-persian', { year: 'numeric', month: 'long' }).formatToParts(date);
  return { year: parts.find((p) => p.type === 'year').value, month: parts.find((p) => p.type === 'month').value };
}

async function signOutFromFooter(page) {
  await page.locator('.app-footer').getByRole('button', { name: 'خروج' }).click();
  await page.locator('#password').waitFor();
}

describe('the page on a fresh installation', { skip: missing ?? false, timeout: 180_000 }, () => {
  let app;
  let browser;
  let page;
  let problems;
  let initialPassword;
  let recoveryCodes;

  before(async () => {
    app = await startInstance({ label: 'desktop instance' });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('first start creates the administrator and warns while the initial password is unchanged', async () => {
    assert.equal(await app.invoke('is_admin_password_default'), false, 'no administrator before the page is shown');
    ({ page, problems } = await openPage(browser.context, app.url));
    // the token moved from the address into session storage
    assert.equal(new URL(page.url()).hash, '');
    const warning = page.locator('.default-password-warning');
    // the warning comes with the check's answer, after the screen: nothing
    // the user may be about to press moves for it
    const signInButton = page.getByRole('button', { name: 'ورود', exact: true });
    await signInButton.waitFor();
    const shown = await signInButton.boundingBox();
    await warning.waitFor({ timeout: 10_000 });
    assert.deepEqual(await signInButton.boundingBox(), shown);
    assert.match(await warning.innerText(), /پس از ورود، رمز را عوض کنید و کدهای بازیابی را دریافت کنید\./);
    assert.equal(await app.invoke('is_admin_password_default'), true);
    assert.equal(await page.locator('#username').inputValue(), 'admin');
    assert.equal(await page.locator('html').getAttribute('dir'), 'rtl');
    assert.equal(await page.title(), 'ورود به سیستم — OrvandiMax');
    // no server address button outside client mode
    assert.equal(await page.getByRole('button', { name: 'تنظیم اتصال سرور' }).count(), 0);
    await page.screenshot({ path: screenshotPath('sign-in.png') });
    initialPassword = await app.invoke('get_setting', { key: 'default_admin_password' });
    assert.equal(typeof initialPassword, 'string');
  });

  test('a wrong password is refused twice over; the administrator then signs in', async () => {
    await signIn(page, 'admin', `${initialPassword}-wrong`);
    await page.getByText(WRONG_PASSWORD).first().waitFor();
    assert.equal(await page.locator('.ant-alert-error').innerText(), WRONG_PASSWORD);
    assert.ok((await page.locator('.ant-message').innerText()).includes(WRONG_PASSWORD), 'the toast repeats the text');

    await signIn(page, 'admin', initialPassword);
    await page.getByText('ورود موفق').waitFor();
    await page.locator('.app-header').waitFor();
    const { year, month } = persianCalendarParts();
    const today = await page.locator('.header-date').innerText();
    assert.ok(today.includes(year) && today.includes(month), `the header shows today in the Jalali calendar: ${today}`);
    const footer = await page.locator('.app-footer').innerText();
    assert.ok(footer.includes('مدیر سیستم') && footer.includes('مدیر'), footer);

    // the signed-in user lives in the native process, so a reload keeps the session
    await page.reload();
    await page.locator('.app-header').waitFor();
    assert.deepEqual(await problems(), []);
  });

  test('theme switch and zoom rules', async () => {
    const html = page.locator('html');
    assert.equal(await html.getAttribute('data-density'), 'mid', 'a 1400 px screen is of mid density');
    assert.equal(await html.evaluate((el) => el.classList.contains('dark')), false);
    await page.waitForTimeout(500);
    await page.screenshot({ path: screenshotPath('shell-light.png') });

    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    assert.equal(await html.evaluate((el) => el.classList.contains('dark')), true);
    assert.equal(
      await poll(
        () => app.invoke('get_setting', { key: 'theme' }),
        (v) => v === 'dark',
      ),
      'dark',
    );
    await page.mouse.move(700, 450);
    await page.waitForTimeout(500); // the kit's colour transitions
    await page.screenshot({ path: screenshotPath('shell-dark.png') });

    // the stored choice survives a reload
    await page.reload();
    await page.locator('.app-header').waitFor();
    assert.equal(await html.evaluate((el) => el.classList.contains('dark')), true);
    await page.getByRole('button', { name: 'حالت روشن' }).click();
    assert.equal(
      await poll(
        () => app.invoke('get_setting', { key: 'theme' }),
        (v) => v === 'light',
      ),
      'light',
    );

    const zoom = () => html.evaluate((el) => el.style.getPropertyValue('zoom'));
    const override = () => page.evaluate(() => localStorage.getItem('uiZoomOverride'));
    assert.equal(await zoom(), '1', 'the default factor of a 1400 px screen');
    await page.keyboard.press('Control+Equal');
    assert.equal(await override(), '1.1');
    assert.equal(await zoom(), '1.1');
    await page.keyboard.press('Control+Minus');
    await page.keyboard.press('Control+Minus');
    assert.equal(await override(), '0.9');
    await page.keyboard.press('Control+0');
    assert.equal(await override(), null);
    assert.equal(await zoom(), '1');
    await page.getByRole('button', { name: 'بزرگ کردن نوشته‌ها و آیتم‌ها' }).click();
    assert.equal(await override(), '1.1');
    await page.keyboard.press('Control+0');
    assert.deepEqual(await problems(), []);
  });

  test('a user of a restricted role sees only the rows of their permissions', async () => {
    const roles = await app.invoke('get_roles');
    const viewer = roles.find((r) => r.name === 'viewer');
    assert.ok(viewer, `a viewer role exists: ${JSON.stringify(roles)}`);
    const permissions = await app.invoke('get_permissions');
    const reports = permissions.find((p) => p.key === 'reports.view');
    assert.ok(reports, 'the reports.view permission exists');
    await app.invoke('set_role_permissions', { payload: { role_id: viewer.id, permission_ids: [reports.id] } });
    await app.invoke('create_user', {
      payload: { username: 'reports1', full_name: 'کاربر گزارش', password: 'pass-1234', role_ids: [viewer.id] },
    });

    recoveryCodes = await app.invoke('generate_admin_recovery_codes');
    const adminRows = await menuLabels(page);
    await signOutFromFooter(page);
    await signIn(page, 'reports1', 'pass-1234');
    await page.locator('.app-header').waitFor();
    assert.equal((await page.locator('.user-menu').innerText()).trim(), 'کاربر گزارش');
    assert.ok((await page.locator('.app-footer').innerText()).includes('مشاهده‌گر'));

    const rows = await menuLabels(page);
    const open = new Set(['داشبورد', 'تقویم مالی', 'سود و زیان']);
    assert.deepEqual(
      rows,
      adminRows.filter((label) => open.has(label)),
    );
    assert.ok(!rows.includes('کاربران و نقش‌ها'));
  });

  test('a recovery code resets the administrator password from the sign-in screen', async () => {
    assert.ok(Array.isArray(recoveryCodes) && recoveryCodes.length > 0, 'recovery codes were issued');
    await signOutFromFooter(page);
    // The password is still the initial one: its warning is drawn with the
    // screen, and nothing moves the recovery link once it shows.
    const link = page.getByText('فراموشی رمز admin — بازیابی با کد');
    const shown = await link.boundingBox();
    await page.locator('.default-password-warning').waitFor();
    await page.waitForTimeout(300);
    assert.deepEqual(await link.boundingBox(), shown);
    const bridgeCalls = [];
    const onRequest = (request) => {
      if (request.url().includes('/__host/invoke')) bridgeCalls.push(request.postDataJSON()?.cmd);
    };
    page.on('request', onRequest);
    await page.getByText('فراموشی رمز admin — بازیابی با کد').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('بازیابی رمز admin با کد').waitFor();
    await dialog.getByLabel('کد بازیابی').fill(recoveryCodes[0]);
    await dialog.getByLabel('رمز عبور جدید').fill('abc');
    await dialog.getByLabel('تکرار رمز عبور').fill('abc');
    await dialog.getByRole('button', { name: 'بازنشانی رمز' }).click();
    await dialog.getByText('حداقل ۴ کاراکتر').waitFor();
    assert.ok(!bridgeCalls.includes('reset_admin_password_with_recovery_code'), 'a short password makes no call');

    await dialog.getByLabel('رمز عبور جدید').fill('new-pass-1');
    await dialog.getByLabel('تکرار رمز عبور').fill('new-pass-1');
    await dialog.getByRole('button', { name: 'بازنشانی رمز' }).click();
    await page.getByText('رمز admin بازنشانی شد. اکنون می‌توانید وارد شوید.').waitFor();
    page.off('request', onRequest);
    assert.equal(await page.locator('#username').inputValue(), 'admin');
    assert.equal(await page.locator('#password').inputValue(), 'new-pass-1');
    assert.equal(await app.invoke('is_admin_password_default'), false);

    // the same code cannot be used twice
    await page.getByText('فراموشی رمز admin — بازیابی با کد').click();
    await dialog.getByLabel('کد بازیابی').fill(recoveryCodes[0]);
    await dialog.getByLabel('رمز عبور جدید').fill('other-pass');
    await dialog.getByLabel('تکرار رمز عبور').fill('other-pass');
    await dialog.getByRole('button', { name: 'بازنشانی رمز' }).click();
    await page.getByText('کد بازیابی نامعتبر یا قبلاً استفاده شده است').first().waitFor();
    await dialog.getByRole('button', { name: 'انصراف' }).click();

    await page.getByRole('button', { name: 'ورود', exact: true }).click();
    await page.locator('.app-header').waitFor();
    assert.equal((await page.locator('.user-menu').innerText()).trim(), 'مدیر سیستم');
  });

  test('the exit prompt holds the close request until the user chooses, once a backup can be taken', async () => {
    const title = page.getByText('پشتیبان‌گیری هنگام خروج');
    const built = await builtCommands();
    if (!built.has('backup_database') || !built.has('show_save_dialog')) {
      // no backup folder is set and no save dialog can ask for a place: its main
      // button could only fail, so the prompt stays off and the window closes at once
      // (data.test.mjs takes the copy into a chosen folder)
      await app.post('/__host/test/request-close');
      const { code } = await waitForExit(app);
      assert.equal(code, 0);
      assert.equal(await title.count(), 0, 'no prompt was shown');
      return;
    }
    await app.post('/__host/test/request-close');
    await title.waitFor();
    await page.getByRole('button', { name: 'انصراف' }).click();
    await title.waitFor({ state: 'hidden' });
    await new Promise((r) => setTimeout(r, 500));
    assert.ok(app.isRunning(), 'cancelling keeps the program running');

    await app.post('/__host/test/request-close');
    await title.waitFor();
    await page.getByRole('button', { name: 'خروج بدون پشتیبان‌گیری' }).click();
    const { code } = await waitForExit(app);
    assert.equal(code, 0);
  });
});

describe('closing with the exit prompt turned off', { skip: missing ?? false, timeout: 60_000 }, () => {
  let app;
  let browser;

  before(async () => {
    app = await startInstance({ label: 'desktop instance without the exit prompt' });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('the window closes at once', async () => {
    await app.invoke('set_setting', { key: 'close_backup_prompt_enabled', value: 'false' });
    const { page } = await openPage(browser.context, app.url);
    await page.locator('.default-password-warning').waitFor({ timeout: 10_000 });
    await signIn(page, 'admin', await app.invoke('get_setting', { key: 'default_admin_password' }));
    await page.locator('.app-header').waitFor();
    // the page must hold the setting before the close request, or it would ask
    const held = await poll(
      () =>
        page.evaluate(
          () => JSON.parse(localStorage.getItem('orvandimax-settings') ?? '{}').state?.closeBackupPromptEnabled,
        ),
      (v) => v === false,
      { timeout: 15_000 },
    );
    assert.equal(held, false);
    await app.post('/__host/test/request-close');
    const { code } = await waitForExit(app);
    assert.equal(code, 0);
  });
});

// The server accepts page requests only from its listed origins, among them
// browser mode's default address http://127.0.0.1:1930, so the browser must
// see the client installation's page at that address. The client instance
// listens on a port of its own and the browser's requests for that address
// are carried to it unseen by the page, so the server meets the page's real
// origin and the test needs no fixed port to be free.
const CLIENT_ORIGIN = 'http://127.0.0.1:1930';

/** Serves `instance` to the browser at CLIENT_ORIGIN; answers the page's address there. */
async function showAtClientOrigin(context, instance) {
  // A page the browser did not fetch from the loopback address itself needs
  // the permission to call it that a page served from there has.
  await context.grantPermissions(['local-network-access'], { origin: CLIENT_ORIGIN });
  await context.route(
    (url) => url.origin === CLIENT_ORIGIN,
    async (route) => {
      const request = route.request();
      const url = new URL(request.url());
      const target = `${instance.origin}${url.pathname}${url.search}`;
      if (request.isNavigationRequest() || request.method() !== 'GET') {
        // The document keeps its address; the calls to the instance come from
        // its own origin, the only one it admits.
        const headers = await request.allHeaders();
        if (headers.origin === CLIENT_ORIGIN) headers.origin = instance.origin;
        await route.fulfill({ response: await route.fetch({ url: target, headers }) });
      } else {
        // Files and the event stream, which never ends and so is passed on.
        await route.continue({ url: target });
      }
    },
  );
  return instance.url.replace(instance.origin, CLIENT_ORIGIN);
}

describe('client mode against a server installation', { skip: missing ?? false, timeout: 180_000 }, () => {
  let server;
  let client;
  let clientUrl;
  let browser;
  let apiPort;

  before(async () => {
    server = await startInstance({ label: 'server instance' });
    // Taken once the instance and the harness's own announcement feed listen,
    // so that neither can be handed the port just found free.
    apiPort = await freePort();
    const password = await server.invoke('get_setting', { key: 'default_admin_password' });
    await server.invoke('bootstrap_admin', { password });
    await server.invoke('set_network_mode', { mode: 'server' });
    await server.invoke('set_server_port', { port: apiPort });
    // the network mode takes effect at the next start
    await server.close();
    assert.equal((await waitForExit(server)).code, 0);
    server = await startInstance({ home: server.home, label: 'server instance' });
    const healthy = await poll(
      () =>
        fetch(`http://127.0.0.1:${apiPort}/api/health`).then(
          (r) => r.ok,
          () => false,
        ),
      (ok) => ok,
      { timeout: 10_000 },
    );
    assert.ok(healthy, `the server answers on port ${apiPort}:\n${server.output()}`);

    client = await startInstance({ label: 'client instance' });
    browser = await launchBrowser();
    clientUrl = await showAtClientOrigin(browser.context, client);
  });

  after(async () => {
    await browser?.close();
    await client?.stop();
    await server?.stop();
  });

  test('signs in over HTTP and runs commands on the server', async () => {
    const { page, problems } = await openPage(browser.context, clientUrl);
    await page.locator('#password').waitFor();
    await page.evaluate(() => {
      localStorage.setItem('network_mode', 'client');
      localStorage.removeItem('server_url');
    });
    await page.reload();
    await page.locator('#password').waitFor();
    // without a token the server refuses the first-start calls, so no warning shows
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await page.locator('.default-password-warning').count(), 0);

    const password = await server.invoke('get_setting', { key: 'default_admin_password' });
    await signIn(page, 'admin', password);
    await page.locator('.ant-alert-error').getByText('Server URL not configured').waitFor();

    await page.getByRole('button', { name: 'تنظیم اتصال سرور' }).click();
    const address = page.getByRole('textbox', { name: 'آدرس سرور' });
    await address.fill(`127.0.0.1:${apiPort}/`);
    await page.getByRole('button', { name: 'تست اتصال و ذخیره' }).click();
    await page.getByText('اتصال به سرور برقرار است').waitFor();
    assert.equal(await address.inputValue(), `http://127.0.0.1:${apiPort}`);
    assert.equal(await page.evaluate(() => localStorage.getItem('server_url')), `http://127.0.0.1:${apiPort}`);
    await page.getByRole('button', { name: 'ذخیره آدرس' }).click();

    // a sale recorded on the server shows on the client's dashboard, its profit report read over HTTP
    await server.invoke('login', { payload: { username: 'admin', password } });
    const productId = await server.invoke('add_product', {
      product: {
        code: 'S1',
        name: 'کالای سرور',
        item_type: 'good',
        sale_price: 70_000,
        purchase_price: 30_000,
        initial_stock: 5,
        reorder_point: 0,
      },
    });
    const buyer = await server.invoke('add_contact', { contact: { name: 'خریدار سرور' } });
    await server.invoke('create_document', {
      document: {
        document_type: 'sale',
        contact_id: buyer,
        date: new Date().toISOString().slice(0, 10),
        subtotal: 70_000,
        tax_enabled: false,
        tax_mode: 'percent',
        tax_rate: 0,
        tax_value: 0,
        discount_enabled: false,
        discount_mode: 'percent',
        discount_rate: 0,
        discount_value: 0,
        payable_amount: 70_000,
        adjustment_scope: 'invoice',
        currency_label: 'تومان',
        currency_precision: 0,
      },
      items: [{ product_id: productId, quantity: 1, unit_price: 70_000, line_total: 70_000 }],
    });

    await signIn(page, 'admin', password);
    await page.locator('.app-header').waitFor();
    assert.ok(await page.evaluate(() => sessionStorage.getItem('session_token')), 'the server’s token is kept');
    await page.locator('.pro-dashboard .tile-sales', { hasText: (70_000).toLocaleString('fa-IR') }).waitFor();
    await page.locator('.panel-top-products .rank-row', { hasText: 'کالای سرور' }).waitFor({ timeout: 10_000 });
    assert.ok((await page.locator('.app-footer').innerText()).includes(`سرور: http://127.0.0.1:${apiPort}`));

    // a setting written by the page lands in the server's database, not the client's
    await page.getByRole('button', { name: 'حالت تاریک' }).click();
    assert.equal(
      await poll(
        () => server.invoke('get_setting', { key: 'theme' }),
        (v) => v === 'dark',
      ),
      'dark',
    );
    assert.notEqual(await client.invoke('get_setting', { key: 'theme' }), 'dark');

    await signOutFromFooter(page);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('session_token')), null);
    assert.deepEqual(await problems(), []);
  });

  // The server does not offer customer relations, SMS or notifications: those
  // screens stand with their empty lists, while the calendar reads the server.
  test('the customer relations, SMS and calendar screens stand where the server offers only the calendar', async () => {
    const { page, problems } = await openPage(browser.context, clientUrl);
    await page.locator('#password').waitFor();
    await signIn(page, 'admin', await server.invoke('get_setting', { key: 'default_admin_password' }));
    await page.locator('.app-header').waitFor();
    const go = (path) =>
      page.evaluate((p) => {
        window.history.pushState({}, '', p);
        window.dispatchEvent(new PopStateEvent('popstate'));
      }, path);

    await go('/crm');
    await page.locator('.crm-contact', { hasText: 'خریدار سرور' }).click();
    await page.getByText('تعاملی ثبت نشده').waitFor();
    await go('/sms-campaigns');
    await page.getByText('کمپینی ثبت نشده').waitFor();
    await go('/calendar');
    await page.locator('.calendar-event', { hasText: 'فروش' }).first().waitFor();
    await page.screenshot({ path: screenshotPath('client-mode-calendar.png') });

    assert.equal(await page.locator('.ant-result-error, .app-crash').count(), 0);
    assert.ok(!(await page.locator('body').innerText()).includes('Unknown command'), 'no raw server text is shown');
    assert.deepEqual(await problems(), []);
    await signOutFromFooter(page);
  });
});
