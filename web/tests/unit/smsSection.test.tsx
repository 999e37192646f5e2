import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import AntApp from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import { afterEach, describe, expect, it } from 'vitest';
import { creditTag, creditToast, SmsSection, SMS_SECTION_TEXTS as T } from '../../src/pages/settings/SmsSection';
import { useSettingsStore } from '../../src/stores/settingsStore';
import { useSmsStore } from '../../src/stores/smsStore';
import { installFakeHost, removeFakeHost, signInForTests, signOutForTests } from './fakeHost';

const tick = () => act(() => new Promise((r) => setTimeout(r, 30)));

type Call = [string, Record<string, unknown>];

/**
 * The SMS settings and the general settings behind a fake host. `refuse`
 * answers a command with a native refusal; `credit` is what the gateway has.
 */
function gatewayHost(opts: { refuse?: Record<string, string>; credit?: number } = {}) {
  const calls: Call[] = [];
  const sms = new Map([
    ['api_key', 'key-1'],
    ['line_number', '3000505'],
  ]);
  installFakeHost((cmd, args) => {
    calls.push([cmd, args]);
    const refusal = opts.refuse?.[cmd];
    if (refusal !== undefined) throw new Error(refusal);
    if (cmd === 'get_sms_settings') return [...sms].map(([key, value]) => ({ key, value }));
    if (cmd === 'set_sms_setting') sms.set(String(args.key), String(args.value));
    if (cmd === 'test_sms_connection') return opts.credit ?? 0;
    return null;
  });
  return { calls, sms, writes: () => calls.filter(([c]) => c === 'set_sms_setting' || c === 'set_setting') };
}

async function showSection() {
  const shown: [string, string][] = [];
  const notify = { success: (t: string) => shown.push(['success', t]), error: (t: string) => shown.push(['error', t]) };
  await act(() => useSmsStore.getState().fetchSettings());
  render(
    <ConfigProvider direction="rtl">
      <AntApp>
        <SmsSection notify={notify} />
      </AntApp>
    </ConfigProvider>,
  );
  return shown;
}

const keyField = () => screen.getByPlaceholderText(T.keyPlaceholder) as HTMLInputElement;
const lineField = () => screen.getByPlaceholderText(T.linePlaceholder) as HTMLInputElement;
const templateField = () => screen.getByPlaceholderText(T.templatePlaceholder) as HTMLTextAreaElement;

async function typeAndLeave(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  fireEvent.focus(field);
  fireEvent.change(field, { target: { value: text } });
  fireEvent.blur(field);
  await tick();
}

afterEach(() => {
  cleanup();
  removeFakeHost();
  signOutForTests();
  useSmsStore.setState({ settings: [], credit: null, creditLoading: false, error: null });
});

describe('the SMS section of the Settings page', () => {
  it('shows the stored key and line, and stores a field only when it was changed', async () => {
    signInForTests();
    const host = gatewayHost();
    const shown = await showSection();
    expect(keyField().value).toBe('key-1');
    expect(lineField().value).toBe('3000505');

    await typeAndLeave(lineField(), '3000505');
    expect(host.writes()).toEqual([]);

    await typeAndLeave(keyField(), '  key-2 ');
    await typeAndLeave(lineField(), '3000999');
    expect(host.writes()).toEqual([
      ['set_sms_setting', { key: 'api_key', value: 'key-2' }],
      ['set_sms_setting', { key: 'line_number', value: '3000999' }],
    ]);
    // each stored field says so; the unchanged one said nothing
    expect(shown).toEqual([
      ['success', T.keySaved],
      ['success', T.lineSaved],
    ]);
    // what the fields show is what the native side now holds
    expect(keyField().value).toBe('key-2');
    expect(lineField().value).toBe('3000999');
  });

  it('shows a refused write as its text and keeps what was typed', async () => {
    signInForTests();
    const host = gatewayHost({ refuse: { set_sms_setting: 'دسترسی به این بخش مجاز نیست' } });
    const shown = await showSection();
    await typeAndLeave(keyField(), 'key-3');
    expect(shown).toEqual([['error', 'دسترسی به این بخش مجاز نیست']]);
    expect(keyField().value).toBe('key-3');
    expect(host.sms.get('api_key')).toBe('key-1');
  });

  it.each([
    ['a credit', { credit: 125000 }, [['success', creditToast(125000)]], creditTag(125000)],
    [
      "the gateway's refusal",
      { refuse: { test_sms_connection: 'خطا در دریافت اعتبار (401): unauthorized' } },
      [['error', 'خطا در دریافت اعتبار (401): unauthorized']],
      null,
    ],
    ['a refusal without a text', { refuse: { test_sms_connection: '' } }, [['error', T.testFailed]], null],
  ] as const)('the credit test reports %s, and only a credit shows the tag', async (_, opts, toasts, tag) => {
    signInForTests();
    gatewayHost(opts);
    const shown = await showSection();
    fireEvent.click(screen.getByRole('button', { name: T.test }));
    await tick();
    expect(shown).toEqual(toasts);
    const shownTag = document.querySelector('.sms-credit');
    expect(shownTag?.textContent ?? null).toBe(tag);
  });

  it('stores the thank-you template when it was changed, with its toast', async () => {
    signInForTests();
    const host = gatewayHost();
    useSettingsStore.setState({ smsThankYouTemplate: 'سلام {name}' });
    const shown = await showSection();
    expect(screen.getByText(T.variables)).toBeTruthy();

    await typeAndLeave(templateField(), 'سلام {name}');
    expect(host.writes()).toEqual([]);

    await typeAndLeave(templateField(), 'ممنون {name}، مبلغ {amount}');
    expect(host.writes()).toEqual([
      ['set_setting', { key: 'sms_thank_you_template', value: 'ممنون {name}، مبلغ {amount}' }],
    ]);
    expect(shown).toEqual([['success', T.templateSaved]]);
  });

  it('leaves the gateway fields to those who may change them, the template to everyone on the page', async () => {
    signInForTests(['settings.view'], ['viewer']);
    gatewayHost();
    await showSection();
    expect(screen.getByText(T.gatewayLocked)).toBeTruthy();
    expect(keyField().disabled).toBe(true);
    expect(lineField().disabled).toBe(true);
    expect((screen.getByRole('button', { name: T.test }) as HTMLButtonElement).disabled).toBe(true);
    expect(templateField().disabled).toBe(false);
  });
});
