import { KeyOutlined, LockOutlined, UserOutlined } from '../components/icons';
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import { useEffect, useState } from 'react';
import logoLight from '../../assets/OrvandiMax.png';
import {
  currentNetworkMode,
  getServerUrl,
  normalizeServerUrl,
  probeServer,
  setServerUrl,
} from '../transport/commandClient';
import { PRODUCT_NAME } from '../formatting/constants';
import { exitProgram } from '../services/system';
import { FormSection } from '../components/FormSection';
import { focusDialogField, focusFirstField } from '../components/focusFirstField';
import { PRODUCT_TITLE } from '../routes';
import { ensureAdminAndCheckDefault, useSessionStore } from '../stores/sessionStore';
import { errorText } from '../formatting/errorText';
import { useKitApp } from '../components/kitApp';

type SignInValues = { username: string; password: string };
type RecoveryValues = { recovery_code: string; new_password: string; password_confirm: string };

function ServerConnectionDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { message } = useKitApp();
  const [address, setAddress] = useState('');
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<'success' | 'error' | null>(null);

  useEffect(() => {
    if (open) {
      setAddress(getServerUrl());
      setResult(null);
    }
  }, [open]);

  const test = async () => {
    const normalized = normalizeServerUrl(address);
    if (!normalized) {
      message.error('آدرس سرور را وارد کنید');
      return;
    }
    setTesting(true);
    try {
      if (await probeServer(normalized)) {
        setServerUrl(normalized);
        setAddress(normalized);
        setResult('success');
        message.success('اتصال برقرار شد و آدرس سرور ذخیره شد');
      } else {
        setResult('error');
        message.error('اتصال برقرار نشد؛ آدرس، روشن بودن سرور و فایروال را بررسی کنید');
      }
    } catch {
      setResult('error');
      message.error('اتصال برقرار نشد؛ آدرس، روشن بودن سرور و فایروال را بررسی کنید');
    } finally {
      setTesting(false);
    }
  };

  const save = () => {
    const normalized = normalizeServerUrl(address);
    if (!normalized) {
      message.error('آدرس سرور را وارد کنید');
      return;
    }
    setServerUrl(normalized);
    onClose();
    message.success('آدرس سرور ذخیره شد؛ اکنون دوباره وارد شوید');
  };

  return (
    <Modal
      open={open}
      title="تنظیم اتصال سرور"
      okText="ذخیره آدرس"
      cancelText="انصراف"
      onOk={save}
      onCancel={onClose}
      destroyOnHidden
      className="server-connection-dialog"
      afterOpenChange={focusDialogField('server-connection-dialog')}
    >
      <Alert type="info" showIcon title="آدرسی را وارد کنید که در تنظیمات سیستم سرور نمایش داده شده است." />
      <Input
        dir="ltr"
        style={{ marginTop: 12 }}
        value={address}
        placeholder="http://192.168.1.10:8080"
        aria-label="آدرس سرور"
        onChange={(e) => {
          setAddress(e.target.value);
          setResult(null);
        }}
        onPressEnter={() => void test()}
      />
      <Button block style={{ marginTop: 12 }} loading={testing} onClick={() => void test()}>
        تست اتصال و ذخیره
      </Button>
      {result === 'success' ? (
        <Alert style={{ marginTop: 12 }} type="success" showIcon title="اتصال به سرور برقرار است" />
      ) : null}
      {result === 'error' ? (
        <Alert style={{ marginTop: 12 }} type="error" showIcon title="اتصال به سرور برقرار نشد" />
      ) : null}
    </Modal>
  );
}

function RecoveryDialog({
  open,
  onClose,
  onReset,
}: {
  open: boolean;
  onClose: () => void;
  onReset: (password: string) => void;
}) {
  const { message } = useKitApp();
  const [form] = Form.useForm<RecoveryValues>();
  const [busy, setBusy] = useState(false);
  const reset = useSessionStore((s) => s.resetAdminWithRecoveryCode);

  useEffect(() => {
    if (open) form.resetFields();
  }, [open, form]);

  const submit = async () => {
    let values: RecoveryValues;
    try {
      values = await form.validateFields();
    } catch {
      return; // the fields show their own messages
    }
    setBusy(true);
    try {
      await reset(values.recovery_code, values.new_password);
      message.success('رمز admin بازنشانی شد. اکنون می‌توانید وارد شوید.');
      onReset(values.new_password);
      onClose();
    } catch (error) {
      message.error(errorText(error) || 'خطا در بازنشانی رمز');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open={open}
      title="بازیابی رمز admin با کد"
      width={640}
      onCancel={onClose}
      destroyOnHidden
      className="recovery-dialog"
      afterOpenChange={focusDialogField('recovery-dialog')}
      footer={[
        <Button key="reset" type="primary" loading={busy} onClick={() => void submit()}>
          بازنشانی رمز
        </Button>,
        <Button key="cancel" onClick={onClose}>
          انصراف
        </Button>,
      ]}
    >
      <Alert
        type="warning"
        showIcon
        style={{ marginBottom: 12 }}
        title="فقط با کد بازیابی از قبل ذخیره‌شده"
        description={
          <span>
            اگر رمز admin را فراموش کرده‌اید و <b>فایل یا کدهای بازیابی</b> را هم گم کرده‌اید، متأسفانه راه دیگری برای
            ورود وجود ندارد.
          </span>
        }
      />
      <Form form={form} layout="vertical" preserve={false}>
        <FormSection
          tone="main"
          icon={<KeyOutlined />}
          title="کد بازیابی و رمز جدید"
          description="کد بازیابی ذخیره‌شده و رمز عبور تازه را وارد کنید."
        >
          <Form.Item
            className="cell-4"
            name="recovery_code"
            label="کد بازیابی"
            rules={[{ required: true, message: 'کد بازیابی را وارد کنید' }]}
          >
            <Input dir="ltr" placeholder="XXXX-XXXX-XXXX" autoComplete="off" />
          </Form.Item>
          <Form.Item
            className="cell-2"
            name="new_password"
            label="رمز عبور جدید"
            rules={[
              { required: true, message: 'رمز جدید را وارد کنید' },
              { min: 4, message: 'حداقل ۴ کاراکتر' },
            ]}
          >
            <Input.Password dir="ltr" autoComplete="new-password" />
          </Form.Item>
          <Form.Item
            className="cell-2"
            name="password_confirm"
            label="تکرار رمز عبور"
            dependencies={['new_password']}
            rules={[
              { required: true, message: 'تکرار رمز الزامی است' },
              ({ getFieldValue }) => ({
                validator(_rule, value) {
                  if (!value || value === getFieldValue('new_password')) return Promise.resolve();
                  return Promise.reject(new Error('رمز و تکرار آن یکسان نیست'));
                },
              }),
            ]}
          >
            <Input.Password dir="ltr" autoComplete="new-password" />
          </Form.Item>
        </FormSection>
      </Form>
    </Modal>
  );
}

export function SignInScreen() {
  const { message, modal } = useKitApp();
  const [form] = Form.useForm<SignInValues>();
  const login = useSessionStore((s) => s.login);
  const loading = useSessionStore((s) => s.loading);
  const error = useSessionStore((s) => s.error);
  // the last answer, until this screen's own check answers
  const defaultPasswordWarning = useSessionStore((s) => s.adminPasswordDefault);
  const [connectionOpen, setConnectionOpen] = useState(false);
  const [recoveryOpen, setRecoveryOpen] = useState(false);
  const clientMode = currentNetworkMode() === 'client';

  useEffect(() => {
    document.title = `ورود به سیستم — ${PRODUCT_TITLE}`;
    // the keyboard starts in the first field still empty (the user name is filled in)
    const empty = (['username', 'password'] as const).find((name) => !form.getFieldValue(name));
    if (empty) document.getElementById(empty)?.focus();
    else focusFirstField(document.querySelector('.sign-in-screen form'));
  }, [form]);

  useEffect(() => {
    let live = true;
    ensureAdminAndCheckDefault().catch(() => {
      if (live) useSessionStore.setState({ adminPasswordDefault: false });
    });
    return () => {
      live = false;
    };
  }, []);

  const submit = async (values: SignInValues) => {
    try {
      await login(values.username, values.password);
      message.success('ورود موفق');
    } catch (err) {
      message.error(errorText(err) || 'خطا در ورود');
    }
  };

  const confirmExit = () => {
    modal.confirm({
      title: 'انصراف از ورود',
      content: 'آیا مطمئن هستید می‌خواهید برنامه بسته شود؟',
      okText: 'بستن برنامه',
      okButtonProps: { danger: true },
      cancelText: 'بازگشت',
      onOk: async () => {
        try {
          await exitProgram();
        } catch (err) {
          message.error(errorText(err) || 'بستن برنامه انجام نشد');
        }
      },
    });
  };

  return (
    <div
      className="sign-in-screen"
      style={{
        minHeight: 'var(--app-height)',
        background: 'var(--orv-bg-container)',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      {/* The warning hangs under the card, out of its flow: the card is
          centred, and a warning inside it, coming with the check's answer a
          moment after the screen, grew it and moved its buttons and link from
          under the pointer. */}
      <div style={{ position: 'relative' }}>
        <div
          style={{
            width: 340,
            borderRadius: 10,
            padding: '16px 20px',
            background: 'var(--orv-bg-elevated)',
            boxShadow: '0 4px 24px rgba(0,0,0,0.08)',
            border: '1px solid var(--orv-border-secondary)',
          }}
        >
          <div style={{ textAlign: 'center', marginBottom: 12 }}>
            <img src={logoLight} alt={PRODUCT_NAME} width={44} height={44} />
            <div style={{ fontSize: 13, color: 'var(--orv-text-secondary)', marginTop: 4 }}>ورود به سیستم</div>
          </div>
          {error ? <Alert type="error" showIcon title={error} style={{ marginBottom: 12 }} /> : null}
          <Form
            form={form}
            layout="vertical"
            initialValues={{ username: 'admin' }}
            onFinish={submit}
            requiredMark={false}
          >
            <Form.Item
              name="username"
              label="نام کاربری"
              rules={[{ required: true, message: 'نام کاربری را وارد کنید' }]}
            >
              <Input dir="ltr" prefix={<UserOutlined />} autoComplete="username" />
            </Form.Item>
            <Form.Item name="password" label="رمز عبور" rules={[{ required: true, message: 'رمز عبور را وارد کنید' }]}>
              <Input.Password dir="ltr" prefix={<LockOutlined />} autoComplete="current-password" />
            </Form.Item>
            <Button type="primary" htmlType="submit" block loading={loading}>
              ورود
            </Button>
            <Button danger block style={{ marginTop: 8 }} onClick={confirmExit}>
              انصراف و بستن برنامه
            </Button>
            {clientMode ? (
              <Button block style={{ marginTop: 8 }} onClick={() => setConnectionOpen(true)}>
                تنظیم اتصال سرور
              </Button>
            ) : null}
          </Form>
          <div style={{ textAlign: 'center', marginTop: 10 }}>
            <Button type="link" size="small" style={{ fontSize: 12 }} onClick={() => setRecoveryOpen(true)}>
              فراموشی رمز admin — بازیابی با کد
            </Button>
          </div>
        </div>
        {defaultPasswordWarning ? (
          <div
            className="default-password-warning"
            style={{
              position: 'absolute',
              top: '100%',
              insetInline: 0,
              textAlign: 'center',
              fontSize: 12,
              color: 'var(--orv-warning-text)',
              marginTop: 10,
            }}
          >
            رمز عبور مدیر سیستم هنوز همان رمز اولیه است. پس از ورود، رمز را عوض کنید و کدهای بازیابی را دریافت کنید.
          </div>
        ) : null}
      </div>
      <ServerConnectionDialog open={connectionOpen} onClose={() => setConnectionOpen(false)} />
      <RecoveryDialog
        open={recoveryOpen}
        onClose={() => setRecoveryOpen(false)}
        onReset={(password) => form.setFieldsValue({ username: 'admin', password })}
      />
    </div>
  );
}

export default SignInScreen;
