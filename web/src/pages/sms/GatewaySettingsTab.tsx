// The gateway's key and line, a test of the connection with the panel's
// credit, and the gateway's web site where the key is had.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Descriptions from 'antd/es/descriptions';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Space from 'antd/es/space';
import { useEffect } from 'react';
import DigitInput from '../../components/DigitInput';
import { useKitApp } from '../../components/kitApp';
import { errorText } from '../../formatting/errorText';
import { getSmsGatewayAddress } from '../../services/sms';
import { useSmsStore } from '../../stores/smsStore';
import { openExternal } from '../../transport/commandClient';
import { gatewaySite, GATEWAY_SITE_TEXTS } from './smsLogic';

export function GatewaySettingsTab() {
  const { message } = useKitApp();
  const settings = useSmsStore((s) => s.settings);
  const loading = useSmsStore((s) => s.loading);
  const credit = useSmsStore((s) => s.credit);
  const creditLoading = useSmsStore((s) => s.creditLoading);
  const [settingsForm] = Form.useForm();
  useEffect(() => {
    const sms = useSmsStore.getState();
    settingsForm.setFieldsValue({
      api_key: sms.getSettingValue('api_key') ?? '',
      line_number: sms.getSettingValue('line_number') ?? '',
    });
  }, [settings, settingsForm]);
  const saveSettings = async () => {
    try {
      const values = await settingsForm.validateFields();
      await useSmsStore.getState().setSetting('api_key', values.api_key ?? '');
      await useSmsStore.getState().setSetting('line_number', values.line_number ?? '');
      message.success('تنظیمات ذخیره شد');
    } catch {
      message.error('خطا در ذخیره تنظیمات');
    }
  };
  const openGatewaySite = async () => {
    let site: string | null;
    try {
      site = gatewaySite(await getSmsGatewayAddress());
    } catch (e) {
      message.error(errorText(e) || GATEWAY_SITE_TEXTS.badAddress);
      return;
    }
    if (!site) {
      message.error(GATEWAY_SITE_TEXTS.badAddress);
      return;
    }
    try {
      await openExternal(site);
    } catch {
      // the host's reason is not for the user: the site simply did not open
      message.error(GATEWAY_SITE_TEXTS.openFailed);
    }
  };
  const testCredit = async () => {
    try {
      const credit = await useSmsStore.getState().testConnection();
      message.success(`اتصال برقرار است. اعتبار: ${credit.toLocaleString()}`);
    } catch (e) {
      message.error(errorText(e) || 'خطا در اتصال');
    }
  };

  return (
    <div style={{ maxWidth: 500 }}>
      <Alert
        type="info"
        showIcon
        style={{ marginBottom: 12 }}
        title={GATEWAY_SITE_TEXTS.notice}
        description={
          <Button size="small" className="sms-gateway-site" onClick={() => void openGatewaySite()}>
            {GATEWAY_SITE_TEXTS.open}
          </Button>
        }
      />
      <Form form={settingsForm} layout="vertical">
        <Form.Item name="api_key" label="کلید API" rules={[{ required: true, message: 'کلید API الزامی است' }]}>
          <Input.Password placeholder="کلید API خود را وارد کنید" />
        </Form.Item>
        <Form.Item name="line_number" label="شماره خط" rules={[{ required: true, message: 'شماره خط الزامی است' }]}>
          <DigitInput placeholder="مثال: 3000505" dir="ltr" />
        </Form.Item>
        <Space>
          <Button type="primary" loading={loading} onClick={() => void saveSettings()}>
            ذخیره
          </Button>
          <Button loading={creditLoading} onClick={() => void testCredit()}>
            تست اتصال و اعتبار
          </Button>
        </Space>
      </Form>
      {credit !== null && (
        <Descriptions bordered size="small" style={{ marginTop: 12 }}>
          <Descriptions.Item label="اعتبار پنل">
            <span style={{ color: '#52c41a' }}>{`${credit.toLocaleString()} ریال`}</span>
          </Descriptions.Item>
        </Descriptions>
      )}
    </div>
  );
}
