// The lists the shell reads at sign-in against the real program: a second
// installation coming or going must not read every list again at once (at
// 100,000 documents that is a reply of tens of megabytes and seconds of the
// page's time), while the spaced refresh of several installations still runs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, launchBrowser, openPage, settled, signInAsAdmin, startInstance } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

describe('the lists read at sign-in', { skip: missing ?? false, timeout: 120_000 }, () => {
  let app;
  let browser;

  before(async () => {
    app = await startInstance({ label: 'sign-in loads instance' });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('a second active installation does not read the documents again at once', async () => {
    // another installation is active before this page signs in: its heartbeat
    // answers two, where the page started from one
    await app.invoke('update_connection_heartbeat', { clientId: 'other-desk', deviceName: 'میز دوم' });
    const { page } = await openPage(browser.context, app.url);
    const asked = [];
    page.on('request', (request) => {
      const cmd = /"cmd":"([a-z_]+)"/.exec(request.postData() ?? '')?.[1];
      if (cmd) asked.push(cmd);
    });
    await signInAsAdmin(app, page);
    await settled(page);
    // past the heartbeat's first answer, well before the spaced refresh is due
    await page.waitForTimeout(3_000);
    assert.ok(asked.includes('update_connection_heartbeat'), asked.join(' '));
    assert.equal(asked.filter((c) => c === 'get_documents').length, 1, asked.join(' '));
    assert.equal(asked.filter((c) => c === 'get_contacts').length, 1, asked.join(' '));
  });

  test('signing in on a screen, or coming back to it signed in, reads its lists first, and once', async () => {
    const hash = new URL(app.url).hash;
    const { page } = await openPage(browser.context, `${app.origin}/cashflow${hash}`);
    const asked = [];
    page.on('request', (request) => {
      const cmd = /"cmd":"([a-z_]+)"/.exec(request.postData() ?? '')?.[1];
      if (cmd) asked.push(cmd);
    });
    // the session of the test before may still be open: then the screen opens at once
    await page.locator('#password, .cashflow-page').first().waitFor({ timeout: 20_000 });
    if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
    await page.locator('.cashflow-page').waitFor();
    await settled(page);
    await page.waitForTimeout(1_000);
    // the sign-in loads want the same lists: they share the screen's read
    assert.equal(asked.filter((c) => c === 'get_expenses').length, 1, asked.join(' '));
    assert.equal(asked.filter((c) => c === 'get_incomes').length, 1, asked.join(' '));
    assert.ok(asked.indexOf('get_expenses') < asked.indexOf('get_documents'), asked.join(' '));
  });

  test('the document list reads the documents once, at sign-in and opened or reloaded with the session kept', async () => {
    const hash = new URL(app.url).hash;
    const commandOf = (request) => /"cmd":"([a-z_]+)"/.exec(request.postData() ?? '')?.[1];
    const page = await browser.context.newPage();
    // the list's read held back, so that it is still on the way when the
    // shell's loads start, even on a slow machine
    await page.route('**/__host/invoke', async (route) => {
      if (commandOf(route.request()) !== 'get_documents') return route.continue();
      const response = await route.fetch();
      await new Promise((resolve) => setTimeout(resolve, 5_000));
      await route.fulfill({ response });
    });
    const asked = [];
    page.on('request', (request) => {
      const cmd = commandOf(request);
      if (cmd) asked.push(cmd);
    });
    const once = async (open) => {
      await page.locator('.document-list').waitFor();
      await settled(page);
      await page.waitForTimeout(2_500);
      assert.ok(asked.includes('get_contacts'), `${open}: ${asked.join(' ')}`);
      assert.equal(asked.filter((c) => c === 'get_documents').length, 1, `${open}: ${asked.join(' ')}`);
    };
    await page.goto(`${app.origin}/documents${hash}`);
    await page.locator('#password, .document-list').first().waitFor({ timeout: 20_000 });
    if (await page.locator('#password').isVisible()) {
      // the page's early read before anyone signed in is refused: only what follows the sign-in counts
      asked.length = 0;
      await signInAsAdmin(app, page);
      await once('signed in');
    } else await once('opened');
    asked.length = 0;
    await page.reload();
    await once('reloaded');
    await page.close();
  });

  test("on the contact list the other screens' lists are asked for once its own are answered, and its own once", async () => {
    const hash = new URL(app.url).hash;
    const { page } = await openPage(browser.context, `${app.origin}/contacts${hash}`);
    const seen = [];
    const note = (what) => (request) => {
      const cmd = /"cmd":"([a-z_]+)"/.exec(request.postData() ?? '')?.[1];
      if (cmd) seen.push(`${what} ${cmd}`);
    };
    page.on('request', note('asked'));
    const answered = note('answered');
    page.on('response', (response) => answered(response.request()));
    await page.locator('#password, .contact-list').first().waitFor({ timeout: 20_000 });
    if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
    await page.locator('.contact-list').waitFor();
    await settled(page);
    await page.waitForTimeout(1_000);
    const at = (event) => seen.indexOf(event);
    assert.ok(at('asked get_documents') > 0, seen.join(', '));
    for (const own of ['get_contacts', 'get_contact_summaries'])
      assert.ok(at(`answered ${own}`) >= 0 && at(`answered ${own}`) < at('asked get_documents'), seen.join(', '));
    assert.ok(at('asked get_notifications') > at('answered get_contacts'), seen.join(', '));
    // the sign-in load of the contacts takes the list the screen has just read
    assert.equal(seen.filter((e) => e === 'asked get_contacts').length, 1, seen.join(', '));
  });

  test("on a contact's statement, the SMS screen and the profit and loss the other screens' lists wait for the screen's own", async () => {
    const contactId = await app.invoke('add_contact', { contact: { name: 'صورت‌حساب آزمایشی' } });
    // each screen's slowest read, held back a while so that it is still on the way when the layout is drawn
    const screens = [
      {
        path: `/contacts/${contactId}/ledger`,
        ready: '.contact-ledger',
        slow: 'get_contact_transactions',
        own: ['get_contact_ledger', 'get_contact_transactions'],
        once: [],
      },
      {
        path: '/sms-campaigns',
        ready: '.sms-page',
        slow: 'get_sms_campaigns',
        own: ['get_sms_campaigns', 'get_sms_log', 'get_sms_templates'],
        // the sign-in load of the contacts takes the list the screen has just read
        once: ['get_contacts'],
      },
      {
        path: '/reports/profit-loss',
        ready: '.profit-loss-page',
        slow: 'get_profit_loss_report',
        own: ['get_profit_loss_report'],
        once: [],
      },
    ];
    const hash = new URL(app.url).hash;
    const commandOf = (request) => /"cmd":"([a-z_]+)"/.exec(request.postData() ?? '')?.[1];
    for (const screen of screens) {
      const page = await browser.context.newPage();
      await page.route('**/__host/invoke', async (route) => {
        if (commandOf(route.request()) !== screen.slow) return route.continue();
        const response = await route.fetch();
        await new Promise((resolve) => setTimeout(resolve, 1_500));
        await route.fulfill({ response });
      });
      const seen = [];
      const note = (what) => (request) => {
        const cmd = commandOf(request);
        if (cmd) seen.push(`${what} ${cmd}`);
      };
      page.on('request', note('asked'));
      const answered = note('answered');
      page.on('response', (response) => answered(response.request()));
      await page.goto(`${app.origin}${screen.path}${hash}`);
      await page.locator(`#password, ${screen.ready}`).first().waitFor({ timeout: 20_000 });
      if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
      await page.locator(screen.ready).waitFor();
      await settled(page);
      await page.waitForTimeout(2_500);
      const at = (event) => seen.indexOf(event);
      const log = `${screen.path}: ${seen.join(', ')}`;
      assert.ok(at('asked get_documents') > 0, log);
      for (const own of screen.own)
        assert.ok(at(`answered ${own}`) >= 0 && at(`answered ${own}`) < at('asked get_documents'), log);
      assert.ok(at('asked get_notifications') > at(`answered ${screen.slow}`), log);
      for (const cmd of screen.once) assert.equal(seen.filter((e) => e === `asked ${cmd}`).length, 1, log);
      await page.close();
    }
  });
  test("opened by its address, the financial calendar draws its month's totals before the other screens' lists are asked for", async () => {
    const now = new Date();
    const today = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
    await app.invoke('add_cheque_received', {
      cheque: {
        cheque_number: '7310',
        bank_name: 'بانک ملت',
        amount: 420000,
        issue_date: today,
        due_date: today,
        contact_name: 'نرگس امینی',
      },
    });
    const page = await browser.context.newPage();
    // in the page's own clock: when the month's incoming total is drawn, and
    // when the sign-in loads ask for the documents (through the reply worker)
    await page.addInitScript(() => {
      window.__order = { total: null, documents: null };
      const NativeWorker = window.Worker;
      window.Worker = class extends NativeWorker {
        constructor(...args) {
          super(...args);
          const post = this.postMessage.bind(this);
          this.postMessage = (message, ...rest) => {
            if (window.__order.documents === null && message?.body?.includes('"cmd":"get_documents"'))
              window.__order.documents = performance.now();
            return post(message, ...rest);
          };
        }
      };
      new MutationObserver(() => {
        const card = document.querySelector('[data-card="in"] strong');
        if (window.__order.total === null && card && /[۱-۹]/.test(card.textContent ?? ''))
          window.__order.total = performance.now();
      }).observe(document, { childList: true, subtree: true, characterData: true });
    });
    const hash = new URL(app.url).hash;
    await page.goto(`${app.origin}/calendar${hash}`);
    await page.locator('#password, .financial-calendar').first().waitFor({ timeout: 20_000 });
    if (await page.locator('#password').isVisible()) await signInAsAdmin(app, page);
    await page.locator('[data-card="in"]').filter({ hasText: '۴۲۰٬۰۰۰' }).waitFor();
    await settled(page);
    await page.waitForTimeout(1_000);
    const order = await page.evaluate(() => window.__order);
    assert.ok(order.total !== null && order.documents !== null, JSON.stringify(order));
    assert.ok(order.total < order.documents, JSON.stringify(order));
    await page.close();
  });
});
