import { LockOutlined, SafetyOutlined, UserOutlined } from '../../components/icons';
import Alert from 'antd/es/alert';
import Checkbox from 'antd/es/checkbox';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Switch from 'antd/es/switch';
import { ToneTag } from '../../components/ToneTag';
import { useState } from 'react';
import { roleLabel } from '../../formatting/labels';
import { FormSection } from '../../components/FormSection';
import { focusDialogField } from '../../components/focusFirstField';
import type { User } from '../../services/users';
import { useUsersStore } from '../../stores/usersStore';
import { errorText } from '../../formatting/errorText';
import { createPayload, isAdminUser, updatePayload, type UserForm } from './usersLogic';
import { useKitApp } from '../../components/kitApp';

type Props = {
  open: boolean;
  user: User | null; // null: a new user
  onClose: () => void;
  onAdminPasswordChanged: () => void;
};

/** Creating or editing one user; a typed password needs a second, ticked confirmation. */
export function UserDialog({ open, user, onClose, onAdminPasswordChanged }: Props) {
  const { message } = useKitApp();
  const [form] = Form.useForm<UserForm>();
  const roles = useUsersStore((s) => s.roles);
  const [busy, setBusy] = useState(false);
  const [kept, setKept] = useState<UserForm | null>(null);
  const [ticked, setTicked] = useState(false);
  const editing = user !== null;
  const admin = editing && isAdminUser(user);
  const typedPassword = Form.useWatch('password', form) ?? '';
  const askConfirm = !editing || typedPassword !== '';

  const save = async (values: UserForm) => {
    setBusy(true);
    try {
      const store = useUsersStore.getState();
      if (user) {
        await store.updateUser(updatePayload(user, values));
        message.success('کاربر با موفقیت به‌روز شد');
      } else {
        await store.createUser(createPayload(values));
        message.success('کاربر با موفقیت ایجاد شد');
      }
      setKept(null);
      setTicked(false);
      onClose();
      if (admin && (values.password ?? '').trim()) onAdminPasswordChanged();
    } catch (error) {
      message.error(errorText(error) || 'خطا در ذخیره کاربر');
    } finally {
      setBusy(false);
    }
  };

  const submit = async () => {
    let values: UserForm;
    try {
      values = await form.validateFields();
    } catch {
      return; // the fields show their own messages
    }
    if ((values.password ?? '').trim() !== '') {
      setKept(values);
      setTicked(false);
      return;
    }
    await save(values);
  };

  const warning = admin
    ? 'حتماً رمز را یادداشت کنید. پس از تغییر رمز، کدهای بازیابی جدید صادر می‌شوند — آن‌ها را در فایل یا جای امن ذخیره کنید. اگر رمز و کدهای بازیابی را گم کنید، راه دیگری برای ورود نیست.'
    : editing
      ? 'حتماً رمز را در جای امنی یادداشت کنید. در صورت فراموشی، کاربر admin می‌تواند از همین بخش رمز این کاربر را بازنشانی کند.'
      : 'حتماً رمز را به کاربر بدهید یا یادداشت کنید. در صورت فراموشی، کاربر admin می‌تواند از همین بخش رمز را بازنشانی کند.';

  return (
    <>
      <Modal
        open={open}
        title={editing ? 'ویرایش کاربر' : 'ایجاد کاربر جدید'}
        width={760}
        destroyOnHidden
        okText="ذخیره"
        cancelText="انصراف"
        confirmLoading={busy}
        onOk={() => void submit()}
        onCancel={onClose}
        className="user-dialog"
        afterOpenChange={focusDialogField('user-dialog')}
      >
        <Form
          form={form}
          layout="vertical"
          preserve={false}
          initialValues={
            user
              ? {
                  username: user.username,
                  full_name: user.full_name ?? '',
                  role_ids: user.role_ids,
                  is_active: user.is_active,
                }
              : { username: '', full_name: '', role_ids: [], is_active: true }
          }
        >
          <div style={{ display: 'grid', gap: 12 }}>
            <FormSection
              tone="main"
              icon={<UserOutlined />}
              title="مشخصات کاربر"
              description="نام کاربری برای ورود به برنامه استفاده می‌شود."
            >
              <Form.Item
                className="cell-2"
                name="username"
                label="نام کاربری"
                rules={[{ required: true, message: 'الزامی' }]}
              >
                <Input dir="ltr" disabled={admin} autoComplete="off" />
              </Form.Item>
              <Form.Item className="cell-2" name="full_name" label="نام کامل">
                <Input />
              </Form.Item>
            </FormSection>
            <FormSection
              tone="pay"
              icon={<LockOutlined />}
              title="رمز عبور"
              description={editing ? 'برای تغییر رمز، مقدار جدید وارد کنید.' : 'رمز عبور ورود کاربر.'}
            >
              <Form.Item
                className="cell-2"
                name="password"
                label={editing ? 'رمز عبور جدید (خالی = بدون تغییر)' : 'رمز عبور'}
                rules={editing ? [] : [{ required: true, message: 'رمز عبور الزامی است' }]}
              >
                <Input.Password
                  dir="ltr"
                  autoComplete="new-password"
                  placeholder={editing ? 'در صورت نیاز به تغییر وارد کنید' : undefined}
                />
              </Form.Item>
              {askConfirm ? (
                <Form.Item
                  className="cell-2"
                  name="password_confirm"
                  label="تکرار رمز عبور"
                  dependencies={['password']}
                  rules={[
                    { required: true, message: 'تکرار رمز عبور الزامی است' },
                    ({ getFieldValue }) => ({
                      validator(_, value) {
                        if (!value || value === getFieldValue('password')) return Promise.resolve();
                        return Promise.reject(new Error('رمز عبور و تکرار آن یکسان نیست'));
                      },
                    }),
                  ]}
                >
                  <Input.Password dir="ltr" autoComplete="new-password" placeholder="رمز عبور را دوباره وارد کنید" />
                </Form.Item>
              ) : null}
              {askConfirm ? (
                <Alert
                  type="warning"
                  showIcon
                  title="رمز عبور قابل بازیابی نیست"
                  description={warning}
                  style={{ gridColumn: '1 / -1' }}
                />
              ) : null}
            </FormSection>
            <FormSection
              tone="party"
              icon={<SafetyOutlined />}
              title="نقش و دسترسی"
              description="نقش تعیین می‌کند کاربر به کدام بخش‌ها دسترسی دارد."
            >
              {admin ? (
                <div className="cell-3">
                  <div style={{ marginBottom: 6 }}>نقش</div>
                  <ToneTag color="red">مدیر</ToneTag>
                  <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginTop: 6 }}>
                    نقش مدیر سیستم قابل تغییر نیست
                  </div>
                </div>
              ) : (
                <Form.Item
                  className="cell-3"
                  name="role_ids"
                  label="نقش"
                  rules={[{ required: true, message: 'یک نقش انتخاب کنید' }]}
                >
                  <Checkbox.Group
                    style={{
                      display: 'grid',
                      gridTemplateColumns: 'repeat(auto-fill, minmax(150px, 1fr))',
                      gap: '8px 16px',
                    }}
                  >
                    {roles
                      .filter((r) => r.name !== 'admin')
                      .map((r) => (
                        <Checkbox key={r.id} value={r.id}>
                          {roleLabel(r.name) !== r.name ? roleLabel(r.name) : r.title || r.name}
                        </Checkbox>
                      ))}
                  </Checkbox.Group>
                </Form.Item>
              )}
              {editing ? (
                <Form.Item
                  name="is_active"
                  label="فعال"
                  valuePropName="checked"
                  help={admin ? 'کاربر مدیر همیشه فعال است و قابل غیرفعال‌سازی نیست' : undefined}
                >
                  <Switch aria-label="فعال" disabled={admin} />
                </Form.Item>
              ) : null}
            </FormSection>
          </div>
        </Form>
      </Modal>

      <Modal
        open={kept !== null}
        title="تأیید تغییر رمز عبور"
        width={480}
        destroyOnHidden
        okText="تأیید و ذخیره"
        cancelText="انصراف"
        okButtonProps={{ danger: true, disabled: !ticked }}
        confirmLoading={busy}
        onOk={() => kept && void save(kept)}
        onCancel={() => {
          setKept(null);
          setTicked(false);
        }}
        className="password-confirm-dialog"
      >
        <Alert
          type="error"
          showIcon
          title="توجه: رمز عبور قابل بازیابی نیست!"
          description={
            <ul style={{ margin: 0, paddingInlineStart: 18 }}>
              <li>رمز عبور به‌صورت رمزنگاری‌شده ذخیره می‌شود و هیچکس نمی‌تواند آن را مشاهده کند.</li>
              <li>
                {admin
                  ? 'پس از تغییر رمز، کدهای بازیابی جدید صادر می‌شوند. اگر رمز و کدهای بازیابی را گم کنید، راه دیگری برای ورود نیست.'
                  : 'در صورت فراموشی این کاربر، admin می‌تواند از بخش کاربران و نقش‌ها رمز جدید تنظیم کند.'}
              </li>
              <li>حتماً رمز عبور جدید را همین الان در جای امنی یادداشت کنید.</li>
            </ul>
          }
        />
        <Checkbox checked={ticked} onChange={(e) => setTicked(e.target.checked)} style={{ marginTop: 12 }}>
          رمز عبور جدید را یادداشت کرده‌ام و از غیرقابل بازیابی بودن آن آگاه هستم
        </Checkbox>
      </Modal>
    </>
  );
}
