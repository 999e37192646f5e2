// Money where the screens meet the books, against the real program in the
// Tehran time zone: the profit and loss rows are Persian months, a contact's
// balance on the receivables screen is her ledger's with her pending cheque
// beside it, the classic dashboard counts only money that moved, and a time
// the database stamped in UTC reads in local time.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

// Both the program and the browser read the zone from here.
process.env.TZ = 'Asia/Tehran';

const { binaryMissingReason, invoiceInput, poll, signedInPage } = await import('./harness.mjs');

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const fa = (n) => n.toLocaleString('fa-IR');
const faDigits = (s) => s.replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
async function until(read, check, options) {
  const last = await poll(read, check, { timeout: 10_000, ...options });
  assert.ok(check(last), `never held; last read: ${JSON.stringify(last)}`);
  return last;
}
const localIso = (d = new Date()) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

// A moment in Tehran on the Persian calendar, "۱۴۰۵/۰۹/۲۷ ۰۱:۵۹".
function tehranStamp(date) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat('en-US-u-ca-persian-nu-latn', {
      timeZone: 'Asia/Tehran',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    })
      .formatToParts(date)
      .map((p) => [p.type, p.value]),
  );
  return faDigits(`${parts.year.split(' ')[0]}/${parts.month}/${parts.day} ${parts.hour}:${parts.minute}`);
}

describe('money on the screens', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;
  let maryam;

  const go = async (path, ready) => {
    await page.evaluate((p) => {
      history.pushState({}, '', p);
      dispatchEvent(new PopStateEvent('popstate'));
    }, path);
    await page.locator(ready).first().waitFor({ timeout: 15_000 });
  };

  before(async () => {
    ({ app, page } = session = await signedInPage({ label: 'books on screen instance' }));
    const product = await app.invoke('add_product', {
      product: {
        code: '71',
        name: 'میز',
        item_type: 'good',
        sale_price: 1000,
        purchase_price: 500,
        initial_stock: 1000,
        reorder_point: 0,
      },
    });
    const buyer = await app.invoke('add_contact', { contact: { name: 'خریدار آذر' } });
    const sale = (date, total, contact, number) =>
      app.invoke('create_document', {
        document: invoiceInput('sale', total, { date, contact_id: contact, invoice_number: number }),
        items: [{ product_id: product, quantity: 1, unit_price: total, line_total: total }],
      });
    // 30 Aban, 4 Azar and 14 Azar 1405: the last two fall in two Gregorian months.
    await sale('2026-11-21', 12_000_000, buyer, 'A-1');
    await sale('2026-11-25', 100_000_000, buyer, 'A-2');
    await sale('2026-12-05', 15_000_000, buyer, 'A-3');

    // 45,500,000 sold today, 13,000,000 paid in cash and 15,000,000 by a cheque not yet cashed.
    maryam = await app.invoke('add_contact', { contact: { name: 'مریم کاظمی' } });
    await sale('2026-10-01', 45_500_000, maryam, 'M-1');
    const receive = (payment) =>
      app.invoke('apply_contact_receipt_command', {
        contactId: maryam,
        payment: { payment_date: localIso(), ...payment },
      });
    await receive({ payment_amount: 13_000_000, payment_method: 'cash' });
    const due = new Date(Date.now() + 30 * 86_400_000);
    await receive({
      payment_amount: 15_000_000,
      payment_method: 'cheque',
      cheque: { cheque_number: '880011', bank_name: 'بانک ملت', due_date: localIso(due) },
    });
  });

  after(() => session?.close());

  test('profit and loss rows are the Persian months their figures belong to', async () => {
    await go('/reports/profit-loss', '.profit-loss-page');
    const rows = page.locator('.profit-loss-monthly .ant-table-tbody tr.ant-table-row');
    const texts = await until(
      () => rows.allInnerTexts(),
      (t) => t.some((r) => r.includes('۱۴۰۵/۰۹')),
    );
    const aban = texts.find((r) => r.startsWith('۱۴۰۵/۰۸'));
    const azar = texts.find((r) => r.startsWith('۱۴۰۵/۰۹'));
    assert.ok(aban && azar, JSON.stringify(texts));
    assert.match(aban, new RegExp(fa(12_000_000)));
    // both Azar sales, one in November and one in December, in the one row
    assert.match(azar, new RegExp(fa(115_000_000)));
    assert.equal(texts.filter((r) => r.startsWith('۱۴۰۵/۰۹')).length, 1);
  });

  test("a contact's balance is her ledger's, her pending cheque beside it", async () => {
    const ledger = await app.invoke('get_contact_ledger', { contactId: maryam });
    assert.equal(ledger.net_balance, 17_500_000);
    const listed = (await app.invoke('get_receivables')).filter((r) => r.contact_id === maryam);
    const held = listed.reduce((s, r) => s + r.remaining_amount, 0);
    const cheques = listed.filter((r) => r.source_type === 'cheque').reduce((s, r) => s + r.remaining_amount, 0);
    assert.equal(cheques, 15_000_000);

    await go('/receivables', '.receivables-page');
    const group = page
      .locator('.receivables-page .ant-table-tbody tr.ant-table-row', { hasText: 'مریم کاظمی' })
      .first();
    await group.waitFor();
    const remaining = await group.locator('.receivable-remaining').innerText();
    const pending = await group.locator('.receivable-pending-cheques').innerText();
    assert.equal(remaining.replace(/\u200e/g, '').trim(), fa(ledger.net_balance));
    assert.equal(pending.replace(/\u200e/g, '').trim(), fa(cheques));
    assert.equal(ledger.net_balance + cheques, held);
  });

  test('the classic dashboard counts only the expenses paid and the incomes received', async () => {
    const expenseCategory = await app.invoke('add_expense_category', { category: { name: 'اجاره' } });
    const incomeCategory = await app.invoke('add_income_category', { category: { name: 'خدمات' } });
    const spend = (amount, status) =>
      app.invoke('add_expense', {
        expense: { expense_date: localIso(), category_id: expenseCategory, amount, payment_status: status },
      });
    const earn = (amount, status) =>
      app.invoke('add_income', {
        income: { income_date: localIso(), category_id: incomeCategory, amount, payment_status: status },
      });
    await spend(5_750_000, 'paid');
    await spend(2_000_000, 'pending');
    await earn(3_000_000, 'received');
    await earn(1_000_000, 'pending');
    await app.invoke('set_setting', { key: 'dashboard_layout', value: 'classic' });
    await page.reload();
    await page.locator('.app-header').waitFor({ timeout: 15_000 });
    await go('/dashboard', '.classic-dashboard');
    const value = (name) => page.locator(`.small-card.${name} .small-card-value`).innerText();
    await until(
      () => value('small-expense'),
      (t) => t.includes(fa(5_750_000)),
    );
    assert.match(await value('small-income'), new RegExp(fa(3_000_000)));
  });

  test('a time the database stamped in UTC reads in local time', async () => {
    const contact = await app.invoke('add_contact', { contact: { name: 'زمان محلی' } });
    await app.invoke('add_crm_interaction', {
      interaction: { contact_id: contact, interaction_type: 'call', title: 'تماس امشب' },
    });
    const [stored] = await app.invoke('get_crm_interactions', { contactId: contact });
    assert.match(stored.created_at, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    const moment = new Date(`${stored.created_at.replace(' ', 'T')}Z`);
    await go('/crm', '.crm-page, .crm-contact');
    await page.locator('.crm-contact', { hasText: 'زمان محلی' }).click();
    const row = page.locator('.ant-table-tbody tr', { hasText: 'تماس امشب' });
    await row.waitFor({ timeout: 15_000 });
    const text = await row.innerText();
    assert.ok(text.includes(tehranStamp(moment)), `${text} lacks ${tehranStamp(moment)}`);
    // the UTC wall clock read as local would be three and a half hours early
    assert.ok(!text.includes(tehranStamp(new Date(moment.getTime() - 3.5 * 3_600_000))));
  });
});
