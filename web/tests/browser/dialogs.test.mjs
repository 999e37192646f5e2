// browser shards: 4
// Every dialog of the page against the real program: each opens inside the
// window at the largest zoom and the smallest window, in its width and its
// height, with no sideways scroll; each opens with the keyboard in its first
// field, and every control in it is reached by Tab and has a Persian name.
// Every screen and dialog is also read as a screen reader hears it: no
// control without a name, no English in one.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test as anyTest } from 'node:test';
import {
  accessibleNameReport,
  binaryMissingReason,
  keyboardReport,
  poll,
  readUntil,
  screenshotPath,
  settled,
  shardedTest,
  signedInPage,
  invoiceInput,
} from './harness.mjs';

// Its four checks each read every dialog and take minutes: they run side by side.
const test = shardedTest(anyTest);

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

const invoice = invoiceInput;

// The screens, each with the element that shows it has loaded.
const SCREENS = [
  ['/dashboard', '.dashboard'],
  ['/documents', '.document-list'],
  ['/documents/new', '.document-form'],
  ['/products', '.product-list'],
  ['/contacts', '.contact-list'],
  ['/cashflow', '.cashflow-page'],
  ['/accounts', '.accounts-page'],
  ['/installments', '.installments-page, main .ant-table'],
  ['/cheques', '.cheques-hub'],
  ['/receivables', '.receivables-page'],
  ['/reports/profit-loss', '.profit-loss-page'],
  ['/crm', '.crm-page'],
  ['/sms-campaigns', '.sms-page'],
  ['/calendar', '.financial-calendar'],
  ['/settings', '.settings-page'],
  ['/users-roles', '.users-roles-page'],
];

// What a screen reader is read beyond the menu's screens: the pages a list
// opens, the tabs with an address of their own and the pages of one record
// (`:contact`, `:document`, `:cheque` stand for the records made before the tests).
const HEARD_SCREENS = [
  ...SCREENS,
  ['/documents/detail/:document', '.document-detail-page'],
  ['/documents/edit/:document', '.document-form'],
  ['/products/new', '.product-form'],
  ['/contacts/new', '.contact-form'],
  ['/contacts/:contact/ledger', '.contact-ledger'],
  // each tab's own content, which comes after the hub around it
  ['/cheques/books', '.cheque-books-tab'],
  ['/cheques/templates', '.cheque-template-designer'],
  ['/cheques/reports', '.cheque-figure-received'],
  ['/cheques/print/:cheque', '.cheque-print-preview'],
];

// A layout of the dashboard, chosen from the user menu as a user would.
async function chooseDashboard(page, title) {
  await page.locator('.app-header .user-menu').click();
  await page.locator('.ant-dropdown-menu-submenu-title', { hasText: 'طرح داشبورد' }).hover();
  await page.locator('.ant-dropdown-menu-item', { hasText: title }).click();
  await page
    .locator('.ant-dropdown')
    .filter({ visible: true })
    .waitFor({ state: 'detached' })
    .catch(() => {});
  await settled(page);
}

// a button's name may start with its icon's
const button = (name) => (page) =>
  page
    .getByRole('button', { name: new RegExp(`${name}$`) })
    .first()
    .click();
const rowButton = (list, text, name) => (page) =>
  page.locator(`${list} .ant-table-tbody tr`, { hasText: text }).first().getByRole('button', { name }).first().click();

// A tab by its name; at a large zoom the tabs that do not fit wait in the list's "more" menu.
async function chooseTab(page, name) {
  const tab = page.getByRole('tab', { name }).first();
  if (await tab.isVisible()) return tab.click();
  await page.locator('.ant-tabs-nav-more:visible').first().hover();
  await page.locator('.ant-tabs-dropdown:visible .ant-tabs-dropdown-menu-item', { hasText: name }).first().click();
}

// Ticks a row of a list by its text.
const choose = (page, list, text) =>
  page.locator(`${list} .ant-table-tbody tr`, { hasText: text }).first().locator('.ant-checkbox-input').check();

// The sections of the settings page, one open at a time.
const SETTINGS_SECTIONS = [
  'ظاهر و داشبورد',
  'فروشگاه و فروشنده',
  'فاکتور',
  'شماره‌گذاری فاکتورها',
  'چاپ فاکتور و فیش',
  'تنظیمات انبار و موجودی',
  'داده‌ها، پشتیبان و دیتابیس',
  'شبکه',
  'پیامک',
  'درباره',
];

// Today as the calendar's cells name their days.
function localDay() {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

// Opens a section of the settings page by its title.
async function settingsSection(page, title) {
  const header = page.locator('.settings-page .ant-collapse-header').filter({ hasText: new RegExp(`^${title}$`) });
  if ((await header.getAttribute('aria-expanded')) === 'true') return;
  await header.click();
  // a press on a control of the section while it still slides open can be
  // lost, as a user would not press it before it is there
  await poll(
    () => page.locator('.settings-page .ant-motion-collapse').count(),
    (n) => n === 0,
    { timeout: 10_000, what: `the section «${title}» to have opened` },
  );
  await settled(page);
}

// Popups read beside the dialogs: a menu, a list of choices, a date picker,
// the search dialog of the header, a message box and the pop-up confirmations
// of a row's deletion (the one a long table shares among its rows, and a
// row's own). Each opens over `path` and is read within `scope`; one that
// Escape does not close says how the user closes it.
const POPUPS = [
  {
    name: 'user menu',
    path: '/dashboard',
    open: async (page) => {
      await page.locator('.app-header .user-menu').click();
      await page.locator('.ant-dropdown-menu-submenu-title', { hasText: 'طرح داشبورد' }).hover();
    },
    scope: '.ant-dropdown',
  },
  {
    name: 'account choices',
    path: '/cashflow',
    open: async (page) => {
      await button('هزینه جدید')(page);
      await page.locator('.ant-modal-wrap:visible .ant-select').first().click();
    },
    scope: '.ant-select-dropdown, .ant-modal-wrap',
  },
  {
    name: 'date picker',
    path: '/cashflow',
    open: async (page) => {
      await button('هزینه جدید')(page);
      await page.locator('.ant-modal-wrap:visible .ant-picker').first().click();
    },
    scope: '.ant-picker-dropdown',
  },
  { name: 'search', path: '/dashboard', open: button('جستجو'), scope: '.ant-modal-wrap' },
  {
    // whatever the feed answers (here it cannot be reached), a message box says so
    name: 'message box',
    path: '/dashboard',
    open: async (page) => {
      await page.locator('.app-header').getByRole('button', { name: 'اعلان‌ها' }).click();
      await page.getByRole('button', { name: 'بررسی اعلان جدید' }).click();
    },
    scope: '.ant-message-notice',
  },
  {
    name: 'contact deletion confirmation',
    path: '/contacts',
    open: rowButton('.contact-list', 'مشتری اول', 'حذف'),
    scope: '.ant-popconfirm',
    close: (page) => page.locator('.ant-popconfirm').getByRole('button', { name: 'خیر' }).click(),
  },
  {
    name: 'cheque deletion confirmation',
    path: '/cheques',
    open: rowButton('.cheque-list-tab', '4410', 'حذف'),
    scope: '.ant-popconfirm',
    close: (page) => page.locator('.ant-popconfirm').getByRole('button', { name: 'خیر' }).click(),
  },
];

// An older program's backup, the smallest whose import reports refusals: its
// one invoice has no id and its one payment names no imported invoice. Its
// import takes nothing, so the report can be opened as often as the checks
// need, over the same records.
const OLDER_BACKUP = [
  '-- Quenlix SQL backup',
  '-- Store ID: 12',
  '-- Store Name: فروشگاه نمونه',
  "INSERT INTO `invoices` VALUES (NULL,'12','QX-1','2024-03-01 10:00:00','فروش');",
  "INSERT INTO `invoice_payments` VALUES ('1','12','99','2024-03-03','700','نقدی');",
  '',
].join('\n');
const olderBackupPath = (app) => join(app.home, 'older-backup.sql');

// Each dialog: where it opens from, how (given the page and the program), and
// the first field it opens in (a selector inside the dialog; null for a dialog
// without fields), and for one that has no close button nor hears Escape, how
// the user closes it.
const DIALOGS = [
  { name: 'contact form', path: '/contacts', open: button('شخص جدید'), first: 'input' },
  { name: 'product form', path: '/products', open: button('آیتم جدید'), first: 'input' },
  { name: 'stock card', path: '/products', open: rowButton('.product-list', 'تلویزیون', 'کاردکس'), first: null },
  { name: 'new invoice', path: '/documents', open: button('فاکتور جدید'), first: 'input' },
  { name: 'invoice detail', path: '/documents', open: rowButton('.document-list', 'S-1', 'جزئیات'), first: null },
  { name: 'invoice print', path: '/documents', open: rowButton('.document-list', 'S-1', 'چاپ'), first: null },
  { name: 'new expense', path: '/cashflow', open: button('هزینه جدید'), first: 'input' },
  {
    name: 'new income',
    path: '/cashflow',
    open: async (page) => {
      await chooseTab(page, /درآمدها/);
      await button('درآمد جدید')(page);
    },
    first: 'input',
  },
  { name: 'new account', path: '/accounts', open: button('حساب جدید'), first: 'input' },
  { name: 'account transfer', path: '/accounts', open: button('انتقال'), first: 'input' },
  { name: 'new cheque', path: '/cheques', open: button('ثبت چک جدید'), first: 'input' },
  { name: 'manual debt', path: '/receivables', open: button('ثبت طلب/بدهی دستی'), first: 'input' },
  {
    name: 'receipt wizard',
    path: '/receivables',
    open: (page) =>
      page
        .locator('.receivables-page .ant-table-tbody tr', { hasText: 'مشتری اول' })
        .first()
        .getByRole('button')
        .last()
        .click(),
    first: 'input',
  },
  {
    name: 'crm interaction',
    path: '/crm',
    open: async (page) => {
      await page.locator('.crm-contact').first().click();
      await button('ثبت تعامل')(page);
    },
    first: 'input',
  },
  {
    name: 'crm task',
    path: '/crm',
    open: async (page) => {
      await page.locator('.crm-contact').first().click();
      await chooseTab(page, /پیگیری/);
      await button('وظیفه جدید')(page);
    },
    first: 'input',
  },
  {
    name: 'sms template',
    path: '/sms-campaigns',
    open: async (page) => {
      await page.getByRole('tab', { name: 'قالب‌ها' }).click();
      await button('قالب جدید')(page);
    },
    first: 'input',
  },
  {
    name: 'calendar reminder',
    path: '/calendar',
    open: async (page) => {
      await page.locator('.calendar-day').nth(10).click();
      await page
        .locator('.calendar-day-panel')
        .getByRole('tab', { name: /یادآوری/ })
        .click();
      await button('افزودن یادآوری')(page);
    },
    first: 'input',
  },
  { name: 'new user', path: '/users-roles', open: button('کاربر جدید'), first: '#username' },
  {
    name: 'role permissions',
    path: '/users-roles',
    open: async (page) => {
      await page.getByRole('tab', { name: 'نقش‌ها و مجوزها' }).click();
      await page.locator('.role-card').first().getByRole('button', { name: 'مجوزها' }).click();
    },
    first: 'input',
  },
  {
    name: 'cheque status',
    path: '/cheques',
    open: rowButton('.cheque-list-tab', '4410', 'تغییر وضعیت'),
    first: 'input',
  },
  {
    name: 'cheque book',
    path: '/cheques',
    open: async (page) => {
      await chooseTab(page, /دسته چک/);
      await button('تعریف دسته چک')(page);
    },
    first: 'input',
  },
  {
    name: 'installment payment',
    path: '/documents',
    open: async (page) => {
      await rowButton('.document-list', 'S-1', 'جزئیات')(page);
      const detail = page.locator('.document-detail-dialog');
      await detail.locator('.ant-collapse-header', { hasText: 'اقساط' }).click();
      await detail.locator('.installment-schedule').getByRole('button', { name: 'پرداخت' }).first().click();
    },
    first: 'input',
  },
  {
    name: 'payment terms',
    path: '/documents',
    open: async (page) => {
      await button('فاکتور جدید')(page);
      await page
        .locator('.document-form-dialog')
        .getByRole('button', { name: /^شرایط پرداخت/ })
        .click();
    },
    first: 'input',
  },
  {
    name: 'new contact from the invoice',
    path: '/documents',
    open: async (page) => {
      await button('فاکتور جدید')(page);
      await page.locator('.document-form-dialog').getByRole('button', { name: 'جدید', exact: true }).click();
    },
    first: 'input',
  },
  {
    name: 'new product from the invoice',
    path: '/documents',
    open: async (page) => {
      await button('فاکتور جدید')(page);
      const form = page.locator('.document-form-dialog');
      const rows = form.locator('.document-rows .ant-table-tbody tr.ant-table-row');
      await form.getByRole('button', { name: 'افزودن ردیف' }).waitFor();
      if ((await rows.count()) === 0) await form.getByRole('button', { name: 'افزودن ردیف' }).click();
      await rows.first().locator('.invoice-form-product-select').click();
      await page.keyboard.type('کالای تازه');
      await page.locator('.ant-select-dropdown:visible .new-product-link').click();
    },
    first: 'input',
    // the invoice has a new row, so leaving it asks first
    close: async (page) => {
      await page.locator('.new-product-dialog .ant-modal-close').click();
      await page.locator('.new-product-dialog').waitFor({ state: 'hidden' });
      await page.locator('.document-form-dialog .ant-modal-close').click();
      await page.locator('.document-leave-confirm').getByRole('button', { name: 'بله، خارج شو' }).click();
    },
  },
  {
    name: 'bulk price change',
    path: '/products',
    open: async (page) => {
      await choose(page, '.product-list', 'تلویزیون');
      await page.getByRole('button', { name: 'تغییر قیمت گروهی (۱)' }).click();
    },
    first: 'input',
  },
  {
    name: 'barcode labels',
    path: '/products',
    open: async (page) => {
      await choose(page, '.product-list', 'تلویزیون');
      await page.getByRole('button', { name: 'چاپ لیبل بارکد (۱)' }).click();
    },
    first: '[role="switch"]',
  },
  {
    name: 'product deletion',
    path: '/products',
    open: async (page) => {
      await choose(page, '.product-list', 'تلویزیون');
      await page.locator('.product-list').getByRole('button', { name: /^حذف/ }).first().click();
    },
    first: null,
  },
  { name: 'product import', path: '/products', open: button('ورود از اکسل'), first: null },
  { name: 'contact import', path: '/contacts', open: button('ورود از اکسل'), first: null },
  {
    name: 'new tag',
    path: '/contacts',
    open: async (page) => {
      await button('شخص جدید')(page);
      await page
        .locator('.contact-form-dialog')
        .getByRole('button', { name: /برچسب جدید$/ })
        .click();
    },
    first: 'input',
  },
  {
    name: 'currency conversion',
    path: '/settings',
    open: async (page) => {
      await settingsSection(page, 'فاکتور');
      await page.getByRole('button', { name: 'تبدیل واقعی مبالغ (تومان ⇄ ریال)' }).click();
    },
    first: 'input',
  },
  {
    name: 'clear all data',
    path: '/settings',
    open: async (page) => {
      await settingsSection(page, 'داده‌ها، پشتیبان و دیتابیس');
      await button('حذف همه داده‌ها')(page);
    },
    first: 'input',
  },
  {
    name: 'restore',
    path: '/settings',
    open: async (page) => {
      await settingsSection(page, 'داده‌ها، پشتیبان و دیتابیس');
      await page.getByRole('button', { name: 'بازیابی', exact: true }).click();
    },
    first: 'input',
  },
  {
    name: 'seller profile deletion',
    path: '/settings',
    open: async (page) => {
      await settingsSection(page, 'فروشگاه و فروشنده');
      await page.locator('#new-seller-profile').fill('شعبه دوم');
      await button('افزودن')(page);
      await page.locator('.settings-seller').getByRole('button', { name: /حذف$/ }).click();
    },
    first: null,
  },
  {
    name: 'recovery codes',
    path: '/users-roles',
    open: async (page) => {
      await button('کدهای بازیابی')(page);
      await page.locator('.ant-modal-confirm').getByRole('button', { name: 'صدور کدهای جدید' }).click();
      await page.locator('.ant-modal-confirm').waitFor({ state: 'hidden' });
    },
    first: null,
    // the codes are shown until the user says they are kept
    close: (page) => page.locator('.recovery-codes-dialog').getByRole('button', { name: 'متوجه شدم' }).click(),
  },
  {
    name: 'older data import report',
    path: '/settings',
    open: async (page, app) => {
      // a browser has no file dialog of the program's: the path is typed
      await settingsSection(page, 'داده‌ها، پشتیبان و دیتابیس');
      const panel = page.locator('.legacy-import');
      await panel.locator('#legacy-import-typed-path').fill(olderBackupPath(app));
      await panel.getByRole('button', { name: 'پیش‌نمایش' }).click();
      await panel.getByRole('button', { name: 'اجرای ورود داده' }).click();
      await page.locator('.legacy-import-report').waitFor();
    },
    first: null,
    // the report offers only to close the program; a reload stands for its restart
    close: async (page) => {
      await page.reload();
      await page.locator('.app-header').waitFor();
    },
  },
  {
    name: 'global search',
    path: '/dashboard',
    open: (page) => page.locator('.app-header').getByRole('button', { name: 'جستجو' }).click(),
    first: 'input',
  },
  ...['profit', 'receivables', 'payables'].map((drawer) => ({
    name: `dashboard ${drawer} drawer`,
    path: '/dashboard',
    open: (page) => page.locator(`.pro-tile.tile-${drawer}`).click(),
    first: null,
  })),
];

// The file's limit only ends a run that hangs (each step waits with a limit of
// its own): reading every dialog three times takes over fifteen minutes on a
// loaded machine of two cores.
describe('every dialog of the page', { skip: missing ?? false, timeout: 1_800_000 }, () => {
  let session;
  let app;
  let page;
  // the ids the addresses of HEARD_SCREENS name
  const records = {};

  before(async () => {
    ({ app, page } = session = await signedInPage({ label: 'dialogs instance' }));
    page.setDefaultTimeout(8_000);
    records.contact = await app.invoke('add_contact', { contact: { name: 'مشتری اول', phone_fax: '021-88776655' } });
    const productId = await app.invoke('add_product', {
      product: {
        code: '11',
        name: 'تلویزیون',
        item_type: 'good',
        sale_price: 45_500_000,
        purchase_price: 40_500_000,
        initial_stock: 10,
        reorder_point: 0,
      },
    });
    const saved = await app.invoke('create_document', {
      document: invoice('sale', 45_500_000, { contact_id: records.contact, invoice_number: 'S-1' }),
      items: [{ product_id: productId, quantity: 1, unit_price: 45_500_000, line_total: 45_500_000 }],
    });
    records.document = saved.id;
    await app.invoke('create_installment_plan', {
      documentId: saved.id,
      plan: {
        down_payment: 0,
        profit_percentage: 0,
        number_of_installments: 3,
        installment_period: 'monthly',
        start_date: new Date().toISOString().slice(0, 10),
      },
    });
    await app.invoke('add_cheque_received', {
      cheque: {
        cheque_number: '4410',
        bank_name: 'بانک ملت',
        amount: 350_000,
        issue_date: new Date().toISOString().slice(0, 10),
        due_date: new Date().toISOString().slice(0, 10),
        contact_name: 'مشتری اول',
      },
    });
    // an issued cheque, which the print page prints
    records.cheque = await app.invoke('add_cheque_issued', {
      cheque: {
        cheque_number: '778899',
        bank_name: 'بانک ملت',
        amount: 12_500_000,
        issue_date: new Date().toISOString().slice(0, 10),
        due_date: new Date().toISOString().slice(0, 10),
        payee_name: 'شرکت نمونه',
      },
    });
    for (const name of ['صندوق', 'بانک ملت'])
      await app.invoke('add_financial_account', {
        account: { name, account_type: name === 'صندوق' ? 'cash' : 'bank' },
      });
    await app.invoke('add_calendar_reminder', {
      reminder: { event_date: localDay(), title: 'تماس با بانک', event_type: 'reminder', color: '#1677ff' },
    });
    writeFileSync(olderBackupPath(app), OLDER_BACKUP);
    page.on('dialog', (d) => d.accept());
    // the landing moves to the dashboard once after the sign-in
    await page.locator('.dashboard').first().waitFor({ timeout: 15_000 });
  });

  after(() => session?.close());

  const address = (path) => path.replace(/:(\w+)/g, (_, record) => String(records[record]));

  // The dialogs and popups open on the page; a closing one counts until its
  // closing animation has ended.
  const openLayers = () =>
    page
      .locator(
        '.ant-modal-wrap:visible, .ant-drawer-open, .ant-dropdown:visible, .ant-select-dropdown:visible, .ant-picker-dropdown:visible',
      )
      .count();

  async function go(path) {
    // a dialog left open by the one before would be read as this one
    await poll(openLayers, (n) => n === 0, { timeout: 10_000, what: 'the dialogs before to have closed' });
    await page.evaluate((p) => {
      history.pushState({}, '', p);
      dispatchEvent(new PopStateEvent('popstate'));
    }, path);
    // the pointer left over a control would open its tooltip over the next one
    await page.mouse.move(1, 1);
    const [, ready] = HEARD_SCREENS.find(([p]) => address(p) === path) ?? [path, 'main'];
    await page.locator(ready).first().waitFor({ timeout: 15_000 });
    // a notice of the first start lies over the screen's tool bar
    // (a notice may close by itself between being found and being clicked)
    for (const close of await page.locator('.ant-notification-notice-close:visible').all())
      await close.click({ timeout: 2_000 }).catch(() => undefined);
    await poll(
      () => page.locator('.ant-notification-notice-close:visible').count(),
      (n) => n === 0,
      {
        timeout: 10_000,
        what: 'the notices of the first start to have closed',
      },
    );
    await settled(page);
  }

  // The topmost open dialog (or drawer, or a panel of the dashboard) of the page.
  const topDialog = () =>
    page.locator('.ant-modal-wrap:visible .ant-modal, .ant-drawer-open .ant-drawer-content, .pro-drawer').last();

  // Closes the open dialogs, the topmost first, by their close buttons
  // (Escape reaches a dialog only from inside it); a dialog that has neither
  // is closed by its own `close`.
  async function closeAll(d) {
    if (d?.close) await d.close(page).catch(() => undefined);
    const open = page.locator('.ant-modal-wrap:visible, .ant-drawer-open');
    for (let i = 0; i < 6; i++) {
      const before = await open.count();
      if (before === 0) return;
      const close = open.last().locator('.ant-modal-close, .ant-drawer-close').first();
      // a changed form asks before it closes: the question is answered, not
      // closed, or the form would stay open behind it
      const leave = open.last().getByRole('button', { name: 'بله، خارج شو' });
      if (await leave.isVisible()) await leave.click({ timeout: 2_000 }).catch(() => undefined);
      // a dialog may be closing meanwhile, and its button go with it
      else if (await close.isVisible()) await close.click({ timeout: 2_000 }).catch(() => undefined);
      else await page.keyboard.press('Escape');
      // its closing animation ends when it ends, later on a loaded machine
      await readUntil(
        () => open.count(),
        (n) => n < before,
        { timeout: 5_000 },
      );
    }
  }

  // Closes a popup and the dialog it opened over by Escape, as the keyboard does,
  // from the inside out; a popup that Escape does not reach first by its own `close`.
  async function dismiss(p) {
    if (p?.close) await p.close(page).catch(() => undefined);
    const open = page.locator(
      '.ant-modal-wrap:visible, .ant-drawer-open, .ant-dropdown:visible, .ant-select-dropdown:visible, .ant-picker-dropdown:visible',
    );
    for (let i = 0; i < 4; i++) {
      const before = await open.count();
      if (before === 0) break;
      await page.keyboard.press('Escape');
      await readUntil(
        () => open.count(),
        (n) => n < before,
        { timeout: 5_000 },
      );
    }
    await settled(page);
  }

  async function zoomTo(factor) {
    const now = () =>
      page.evaluate(() => Number(getComputedStyle(document.documentElement).getPropertyValue('--view-zoom')) || 1);
    await page.evaluate(() => document.activeElement?.blur?.());
    await page.keyboard.press('Control+0');
    for (let i = 0; i < 12 && (await now()) < factor - 1e-9; i++) await page.keyboard.press('Control+Equal');
    for (let i = 0; i < 12 && (await now()) > factor + 1e-9; i++) await page.keyboard.press('Control+Minus');
    assert.ok(Math.abs((await now()) - factor) < 1e-9, `zoom ${await now()} for ${factor}`);
  }

  // What of the open dialog lies outside the window, and whether anything in
  // it scrolls sideways.
  async function fit(dialog) {
    return dialog.evaluate((el) => {
      const width = document.documentElement.clientWidth;
      const box = el.querySelector('.ant-modal-container, .ant-modal-content') ?? el;
      // boxes as the window shows them, the page's zoom included
      const rect = (e) => e.getBoundingClientRect();
      const outside = [];
      const own = rect(box);
      // a dialog's height too (a panel of a page scrolls with the page)
      const height = document.documentElement.clientHeight;
      if (box.matches('.ant-modal-container, .ant-modal-content') && (own.top < -0.5 || own.bottom > height + 0.5))
        outside.push(`the dialog ${Math.round(own.top)}…${Math.round(own.bottom)} of ${height} high`);
      if (own.left < -0.5 || own.right > width + 0.5)
        outside.push(`the dialog ${Math.round(own.left)}…${Math.round(own.right)} of ${width}`);
      for (const c of box.querySelectorAll('button, input, textarea, [role="combobox"]')) {
        if (!c.checkVisibility({ checkVisibilityCSS: true }) || c.getBoundingClientRect().width === 0) continue;
        const r = rect(c);
        if (r.left < own.left - 0.5 || r.right > own.right + 0.5)
          outside.push(
            `${c.tagName.toLowerCase()} "${(c.getAttribute('aria-label') ?? c.innerText ?? '').trim().slice(0, 20)}"`,
          );
      }
      const sideways = [];
      const wrap = el.closest('.ant-modal-wrap, .ant-drawer');
      for (const e of [document.scrollingElement, wrap, ...box.querySelectorAll('*')]) {
        if (!e) continue;
        const s = getComputedStyle(e);
        const scrolls = e === document.scrollingElement || /auto|scroll/.test(s.overflowX);
        if (scrolls && e.scrollWidth > e.clientWidth + 1)
          sideways.push(`${e.tagName.toLowerCase()}.${[...e.classList].slice(0, 2).join('.')}`);
      }
      return { outside, sideways };
    });
  }

  for (const [width, height] of [
    [1366, 768],
    [1200, 700],
  ]) {
    test(`at zoom 1.5 in a ${width}×${height} window every dialog lies inside it and nothing scrolls sideways`, async () => {
      await page.setViewportSize({ width, height });
      const found = {};
      try {
        for (const d of DIALOGS) {
          const dialog = topDialog();
          try {
            await go(d.path);
            await zoomTo(1.5);
            await d.open(page, app);
            await dialog.waitFor({ timeout: 15_000 });
          } catch (error) {
            found[d.name] = `did not open: ${error.message.split('\n').slice(0, 3).join(' ')}`;
            await page.screenshot({ path: screenshotPath(`dialog-${d.name.replace(/ /g, '-')}-unopened.png`) });
            await closeAll(d);
            continue;
          }
          await settled(page);
          await page.waitForTimeout(300);
          const f = await fit(dialog);
          if (f.outside.length || f.sideways.length) {
            found[d.name] = f;
            await page.screenshot({ path: screenshotPath(`dialog-${d.name.replace(/ /g, '-')}-${width}.png`) });
          }
          await closeAll(d);
          await page.keyboard.press('Control+0');
        }
      } finally {
        await closeAll();
        await page.keyboard.press('Control+0');
        await page.setViewportSize({ width: 1400, height: 900 });
      }
      assert.deepEqual(found, {});
    });
  }

  test('every dialog opens with the keyboard in its first field; every control in it has a Persian name', async () => {
    const found = {};
    for (const d of DIALOGS) {
      const dialog = topDialog();
      try {
        await go(d.path);
        await d.open(page, app);
        await dialog.waitFor({ timeout: 15_000 });
      } catch (error) {
        found[d.name] = `did not open: ${error.message.split('\n').slice(0, 3).join(' ')}`;
        await page.screenshot({ path: screenshotPath(`dialog-${d.name.replace(/ /g, '-')}-unopened.png`) });
        await closeAll(d);
        continue;
      }
      await settled(page);
      if (d.first) {
        // read until the focus is there: on a loaded machine the dialog's
        // own focus comes well after its opening animation
        const where = await readUntil(
          () =>
            dialog.evaluate((el, first) => {
              const a = document.activeElement;
              const expected = [...el.querySelectorAll(`.ant-modal-body ${first}, .ant-drawer-body ${first}`)].find(
                (f) => f.getClientRects().length > 0,
              );
              return {
                ok: !!a && a === expected,
                at: a ? `${a.tagName.toLowerCase()}.${[...a.classList].join('.')}` : '',
              };
            }, d.first),
          (w) => w.ok,
          { timeout: 10_000 },
        );
        if (!where.ok) found[`${d.name}: focus`] = where.at;
      }
      // the report reads the dialog on top (one opened over another included)
      await dialog.evaluate((el) => el.setAttribute('data-dialog-checked', ''));
      const report = await keyboardReport(page, '[data-dialog-checked]');
      for (const [k, v] of Object.entries(report)) if (v.length) found[`${d.name}: ${k}`] = v;
      await closeAll(d);
    }
    assert.deepEqual(found, {});
  });

  test('every control of every screen is reached by Tab and has a Persian name', async () => {
    const found = {};
    for (const [path] of SCREENS) {
      await go(path);
      const report = await keyboardReport(page);
      for (const [k, v] of Object.entries(report)) if (v.length) found[`${path}: ${k}`] = v;
      await closeAll();
    }
    assert.deepEqual(found, {});
  });

  test('a screen reader hears a Persian name for every control of every screen, dialog and popup', async () => {
    const found = {};
    const heard = async (where, scope) => {
      const report = await accessibleNameReport(page, scope);
      for (const [k, v] of Object.entries(report)) if (v.length) found[`${where}: ${k}`] = v;
    };
    for (const [path] of HEARD_SCREENS) {
      await go(address(path));
      await heard(path);
    }
    // what a collapsed section or an unchosen day keeps out of the tree
    for (const title of SETTINGS_SECTIONS) {
      await go('/settings');
      await settingsSection(page, title);
      await settled(page);
      await heard(`/settings (${title})`, '.settings-page');
    }
    await go('/calendar');
    await page.locator(`.calendar-day[data-date="${localDay()}"]`).click();
    await page
      .locator('.calendar-day-panel')
      .getByRole('tab', { name: /یادآوری/ })
      .click();
    await page.locator('.calendar-reminder', { hasText: 'تماس با بانک' }).waitFor();
    await heard("/calendar (a day's reminders)", '.calendar-day-panel');
    await go('/dashboard');
    await chooseDashboard(page, 'کلاسیک');
    await heard('/dashboard (classic)');
    await chooseDashboard(page, 'حرفه‌ای');
    // a busy button, read while its work is held at the host
    await go('/installments');
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const waiting = [];
    const hold = (route) => {
      const passed = held.then(() => route.continue());
      waiting.push(passed);
      return passed;
    };
    await page.route('**/__host/invoke', hold);
    try {
      await page.locator('main').getByRole('button', { name: 'بروزرسانی' }).click();
      await page.locator('main .ant-btn-loading').first().waitFor();
      await heard('/installments (busy)', 'main');
    } finally {
      release();
      await Promise.all(waiting);
      await page.unroute('**/__host/invoke', hold);
    }
    for (const d of DIALOGS) {
      try {
        await go(d.path);
        await d.open(page, app);
        await topDialog().waitFor({ timeout: 15_000 });
      } catch (error) {
        found[d.name] = `did not open: ${error.message.split('\n').slice(0, 3).join(' ')}`;
        await closeAll(d);
        continue;
      }
      // the dashboard's panels are part of its page, not dialogs of the kit
      await heard(d.name, '.ant-modal-wrap, .ant-drawer, .pro-drawer');
      // a dialog may still be closing from an earlier step while its cross is clicked
      await closeAll(d).catch(async () => {
        await settled(page);
        await closeAll();
      });
    }
    for (const p of POPUPS) {
      try {
        await go(p.path);
        await p.open(page);
        await page.locator(p.scope).filter({ visible: true }).first().waitFor({ timeout: 15_000 });
      } catch (error) {
        found[p.name] = `did not open: ${error.message.split('\n').slice(0, 3).join(' ')}`;
        await dismiss(p);
        continue;
      }
      await heard(p.name, p.scope);
      await dismiss(p);
    }
    // the whole list, which a diff of the two would cut short
    assert.deepEqual(found, {}, JSON.stringify(found, null, 1));
  });
});
