// The contact screens with 10,000 contacts and one contact whose ledger holds
// 10,000 events: the first paint of the contact list and of that ledger against
// their commands alone as the page sees them, and the time from each key typed
// into the list's search box to the paint after it, and from the key that
// narrows the list to the paint of the narrower table; and the contact list's
// first paint when opened by a click on its entry in the side menu of the
// dashboard already drawn after sign-in, from the click, against the commands
// it sent after the click.
//
//   node bench/page_contacts.mjs [contacts] [events]   (from the repository
//   root; needs build/orvandimax and web/node_modules: bash scripts/build.sh)
import { commandsAlone, firstPaint, instanceWith, launchBrowser, median, menuPaintLine, menuRounds, watchFirstPaint } from './support/page.mjs';

const contacts = Number(process.argv[2] ?? 10_000);
const events = Number(process.argv[3] ?? 10_000);
const rounds = 3;

// Every contact has a phone and a tag; the first one bought on credit `events` times.
const { app, password } = await instanceWith(
  `BEGIN;
   WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${contacts})
   INSERT INTO contacts (name, type, phone, city, tags)
   SELECT 'طرفحساب آزمایشی ' || i, CASE WHEN i % 3 = 0 THEN 'supplier' ELSE 'customer' END,
          '0912' || printf('%07d', i), 'شهر ' || (i % 30), '["گروه ' || (i % 7) || '"]' FROM n;
   WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${events})
   INSERT INTO documents (type, document_type, invoice_kind, payment_type, contact_id, date, invoice_number,
                          subtotal, payable_amount, total_amount, status, payment_status, paid_amount,
                          remaining_amount, payment_method)
   SELECT 'sale', 'sale', 'invoice', 'credit', (SELECT MIN(id) FROM contacts), date('2024-01-01', '+' || (i / 20) || ' days'),
          'S-' || i, 10000 + i % 97 * 100, 10000 + i % 97 * 100, 10000 + i % 97 * 100, 'confirmed', 'unpaid', 0,
          10000 + i % 97 * 100, 'cash' FROM n;
   COMMIT;`,
);
const browser = await launchBrowser();
const rowSelector = ['.contact-list', '.contact-ledger'].map((s) => `${s} .ant-table-tbody tr.ant-table-row`).join(', ');
await watchFirstPaint(browser.context, ['get_contacts', 'get_contact_summaries', 'get_contact_ledger', 'get_contact_transactions'], rowSelector);
// Read from the first list page, once it has signed in: reads need a signed-in user.
let firstContact = null;

const list = [];
const ledger = [];
const keys = [];
const narrowed = [];
for (let r = 0; r < rounds; r++) {
  {
    const { page, render } = await firstPaint(browser, app, password, '/contacts', '.contact-list');
    const alone = await commandsAlone(page, app, [['get_contacts'], ['get_contact_summaries']]);
    list.push({ alone, render });
    firstContact ??= await page.evaluate(async (token) => {
      const response = await fetch('/__host/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Orvandimax-Token': token },
        body: JSON.stringify({ cmd: 'get_contacts', args: {} }),
      });
      return Math.min(...(await response.json()).value.map((c) => c.id));
    }, app.token);
    // Each key: from the text arriving at the box to the paint after it.
    await page.evaluate(() => {
      window.__keys = [];
      document.addEventListener('beforeinput', () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0)));
      }, true);
    });
    const search = page.locator('.contact-toolbar input[aria-label="جستجو"]');
    await search.click();
    const typed = [...'آزمایشی 12'];
    for (let k = 0; k < typed.length - 1; k++) {
      await page.keyboard.type(typed[k]);
      await page.waitForFunction((n) => window.__keys.length >= n, k + 1, { timeout: 30_000 });
    }
    // The last key narrows the list (the count under the table changes): from
    // that key to the paint after the table shows the narrower list.
    await page.evaluate(() => {
      const count = () => document.querySelector('.contact-count')?.textContent;
      const before = count();
      window.__narrowed = null;
      document.addEventListener('beforeinput', () => {
        const t0 = performance.now();
        const seen = () => requestAnimationFrame(() => setTimeout(() => (window.__narrowed = performance.now() - t0)));
        new MutationObserver((_, observer) => {
          if (count() !== before) {
            observer.disconnect();
            seen();
          }
        }).observe(document.querySelector('.contact-list'), { subtree: true, childList: true, characterData: true });
      }, { capture: true, once: true });
    });
    await page.keyboard.type(typed[typed.length - 1]);
    await page.waitForFunction((n) => window.__keys.length >= n && window.__narrowed !== null, typed.length, { timeout: 30_000 });
    keys.push(...(await page.evaluate(() => window.__keys)));
    narrowed.push(await page.evaluate(() => window.__narrowed));
    await page.close();
  }
  {
    const { page, render } = await firstPaint(browser, app, password, `/contacts/${firstContact}/ledger`, '.contact-ledger');
    const alone = await commandsAlone(page, app, [['get_contact_ledger', { contactId: firstContact }], ['get_contact_transactions', { contactId: firstContact }]]);
    ledger.push({ alone, render });
    await page.close();
  }
}
const { fromMenu, menuCalls } = await menuRounds(browser, app, password, rounds, { menu: 'اشخاص' });
await browser.close();
await app.stop();

const report = (what, figures) => {
  const alone = median(figures.map((f) => f.alone));
  const render = median(figures.map((f) => f.render));
  console.log(`${what}: commands ${alone.toFixed(0)} ms, render of their answers ${render.toFixed(0)} ms; ` +
    `first paint ${((alone + render) / alone).toFixed(2)}x the commands`);
};
report(`contact list, ${contacts} contacts`, list);
report(`contact ledger, ${events} events`, ledger);
console.log(menuPaintLine(`contact list opened from the side menu of the drawn dashboard, from the click, against ${menuCalls.map(([c]) => c).join(' + ')} `, fromMenu));
const sorted = [...keys].sort((a, b) => a - b);
console.log(`search typing over ${contacts} contacts: ${keys.length} keys, median ${median(keys).toFixed(0)} ms, ` +
  `slowest ${sorted[sorted.length - 1].toFixed(0)} ms from key to paint`);
console.log(`the key that narrows the list to the table showing it: median ${median(narrowed).toFixed(0)} ms over ${narrowed.length} rounds`);
