// The SMS section: the gateway's API key and sender line, the test of the
// connection that reads the panel's credit, and the template of the thank-you
// message the document form sends after an invoice. The key and the line live
// in the native SMS settings (through the SMS store), the template among the
// general settings.
import Alert from 'antd/es/alert';
import DigitInput from '../../components/DigitInput';
import Button from 'antd/es/button';
import Input from 'antd/es/input';
import Tag from 'antd/es/tag';
import { useRef, useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { useMayRun } from '../../stores/readRights';
import { useSettingsStore } from '../../stores/settingsStore';
import { useSmsStore } from '../../stores/smsStore';
import { FieldRow } from './settingsControls';
import { changeSetting, LATIN_LTR, type Notify } from './settingsLogic';

export const SMS_SECTION_TEXTS = {
  notice: 'برای ارسال پیامک، در پنل وب سرویس پیامک حساب کاربری بسازید و کلید API را از همان‌جا دریافت کنید.',
  keyLabel: 'کلید API',
  keyPlaceholder: 'کلید API',
  lineLabel: 'شماره خط',
  linePlaceholder: 'مثال: 3000505',
  saveFailed: 'خطا در ذخیره تنظیمات',
  keySaved: 'کلید API ذخیره شد',
  lineSaved: 'شماره خط ذخیره شد',
  test: 'تست اتصال و اعتبار',
  testFailed: 'خطا در اتصال',
  gatewayLocked: 'تغییر کلید، شماره خط و تست اتصال فقط برای نقش‌هایی با مجوز مدیریت مشتریان ممکن است.',
  templateLabel: 'قالب پیامک تشکر پس از صدور فاکتور',
  templatePlaceholder: 'متن پیامک تشکر...',
  templateSaved: 'قالب پیامک ذخیره شد',
  variables: 'متغیرها: {name} (نام مشتری)، {invoice_number} (شماره فاکتور)، {amount} (مبلغ)',
} as const;

/** The panel's credit in the platform's own number format, in rials as the gateway counts it. */
export const creditAmount = (credit: number) => `${credit.toLocaleString()} ریال`;
export const creditToast = (credit: number) => `اتصال برقرار. اعتبار: ${creditAmount(credit)}`;
export const creditTag = (credit: number) => `اعتبار: ${creditAmount(credit)}`;

type GatewayKey = 'api_key' | 'line_number';

/** One gateway setting: what is typed, stored when the field is left and differs from what is stored. */
function useGatewayField(key: GatewayKey, notify: Notify) {
  const stored = useSmsStore((s) => s.settings.find((row) => row.key === key)?.value ?? '');
  const [draft, setDraft] = useState<string | null>(null);
  const save = async () => {
    if (draft === null) return;
    const value = draft.trim();
    if (value === stored) {
      setDraft(null);
      return;
    }
    try {
      await useSmsStore.getState().setSetting(key, value);
      setDraft(null);
      // a field left after a change says that it was kept, as the seller fields do
      notify.success(key === 'api_key' ? SMS_SECTION_TEXTS.keySaved : SMS_SECTION_TEXTS.lineSaved);
    } catch (error) {
      // the typed text stays in the field, so it can be stored again
      notify.error(errorText(error) || SMS_SECTION_TEXTS.saveFailed);
    }
  };
  return { value: draft ?? stored, onChange: setDraft, save };
}

export function SmsSection({ notify }: { notify: Notify }) {
  const mayChangeGateway = useMayRun(['set_sms_setting']);
  const mayTest = useMayRun(['test_sms_connection']);
  const apiKey = useGatewayField('api_key', notify);
  const line = useGatewayField('line_number', notify);
  const credit = useSmsStore((s) => s.credit);
  const testing = useSmsStore((s) => s.creditLoading);
  const template = useSettingsStore((s) => s.smsThankYouTemplate);
  // the template as it was when the field took the focus: leaving it unchanged stores nothing
  const templateAtFocus = useRef<string | null>(null);

  const test = async () => {
    try {
      notify.success(creditToast(await useSmsStore.getState().testConnection()));
    } catch (error) {
      notify.error(errorText(error) || SMS_SECTION_TEXTS.testFailed);
    }
  };

  const saveTemplate = () => {
    const before = templateAtFocus.current;
    templateAtFocus.current = null;
    const now = useSettingsStore.getState().smsThankYouTemplate;
    if (before === now) return;
    void changeSetting('smsThankYouTemplate', now, notify, SMS_SECTION_TEXTS.templateSaved);
  };

  return (
    <div className="settings-sms" style={{ maxWidth: 500 }}>
      <Alert type="info" showIcon style={{ marginBottom: 16 }} title={SMS_SECTION_TEXTS.notice} />
      {!mayChangeGateway ? (
        <Alert type="warning" showIcon style={{ marginBottom: 16 }} title={SMS_SECTION_TEXTS.gatewayLocked} />
      ) : null}
      <FieldRow label={<label htmlFor="sms-api-key">{SMS_SECTION_TEXTS.keyLabel}</label>}>
        <Input.Password
          id="sms-api-key"
          style={LATIN_LTR}
          placeholder={SMS_SECTION_TEXTS.keyPlaceholder}
          disabled={!mayChangeGateway}
          value={apiKey.value}
          onChange={(e) => apiKey.onChange(e.target.value)}
          onBlur={() => void apiKey.save()}
        />
      </FieldRow>
      <FieldRow label={<label htmlFor="sms-line-number">{SMS_SECTION_TEXTS.lineLabel}</label>}>
        <DigitInput
          id="sms-line-number"
          style={LATIN_LTR}
          placeholder={SMS_SECTION_TEXTS.linePlaceholder}
          disabled={!mayChangeGateway}
          value={line.value}
          onChange={(e) => line.onChange(e.target.value)}
          onBlur={() => void line.save()}
        />
      </FieldRow>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 24 }}>
        <Button loading={testing} disabled={!mayTest} onClick={() => void test()}>
          {SMS_SECTION_TEXTS.test}
        </Button>
        {credit !== null ? (
          <Tag color="green" className="sms-credit">
            {creditTag(credit)}
          </Tag>
        ) : null}
      </div>
      <FieldRow
        label={<label htmlFor="sms-thank-you-template">{SMS_SECTION_TEXTS.templateLabel}</label>}
        note={<span dir="rtl">{SMS_SECTION_TEXTS.variables}</span>}
      >
        <Input.TextArea
          id="sms-thank-you-template"
          rows={3}
          placeholder={SMS_SECTION_TEXTS.templatePlaceholder}
          value={template}
          onFocus={() => {
            templateAtFocus.current = useSettingsStore.getState().smsThankYouTemplate;
          }}
          onChange={(e) => useSettingsStore.setState({ smsThankYouTemplate: e.target.value })}
          onBlur={saveTemplate}
        />
      </FieldRow>
    </div>
  );
}
