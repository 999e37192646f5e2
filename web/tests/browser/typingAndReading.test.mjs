// A user's keyboard and a user's reading against the real program: digits
// typed on a Persian or an Arabic keyboard are the numbers they stand for in
// every numeric field, the invoice's keys work where the user's focus is, and
// technical texts (user names, codes, invoice numbers) keep their own
// direction and their own digits on screen, in print and on the stock card.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  binaryMissingReason,
  invoiceInput,
  readUntil,
  screenshotPath,
  settled,
  signedInPage,
  signInAsAdmin,
  openedInvoiceForm,
} from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const style = (loc) =>
  loc.evaluate((el) => ({ direction: getComputedStyle(el).direction, font: getComputedStyle(el).fontFamily }));
// A field runs left to right when its text does and so does the box that holds its icons.
const fieldDirection = (loc) =>
  loc.evaluate((el) => {
    const box = el.closest('.ant-input-affix-wrapper');
    return [el, box].filter(Boolean).map((n) => getComputedStyle(n).direction);
  });
// The page's face draws every digit Persian; a technical text is set in the plain face.
const PERSIAN_DIGIT_FACE = /^"?Vazirmatn FD/;

describe('typing and reading', { skip: missing ?? false, timeout: 300_000 }, () => {
  let session;
  let app;
  let page;

  before(async () => {
    ({ app, page } = session = await signedInPage({ label: 'typing and reading instance' }));
    page.on('dialog', (d) => d.accept()); // leaving an unsaved form on reload
    page.setDefaultTimeout(10_000);
  });

  after(() => session?.close());

  const menu = (label) => page.locator('.app-sidebar-menu').getByText(label, { exact: true }).click();
  const fresh = async () => {
    await page.reload();
    await page.locator('.app-header').waitFor();
  };
  fresh.signIn = async () => {
    await page.reload();
    await page.locator('#password').waitFor();
  };
  const field = (scope, label) => scope.getByLabel(label, { exact: true });
  async function type(input, text) {
    await input.click();
    await input.press('Control+a');
    await input.press('Backspace');
    await input.pressSequentially(text);
  }
  async function choose(scope, label, option) {
    await scope.getByLabel(label, { exact: true }).click();
    await page.keyboard.type(option);
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: option }).first().click();
  }

  // Each screen: how its form is opened and saved, the fields typed in
  // Persian (۰-۹) or Arabic-Indic (٠-٩) digits, and the saved record read
  // back from the program.
  const SCREENS = [
    {
      screen: 'accounts',
      async fill() {
        await menu('حساب‌های بانکی');
        await page.getByRole('button', { name: 'حساب جدید' }).click();
        const d = page.locator('.ant-modal', { hasText: 'ایجاد حساب جدید' });
        await type(field(d, 'نام حساب'), 'حساب رقم');
        return d;
      },
      fields: [
        ['شماره حساب', '۱۲۳٤٥۶۷', 'account_number', '1234567'],
        ['شماره کارت', '٦٠٣٧۹۹۱۲۳٤٥٦٧٨٩٠', 'card_number', '6037991234567890'],
        ['شماره شبا', 'IR۰۶۲۹٦۰۰۰۰۰۰۰۰۱۰۰۳۲۴۲۰۰۰۱', 'iban', 'IR062960000000010032420001'],
        ['موجودی اولیه (تومان)', '۲٥۰۰۰۰۰', 'initial_balance', 2_500_000],
      ],
      async save(d) {
        await d.getByRole('button', { name: 'ایجاد حساب' }).click();
        await d.waitFor({ state: 'hidden', timeout: 5_000 });
      },
      saved: async () => (await app.invoke('get_financial_accounts')).find((a) => a.name === 'حساب رقم'),
    },
    {
      screen: 'products',
      async fill() {
        await menu('کالا و خدمات');
        await page.getByRole('button', { name: 'آیتم جدید' }).click();
        const d = page.locator('.product-form-dialog');
        await type(field(d, 'نام'), 'کالای رقم');
        return d;
      },
      fields: [
        ['کد شروع اولین آیتم', '۴٤۰۱', 'code', '4401'],
        ['قیمت خرید', '۱۲۰۰۰۰', 'purchase_price', 120_000],
        ['قیمت فروش', '١٥٠٠٠٠', 'sale_price', 150_000],
        ['موجودی اولیه', '۷', 'initial_stock', 7],
      ],
      async save(d) {
        await d.getByRole('button', { name: 'ذخیره', exact: true }).click();
        await d.waitFor({ state: 'hidden', timeout: 5_000 });
      },
      saved: async () => (await app.invoke('get_products')).find((p) => p.name === 'کالای رقم'),
    },
    {
      screen: 'cheque book',
      async fill() {
        await menu('چک‌ها');
        await page.getByRole('tab', { name: /دسته چک/ }).click();
        await page.getByRole('button', { name: 'تعریف دسته چک' }).first().click();
        const d = page.locator('.cheque-book-dialog');
        await choose(d, 'بانک', 'ملت');
        return d;
      },
      fields: [
        ['شماره حساب', '٩٨٧٦٥', 'account_number', '98765'],
        ['شماره شروع چک', '۵۰۰۱', 'start_cheque_num', '5001'],
        ['تعداد برگ', '۱۰', 'page_count', 10],
      ],
      async save(d) {
        await d.getByRole('button', { name: 'ایجاد', exact: true }).click();
        await d.waitFor({ state: 'hidden', timeout: 5_000 });
      },
      saved: async () => (await app.invoke('get_cheque_books')).find((b) => b.account_number === '98765') ?? {},
    },
    {
      screen: 'received cheque',
      async fill() {
        await menu('چک‌ها');
        await page.getByRole('button', { name: 'ثبت چک جدید' }).click();
        const d = page.locator('.ant-modal', { hasText: 'ثبت چک دریافتی' });
        const due = d.getByLabel('تاریخ سررسید');
        await due.click();
        await due.fill('1405/12/10');
        await due.press('Enter');
        await choose(d, 'بانک', 'ملت');
        await type(d.getByLabel('نام (دریافت از)'), 'صاحب چک');
        return d;
      },
      fields: [
        ['شماره چک', '٤٤٥٥٦٦', 'cheque_number', '445566'],
        ['مبلغ (تومان)', '۶۰۰۰۰۰', 'amount', 600_000],
      ],
      async save(d) {
        await d.getByRole('button', { name: 'ثبت چک' }).click();
        await d.waitFor({ state: 'hidden', timeout: 5_000 });
      },
      saved: async () => (await app.invoke('get_cheques_received'))[0],
    },
    {
      screen: 'expense',
      async fill() {
        await app.invoke('add_expense_category', { category: { name: 'اجاره' } });
        await fresh();
        await menu('هزینه و درآمد');
        await page.getByRole('button', { name: 'هزینه جدید' }).click();
        const d = page.locator('.ant-modal:visible').last();
        await choose(d, 'دسته', 'اجاره');
        return d;
      },
      fields: [['مبلغ (تومان)', '۳۵۰۰۰۰۰', 'amount', 3_500_000]],
      async save(d) {
        await d.getByRole('button', { name: 'ثبت هزینه' }).click();
        await d.waitFor({ state: 'hidden', timeout: 5_000 });
      },
      saved: async () => (await app.invoke('get_expenses'))[0],
    },
  ];

  test('digits typed on a Persian or an Arabic keyboard are saved as the numbers they stand for', async () => {
    const wrong = [];
    for (const s of SCREENS) {
      await fresh();
      const dialog = await s.fill();
      for (const [label, typed] of s.fields) await type(field(dialog, label), typed);
      try {
        await s.save(dialog);
      } catch {
        const said = await dialog.locator('.ant-form-item-explain-error').allInnerTexts();
        wrong.push(`${s.screen}: not saved ${JSON.stringify(said)}`);
        continue;
      }
      const saved = await readUntil(s.saved, (r) => !!r);
      for (const [label, typed, key, expected] of s.fields)
        if (saved?.[key] !== expected) wrong.push(`${s.screen} «${label}» typed ${typed}: saved ${saved?.[key]}`);
    }
    // the seller's numbers save when their field is left
    await fresh();
    await menu('تنظیمات');
    const header = page.locator('.settings-page .ant-collapse-header').filter({ hasText: 'فروشگاه و فروشنده' });
    if ((await header.getAttribute('aria-expanded')) !== 'true') await header.click();
    const SELLER = [
      ['seller_economic_number', '۴۱۱۱۲۲۳۳۴۴۵۵', '411122334455'],
      ['seller_postal_code', '١٢٣٤٥٦٧٨٩٠', '1234567890'],
      ['seller_registration', '۶۵۴۳۲۱', '654321'],
      ['seller_phone', '۰۲۱-۸۸۷۷۶۶۵۵', '021-88776655'],
    ];
    for (const [key, typed] of SELLER) {
      await type(page.locator(`#setting-${key}`), typed);
      await page.locator(`#setting-${key}`).blur();
    }
    for (const [key, typed, expected] of SELLER) {
      const value = await readUntil(
        () => app.invoke('get_setting', { key }),
        (v) => v === expected,
      );
      if (value !== expected) wrong.push(`settings ${key} typed ${typed}: saved ${value}`);
    }
    assert.deepEqual(wrong, []);
  });

  async function newInvoice() {
    await fresh();
    await menu('فاکتورها');
    return openedInvoiceForm(page);
  }
  const contactBox = (dialog) => dialog.locator('.ant-select', { hasText: 'طرف حساب (نام' });

  test('Enter on a contact the list does not know opens «طرف حساب جدید» with the typed name', async () => {
    const dialog = await newInvoice();
    await contactBox(dialog).click();
    await page.keyboard.type('خریدار تازه');
    await page.locator('.ant-select-dropdown:visible .new-contact-link').waitFor();
    await page.keyboard.press('Enter');
    const added = page.locator('.new-contact-dialog');
    await added.waitFor();
    assert.equal(await added.getByLabel('نام شخص حقیقی / حقوقی').inputValue(), 'خریدار تازه');
    await added.getByRole('button', { name: 'ذخیره' }).click();
    await added.waitFor({ state: 'hidden' });
    // the new contact is the invoice's contact
    await dialog.locator('.ant-select', { hasText: 'خریدار تازه' }).waitFor();
  });

  test('Insert adds a row wherever the focus is in the invoice, and not from a dialog over it', async () => {
    const dialog = await newInvoice();
    const rows = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row');
    const places = {
      'the number field': () => dialog.getByLabel('شماره سند').focus(),
      'the contact box': () => contactBox(dialog).locator('input').focus(),
      "a row's product box": () => rows.last().locator('.invoice-form-product-select input').focus(),
      "a row's quantity": () => rows.last().getByLabel('مقدار').focus(),
    };
    const missed = [];
    if ((await rows.count()) === 0) await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    for (const [where, focus] of Object.entries(places)) {
      await dialog.getByLabel('شماره سند').click(); // closes the list a new row opened
      await focus();
      const before = await rows.count();
      await page.keyboard.press('Insert');
      const after = await readUntil(
        () => rows.count(),
        (n) => n === before + 1,
        { timeout: 10_000 },
      );
      if (after !== before + 1) missed.push(`${where}: ${before} -> ${after}`);
    }
    // a new contact's dialog over the invoice keeps its own keys
    await dialog.getByRole('button', { name: 'جدید', exact: true }).click();
    const added = page.locator('.new-contact-dialog');
    await added.waitFor();
    const before = await rows.count();
    await added.getByLabel('نام شخص حقیقی / حقوقی').focus();
    await page.keyboard.press('Insert');
    await page.waitForTimeout(300);
    if ((await rows.count()) !== before) missed.push('the new contact dialog added a row to the invoice');
    assert.deepEqual(missed, []);
  });

  test('the invoice keeps its keys while the payment terms dialog closes', async () => {
    await app.invoke('add_contact', { contact: { name: 'خریدار کلید', phone_fax: '09121110000' } });
    await app.invoke('add_product', {
      product: {
        code: '71',
        name: 'کالای کلید',
        item_type: 'good',
        sale_price: 900,
        purchase_price: 500,
        initial_stock: 5,
        reorder_point: 0,
      },
    });
    const dialog = await newInvoice();
    await contactBox(dialog).click();
    await page.keyboard.type('خریدار کلید');
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'خریدار کلید' }).click();
    const rows = dialog.locator('.document-rows .ant-table-tbody tr.ant-table-row');
    if ((await rows.count()) === 0) await dialog.getByRole('button', { name: 'افزودن ردیف' }).click();
    await rows.first().locator('.invoice-form-product-select').click();
    await page.keyboard.type('کالای کلید');
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: 'کالای کلید' }).click();
    const terms = page.locator('.payment-terms-dialog');
    const openTerms = async () => {
      await dialog.getByRole('button', { name: /^شرایط پرداخت/ }).click();
      await terms.waitFor();
      await settled(page);
    };
    // the focus is still in the closing dialog when the key is pressed
    const focusInTerms = () => page.evaluate(() => !!document.activeElement?.closest('.payment-terms-dialog'));

    // Tab after «انصراف» goes round the invoice, not into the page behind it
    await openTerms();
    await terms.getByRole('button', { name: 'انصراف' }).click();
    const closingOnTab = await focusInTerms();
    await page.keyboard.press('Tab');
    await terms.waitFor({ state: 'hidden' });
    const afterTab = await page.evaluate(() => !!document.activeElement?.closest('.document-form-dialog'));
    // and from the invoice's own last control
    await dialog.getByRole('button', { name: 'انصراف', exact: true }).focus();
    await page.keyboard.press('Tab');
    const afterLast = await page.evaluate(() => !!document.activeElement?.closest('.document-form-dialog'));
    assert.deepEqual([closingOnTab, afterTab, afterLast], [true, true, true]);

    await openTerms();
    await terms.getByText('پرداخت جزئی', { exact: true }).click();
    await terms.getByLabel('مبلغ پرداختی').fill('400');
    // The save key goes in the frames the dialog takes to close, the focus
    // still in it: clicked and pressed in the page itself, since a round trip
    // to the test between the two outlasted the closing on a slow machine.
    const confirm = await terms.getByRole('button', { name: 'تایید' }).elementHandle();
    const closingOnSave = await page.evaluate(
      (button) =>
        new Promise((resolve, reject) => {
          const panel = button.closest('.ant-modal') ?? button.closest('.payment-terms-dialog');
          const until = performance.now() + 5000;
          const look = () => {
            if (panel.matches('[class*="-leave"]')) {
              const inDialog = !!document.activeElement?.closest('.payment-terms-dialog');
              const key = { key: 's', code: 'KeyS', ctrlKey: true, bubbles: true, cancelable: true };
              (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', key));
              resolve(inDialog);
            } else if (performance.now() > until) reject(new Error('the payment terms dialog did not begin to close'));
            else requestAnimationFrame(look);
          };
          button.click();
          look();
        }),
      confirm,
    );
    await page.locator('.ant-message-notice', { hasText: 'فاکتور ثبت شد' }).first().waitFor();
    const saved = (await app.invoke('get_documents')).find((d) => d.payable_amount === 900);
    assert.deepEqual([closingOnSave, saved?.paid_amount], [true, 400]);
  });

  test('the sign-in and recovery fields run left to right', async () => {
    await app.invoke('logout');
    await fresh.signIn();
    try {
      const wrong = [];
      const rtl = async (loc) => (await fieldDirection(loc)).some((d) => d !== 'ltr');
      for (const id of ['#username', '#password']) if (await rtl(page.locator(id))) wrong.push(id);
      await page.getByRole('button', { name: /بازیابی با کد/ }).click();
      const recovery = page.locator('.recovery-dialog');
      await recovery.waitFor();
      const inputs = recovery.locator('input');
      assert.ok((await inputs.count()) >= 3);
      for (let i = 0; i < (await inputs.count()); i++)
        if (await rtl(inputs.nth(i))) wrong.push(`recovery ${await inputs.nth(i).getAttribute('id')}`);
      await page.screenshot({ path: screenshotPath('typing-recovery-fields.png') });
      assert.deepEqual(wrong, []);
    } finally {
      await page.reload();
      await signInAsAdmin(app, page);
    }
  });

  test('product codes and invoice numbers keep their own digits in the print preview and on the stock card', async () => {
    const contact = await app.invoke('add_contact', { contact: { name: 'مشتری چاپ' } });
    const product = await app.invoke('add_product', {
      product: {
        code: '5502',
        name: 'کالای چاپ',
        item_type: 'good',
        sale_price: 1000,
        purchase_price: 800,
        initial_stock: 10,
        reorder_point: 0,
      },
    });
    await app.invoke('create_document', {
      document: {
        ...invoiceInput('sale', 2000),
        contact_id: contact,
        invoice_number: 'INV-72',
      },
      items: [{ product_id: product, quantity: 2, unit_price: 1000, line_total: 2000 }],
    });
    const own = async (loc, what) => {
      try {
        await loc.waitFor({ timeout: 10_000 });
      } catch {
        return [`${what}: not shown with its own digits`];
      }
      const s = await style(loc);
      return PERSIAN_DIGIT_FACE.test(s.font) || s.direction !== 'ltr' ? [`${what}: ${JSON.stringify(s)}`] : [];
    };
    const wrong = [];

    await fresh();
    await menu('فاکتورها');
    const row = page.locator('.document-list .ant-table-tbody tr', { hasText: 'مشتری چاپ' });
    await row.getByRole('button', { name: 'چاپ', exact: true }).click();
    const print = page.locator('.invoice-print-dialog');
    await print.getByRole('switch', { name: 'کد کالا' }).click();
    const preview = print.frameLocator('iframe[title="invoice-print-preview"]');
    wrong.push(...(await own(preview.getByText('INV-72', { exact: true }).first(), 'print: invoice number')));
    wrong.push(...(await own(preview.getByText('5502', { exact: true }).first(), 'print: product code')));
    await page.screenshot({ path: screenshotPath('typing-print-codes.png') });

    await fresh();
    await menu('کالا و خدمات');
    await page.locator('.ant-table-tbody tr', { hasText: 'کالای چاپ' }).getByRole('button', { name: 'کاردکس' }).click();
    const card = page.locator('.product-kardex');
    await card.locator('.ant-table-tbody tr.ant-table-row').nth(1).waitFor();
    wrong.push(...(await own(card.getByText('5502', { exact: true }).first(), 'stock card: product code')));
    wrong.push(...(await own(card.locator('td').getByText('INV-72').first(), 'stock card: invoice number')));
    await page.screenshot({ path: screenshotPath('typing-stock-card.png') });
    assert.deepEqual(wrong, []);
  });
});
