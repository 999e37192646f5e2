// The users and roles page against the real program: a refused user shows the
// native text, a user of a restricted role sees the restricted menu.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { binaryMissingReason, menuLabels, poll, screenshotPath, signedInPage, signIn, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);

describe('the users and roles page', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;
  let problems;

  before(async () => {
    ({ app, page, problems } = session = await signedInPage({ label: 'users instance' }));
  });

  after(() => session?.close());

  test('the administrator row cannot be deleted and reads "active (administrator)"', async () => {
    assert.deepEqual(await menuLabels(page), [
      'داشبورد',
      'فاکتورها',
      'کالا و خدمات',
      'اشخاص',
      'هزینه و درآمد',
      'حساب‌های بانکی',
      'اقساط معوق',
      'چک‌ها',
      'تقویم مالی',
      'طلب و بدهی',
      'سود و زیان',
      'CRM',
      'کمپین پیامک',
      'تنظیمات',
      'کاربران و نقش‌ها',
    ]);
    await page.locator('.app-sidebar-menu').getByText('کاربران و نقش‌ها').click();
    const adminRow = page.locator('.users-table tbody tr', { hasText: 'admin' });
    await adminRow.waitFor();
    assert.match(await adminRow.innerText(), /فعال \(مدیر\)/);
    assert.equal(await adminRow.getByRole('button', { name: 'حذف' }).count(), 0);
  });

  test('a new user with two roles is refused with the native text; with one role it is created', async () => {
    await page.getByRole('button', { name: 'کاربر جدید' }).click();
    const dialog = page.locator('.user-dialog');
    await dialog.getByLabel('نام کاربری').fill('sara');
    await dialog.getByLabel('نام کامل').fill('سارا محمدی');
    await dialog.getByLabel('رمز عبور', { exact: true }).fill('sara-pass-1');
    await dialog.getByLabel('تکرار رمز عبور').fill('sara-pass-2');
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.getByText('رمز عبور و تکرار آن یکسان نیست').waitFor();
    await dialog.getByLabel('تکرار رمز عبور').fill('sara-pass-1');
    await dialog.getByText('صندوقدار').click();
    await dialog.getByText('مشاهده‌گر').click();
    await dialog.getByRole('button', { name: 'ذخیره' }).click();

    const confirm = page.locator('.password-confirm-dialog');
    const ok = confirm.getByRole('button', { name: 'تأیید و ذخیره' });
    await ok.waitFor();
    assert.equal(await ok.isDisabled(), true, 'the confirmation waits for the tick');
    await confirm.getByText('رمز عبور جدید را یادداشت کرده‌ام').click();
    await ok.click();
    await toastText(page, 'دقیقاً یک نقش باید انتخاب شود');
    assert.equal(await dialog.isVisible(), true, 'the dialog stays open after a refusal');
    assert.equal((await app.invoke('get_users')).length, 1);

    await confirm.getByRole('button', { name: 'انصراف' }).click();
    await dialog.getByText('صندوقدار').click(); // untick: only the viewer role stays
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await ok.waitFor();
    await confirm.getByText('رمز عبور جدید را یادداشت کرده‌ام').click();
    await ok.click();
    await toastText(page, 'کاربر با موفقیت ایجاد شد');
    const row = page.locator('.users-table tbody tr', { hasText: 'sara' });
    await row.waitFor();
    assert.match(await row.innerText(), /مشاهده‌گر/);
    const sara = (await app.invoke('get_users')).find((u) => u.username === 'sara');
    assert.deepEqual(sara.roles, ['viewer']);

    // a second user under the same name is refused with the native text
    await page.getByRole('button', { name: 'کاربر جدید' }).click();
    await dialog.getByLabel('نام کاربری').fill('sara');
    await dialog.getByLabel('رمز عبور', { exact: true }).fill('other-pass');
    await dialog.getByLabel('تکرار رمز عبور').fill('other-pass');
    await dialog.getByText('حسابدار').click();
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await ok.waitFor();
    await confirm.getByText('رمز عبور جدید را یادداشت کرده‌ام').click();
    await ok.click();
    await toastText(page, 'این نام کاربری قبلاً ثبت شده است');
    await confirm.getByRole('button', { name: 'انصراف' }).click();
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await page.waitForTimeout(400);
    await page.screenshot({ path: screenshotPath('users.png') });
  });

  test('the cashier template ticks exactly its two permissions and is stored', async () => {
    await page.getByRole('tab', { name: 'نقش‌ها و مجوزها' }).click();
    await page.locator('.role-card-cashier').getByRole('button', { name: 'مجوزها' }).click();
    const dialog = page.locator('.role-permissions-dialog');
    await dialog.getByRole('button', { name: 'اعمال الگوی پیش‌فرض' }).click();
    const permissions = await app.invoke('get_permissions');
    const keyOf = (id) => permissions.find((p) => p.id === Number(id))?.key;
    const ticked = await dialog
      .locator('.ant-checkbox-wrapper-checked input')
      .evaluateAll((els) => els.map((e) => e.value));
    assert.deepEqual(ticked.map(keyOf).sort(), ['invoices.create', 'invoices.view']);
    await dialog.getByRole('button', { name: 'ذخیره مجوزها' }).click();
    await toastText(page, 'مجوزها ذخیره شدند');
    const cashier = (await app.invoke('get_roles')).find((r) => r.name === 'cashier');
    const keys = (await app.invoke('get_role_permission_ids', { roleId: cashier.id }))
      .map((id) => permissions.find((p) => p.id === id).key)
      .sort();
    assert.deepEqual(keys, ['invoices.create', 'invoices.view']);
  });

  test('the new user signs in and sees only the rows of their role; the users page sends them away', async () => {
    await page.locator('.app-footer').getByRole('button', { name: 'خروج' }).click();
    await page.locator('#password').waitFor();
    await signIn(page, 'sara', 'sara-pass-1');
    await page.locator('.app-header').waitFor();
    // The dashboard and the calendar are every signed-in user's.
    assert.deepEqual(await menuLabels(page), [
      'داشبورد',
      'فاکتورها',
      'کالا و خدمات',
      'اشخاص',
      'تقویم مالی',
      'طلب و بدهی',
      'سود و زیان',
      'تنظیمات',
    ]);
    await page.evaluate(() => window.history.pushState({}, '', '/users-roles'));
    await page.evaluate(() => window.dispatchEvent(new PopStateEvent('popstate')));
    // the guard sends the user away; on a loaded machine that may take a moment
    assert.notEqual(
      await poll(
        () => new URL(page.url()).pathname,
        (path) => path !== '/users-roles',
      ),
      '/users-roles',
    );
    assert.equal(await page.locator('.users-roles-page').count(), 0);
    assert.deepEqual(await problems(), []);
  });
});
