// The customer-relations page against the real program, its gateway pointed at
// a fake on loopback: an interaction due yesterday gives the notice and the red
// card, the send box sends one message that the gateway receives and the
// history shows it, and a gateway refusal is shown as a failure.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fakeGateway } from './fakeGateway.mjs';
import { binaryMissingReason, screenshotPath, settled, signedInPage, toastText } from './harness.mjs';

const missing = binaryMissingReason();
if (missing) console.log(`# browser tests skipped: ${missing}`);
const FROZEN = new Date('2024-05-10T08:00:00Z');

describe('the customer relations page', { skip: missing ?? false, timeout: 180_000 }, () => {
  let session;
  let app;
  let page;
  let problems;
  let gateway;
  let saraId;

  before(async () => {
    gateway = await fakeGateway();
    ({ app, page, problems } = session = await signedInPage({
      label: 'crm instance',
      prepare: (context) => context.clock.setFixedTime(FROZEN),
    }));
    await app.invoke('set_setting', { key: 'sms_gateway_url', value: gateway.url });
    await app.invoke('set_sms_setting', { key: 'api_key', value: 'k-9' });
    await app.invoke('set_sms_setting', { key: 'line_number', value: '3000111' });
    saraId = await app.invoke('add_contact', { contact: { name: 'سارا احمدی', phone_fax: '09123334444' } });
    await app.invoke('add_contact', { contact: { name: 'امید فرهادی' } });
    await app.invoke('add_crm_interaction', {
      interaction: {
        contact_id: saraId,
        interaction_type: 'call',
        title: 'پیگیری پیش‌فاکتور',
        next_contact_date: '2024-05-09',
        reminder_enabled: true,
      },
    });
    await page.locator('.app-sidebar-menu').getByText('CRM', { exact: true }).click();
  });

  after(async () => {
    await session?.close();
    await gateway?.close();
  });

  test('an interaction due yesterday gives the notice and the red card', async () => {
    const notice = page.locator('.crm-reminder-notice');
    await notice.waitFor();
    assert.match(await notice.innerText(), /1 یادآوری تماس/);
    assert.match(await notice.innerText(), /• سارا احمدی — ۱۴۰۳\/۰۲\/۲۰ \(پیگیری پیش‌فاکتور\)/);
    const card = page.locator('[data-card="due"]');
    assert.match(await card.innerText(), /۱/);
    assert.equal(await card.getAttribute('data-colour'), '#cf1322');
    await page.screenshot({ path: screenshotPath('crm-notice.png') });
  });

  test('the send box sends one message and the history shows it', async () => {
    await page.locator('.crm-contact', { hasText: 'سارا احمدی' }).click();
    await page.getByRole('tab', { name: 'پیامک' }).click();
    await page.getByRole('button', { name: 'ارسال' }).click();
    await page.getByText('متن پیامک الزامی است').waitFor();
    assert.equal(gateway.received.length, 0);

    await page.getByPlaceholder('متن پیامک...').fill('سفارش شما آماده است');
    await page.getByRole('button', { name: 'ارسال' }).click();
    await page.locator('.crm-sms-log').getByText('سفارش شما آماده است').waitFor({ timeout: 20_000 });
    assert.equal(gateway.received.length, 1);
    assert.deepEqual(gateway.received[0].mobiles, ['989123334444']);
    assert.equal(gateway.received[0].messageText, 'سفارش شما آماده است');
    assert.match(await page.locator('.crm-sms-log').innerText(), /ارسال شده/);
    assert.equal(await page.getByPlaceholder('متن پیامک...').inputValue(), '');
    await settled(page);
    await page.screenshot({ path: screenshotPath('crm-sms.png') });
  });

  test('a refused send is an error, and the history shows it failed', async () => {
    gateway.answerWith(500);
    await page.getByPlaceholder('متن پیامک...').fill('پیام دوم');
    await page.getByRole('button', { name: 'ارسال' }).click();
    await page.locator('.ant-message-error').first().waitFor({ timeout: 20_000 });
    assert.match(await page.locator('.ant-message-error').first().innerText(), /500/);
    const failed = page.locator('.crm-sms-log tr', { hasText: 'پیام دوم' });
    await failed.waitFor();
    assert.match(await failed.innerText(), /ناموفق/);
    // the text that did not go out stays in the box, to be sent again
    assert.equal(await page.getByPlaceholder('متن پیامک...').inputValue(), 'پیام دوم');
  });

  test('arrow keys move through the list and an interaction is recorded', async () => {
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('ArrowUp');
    // امید comes before سارا in Persian order; up from سارا selects امید.
    await page.locator('.ant-card-head', { hasText: 'امید فرهادی' }).waitFor();
    await page.getByRole('tab', { name: 'تعاملات' }).click();
    await page.getByRole('button', { name: 'ثبت تعامل' }).click();
    const dialog = page.locator('.ant-modal:visible');
    await dialog.getByPlaceholder('اختیاری').first().fill('تماس اول');
    await page.screenshot({ path: screenshotPath('crm-interaction-dialog.png') });
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await toastText(page, 'تعامل ثبت شد');
    const contacts = await app.invoke('get_contacts');
    const omid = contacts.find((c) => c.name === 'امید فرهادی');
    const stored = await app.invoke('get_crm_interactions', { contactId: omid.id });
    assert.deepEqual(
      stored.map((r) => [r.title, r.interaction_type, r.reminder_enabled]),
      [['تماس اول', 'note', false]],
    );
    assert.deepEqual(await problems(), []);
  });
});
