import { DeleteOutlined, PlusOutlined } from '../../components/icons';
import DigitInput from '../../components/DigitInput';
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Divider from 'antd/es/divider';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import Switch from 'antd/es/switch';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useRef, useState, type ReactNode } from 'react';
import { useSellerProfileStore } from '../../stores/sellerProfileStore';
import { SELLER_PROFILE_FIELDS, useSettingsStore, type SellerProfileKey } from '../../stores/settingsStore';
import { ImagePicker } from './ImagePicker';
import { changeSetting, profileName, runTracked, type Notify } from './settingsLogic';
import { useKitApp } from '../../components/kitApp';

const { Text } = Typography;

function Help({ label, help }: { label: string; help: string }) {
  return (
    <div style={{ marginBottom: 4 }}>
      <Text strong>{label}</Text>
      <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>{help}</div>
    </div>
  );
}

function Field({ label, children, wide }: { label: ReactNode; children: ReactNode; wide?: boolean }) {
  return (
    <label className="settings-field" style={{ display: 'block', gridColumn: wide ? '1 / -1' : undefined }}>
      <div style={{ marginBottom: 4, fontSize: 13 }}>{label}</div>
      {children}
    </label>
  );
}

type TextKey = Exclude<SellerProfileKey, 'store_logo_path' | 'store_stamp_path' | 'store_signature_path'>;

/** One seller field: typing changes the store, leaving the field writes it. */
const SELLER_SAVED_TEXT = 'اطلاعات فروشنده ذخیره شد';

function SellerInput({
  settingKey,
  notify,
  placeholder,
  maxLength,
  numeric,
  ltr,
  multiline,
  disabled,
  value: shown,
  name,
}: {
  settingKey: TextKey;
  notify: Notify;
  placeholder?: string;
  maxLength?: number;
  numeric?: boolean;
  /** Codes and numbers read left to right; every numeric field does. */
  ltr?: boolean;
  multiline?: number;
  disabled?: boolean;
  value?: string;
  /** The spoken name, where the visible title is not a label of the field. */
  name?: string;
}) {
  const field = SELLER_PROFILE_FIELDS[settingKey];
  const stored = useSettingsStore((s) => s[field]);
  const value = shown ?? stored;
  const change = (text: string) => useSettingsStore.setState({ [field]: text });
  // What the field held when it took the focus: leaving it unchanged saves
  // nothing, and a change is confirmed, so no edit is stored silently.
  const before = useRef<string | null>(null);
  const remember = () => {
    before.current = useSettingsStore.getState()[field];
  };
  const save = () => {
    const now = useSettingsStore.getState()[field];
    if (before.current !== null && now === before.current) return;
    before.current = now;
    void changeSetting(field, now, notify, SELLER_SAVED_TEXT);
  };
  if (multiline) {
    return (
      <Input.TextArea
        id={`setting-${settingKey}`}
        aria-label={name}
        rows={multiline}
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        onChange={(e) => change(e.target.value)}
        onFocus={remember}
        onBlur={save}
      />
    );
  }
  // Numbers and codes keep the Latin digits they stand for, whatever keyboard typed them.
  const Box = numeric || ltr ? DigitInput : Input;
  return (
    <Box
      id={`setting-${settingKey}`}
      value={value}
      placeholder={placeholder}
      maxLength={maxLength}
      inputMode={numeric ? 'numeric' : undefined}
      dir={numeric || ltr ? 'ltr' : undefined}
      onChange={(e) => change(e.target.value)}
      onFocus={remember}
      onBlur={save}
    />
  );
}

export function SellerSection() {
  const { message, modal } = useKitApp();
  const notify: Notify = { success: (t) => message.success(t), error: (t) => message.error(t) };
  const profiles = useSellerProfileStore((s) => s.sellerProfiles);
  const activeId = useSellerProfileStore((s) => s.defaultSellerProfileId);
  const addressDetail = useSettingsStore((s) => s.sellerAddressDetail);
  const address = useSettingsStore((s) => s.sellerAddress);
  const invoiceFooterEnabled = useSettingsStore((s) => s.invoiceFooterEnabled);
  const proformaFooterEnabled = useSettingsStore((s) => s.proformaFooterEnabled);
  const [newName, setNewName] = useState('');
  const active = profiles.find((p) => p.id === activeId) ?? profiles[0];
  const activeName = profileName(active);

  const addProfile = () => {
    const name = newName.trim();
    if (!name) return;
    setNewName('');
    void runTracked(() => useSellerProfileStore.getState().addSellerProfile(name), notify, 'پروفایل جدید ساخته شد');
  };

  const selectProfile = (id: string) =>
    void runTracked(
      () => useSellerProfileStore.getState().selectDefaultSellerProfile(id),
      notify,
      'پروفایل فعال تغییر کرد',
    );

  const deleteProfile = () => {
    modal.confirm({
      title: 'حذف پروفایل فروشنده',
      content: 'پروفایل فعال از تنظیمات حذف می‌شود؛ پیش‌فاکتورهای قبلی بدون تغییر باقی می‌مانند.',
      okText: 'حذف',
      cancelText: 'انصراف',
      okButtonProps: { danger: true },
      onOk: () => {
        const id = useSellerProfileStore.getState().defaultSellerProfileId;
        void runTracked(() => useSellerProfileStore.getState().deleteSellerProfile(id), notify, 'پروفایل حذف شد');
      },
    });
  };

  const renameInStore = (title: string) => useSellerProfileStore.getState().renameActiveInStore(title);
  const saveTitle = () => {
    const s = useSellerProfileStore.getState();
    const current = s.sellerProfiles.find((p) => p.id === s.defaultSellerProfileId);
    void runTracked(() => s.saveActiveSellerProfile({ title: current?.title ?? '' }), notify);
  };

  const footerSwitch = (key: 'invoice_footer_enabled' | 'proforma_footer_enabled', on: boolean) => {
    void changeSetting(key === 'invoice_footer_enabled' ? 'invoiceFooterEnabled' : 'proformaFooterEnabled', on, notify);
  };

  return (
    <Card title="فروشگاه و فروشنده" extra={null} className="settings-seller">
      <div style={{ color: 'var(--orv-text-secondary)', marginBottom: 12 }}>
        هویت فروشگاه شما برای چاپ روی فاکتور و پیش‌فاکتور — نام، اطلاعات تماس، لوگو، مهر، امضا و پاورقی‌ها
      </div>
      <Alert
        type="info"
        showIcon
        title="پروفایل فروشنده چیست؟"
        description={
          <>
            <div>
              پروفایل فروشنده مجموعه‌ای از هویت فروشگاه شماست: نام، اطلاعات تماس، لوگو، مهر، امضا و پاورقی‌ها. این
              اطلاعات هنگام چاپ فاکتور و پیش‌فاکتور روی سند نمایش داده می‌شوند.
            </div>
            <div>
              اگر فقط یک فروشگاه دارید، همین یک پروفایل کافی است. برای چند شعبه یا چند کسب‌وکار می‌توانید پروفایل‌های
              جداگانه بسازید و هنگام صدور سند بینشان جابهجا شوید.
            </div>
          </>
        }
        style={{ marginBottom: 16 }}
      />

      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 16, marginBottom: 16 }}>
        <div>
          <Help
            label="ساخت پروفایل تازه"
            help="یک نام دلخواه بنویسید و «افزودن» را بزنید تا پروفایل جدیدی برای شعبه یا کسب‌وکار دیگر ساخته شود."
          />
          <div style={{ display: 'flex', gap: 8 }}>
            <Input
              id="new-seller-profile"
              aria-label="نام پروفایل تازه"
              value={newName}
              placeholder="مثلاً شعبه مرکزی"
              onChange={(e) => setNewName(e.target.value)}
              onPressEnter={addProfile}
            />
            <Button icon={<PlusOutlined />} disabled={!newName.trim()} onClick={addProfile}>
              افزودن
            </Button>
          </div>
        </div>
        <div>
          <Help
            label="پروفایل فعال"
            help="این پروفایل هم اکنون در حال ویرایش است و به‌عنوان پیش‌فرض هنگام چاپ استفاده می‌شود."
          />
          <div style={{ display: 'flex', gap: 8 }}>
            <Select
              id="active-seller-profile"
              aria-label="پروفایل فعال"
              style={{ flex: 1 }}
              value={active?.id}
              options={profiles.map((p) => ({ value: p.id, label: profileName(p) }))}
              onChange={selectProfile}
            />
            <Tooltip title={profiles.length <= 1 ? 'حداقل یک پروفایل باید باقی بماند' : 'حذف پروفایل فعال'}>
              <Button danger icon={<DeleteOutlined />} disabled={profiles.length <= 1} onClick={deleteProfile}>
                حذف
              </Button>
            </Tooltip>
          </div>
        </div>
      </div>

      <Divider>اطلاعات پروفایل فعال</Divider>
      <div style={{ color: 'var(--orv-text-secondary)', marginBottom: 12 }}>
        {'تغییرات زیر فقط روی پروفایل «' + activeName + '» اعمال می‌شود.'}
      </div>

      <div className="settings-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 12 }}>
        <Field
          wide
          label={
            <Help
              label="نام پروفایل"
              help="نامی که در فهرست پروفایل‌ها نمایش داده می‌شود؛ هر زمان می‌توانید تغییرش دهید."
            />
          }
        >
          <Input
            id="seller-profile-title"
            value={active?.title ?? ''}
            onChange={(e) => renameInStore(e.target.value)}
            onBlur={saveTitle}
          />
        </Field>
        <Field label="نام شخص حقیقی / حقوقی">
          <SellerInput settingKey="seller_name" notify={notify} placeholder="نام فروشگاه یا فروشنده" />
        </Field>
        <Field label="شماره اقتصادی">
          <SellerInput settingKey="seller_economic_number" notify={notify} maxLength={12} numeric />
        </Field>
        <Field label="شماره شناسنامه / ملی">
          <SellerInput settingKey="seller_national_id" notify={notify} maxLength={11} numeric />
        </Field>
      </div>
      <Divider>نشانی کامل</Divider>
      <div className="settings-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 12 }}>
        <Field label="استان">
          <SellerInput settingKey="seller_province" notify={notify} placeholder="استان" />
        </Field>
        <Field label="شهرستان">
          <SellerInput settingKey="seller_city" notify={notify} placeholder="شهرستان" />
        </Field>
        <div />
        <Field label="نشانی" wide>
          <SellerInput
            settingKey="seller_address_detail"
            notify={notify}
            multiline={2}
            value={addressDetail || address}
          />
        </Field>
        <Field label="کد پستی (۱۰ رقمی)">
          <SellerInput settingKey="seller_postal_code" notify={notify} maxLength={10} numeric />
        </Field>
        <Field label="شماره ثبت">
          <SellerInput settingKey="seller_registration" notify={notify} maxLength={6} numeric />
        </Field>
        <Field label="شماره تلفن / نمابر">
          <SellerInput settingKey="seller_phone" notify={notify} ltr placeholder="۰۲۱-۸۸۷۷۶۶۵۵" />
        </Field>
      </div>

      <Divider />
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 12 }}>
        <ImagePicker label="لوگو فروشگاه" settingKey="store_logo_path" deletedToast="لوگو حذف شد" notify={notify} />
        <ImagePicker label="مهر" settingKey="store_stamp_path" deletedToast="مهر حذف شد" notify={notify} />
        <ImagePicker label="امضا" settingKey="store_signature_path" deletedToast="امضا حذف شد" notify={notify} />
      </div>

      <Divider />
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 12 }}>
        {(
          [
            ['پاورقی فاکتور', 'invoice_footer', invoiceFooterEnabled, 'مثلاً شرایط فروش، نام بانک و شماره کارت'],
            [
              'پاورقی پیش‌فاکتور',
              'proforma_footer',
              proformaFooterEnabled,
              'مثلاً مدت اعتبار پیش‌فاکتور و شرایط پرداخت',
            ],
          ] as const
        ).map(([title, key, enabled, placeholder]) => (
          <Field
            key={key}
            label={
              <span style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
                {title}
                <Switch
                  size="small"
                  aria-label={title}
                  checked={enabled}
                  onChange={(on) => footerSwitch(`${key}_enabled`, on)}
                />
              </span>
            }
          >
            <SellerInput
              settingKey={key}
              notify={notify}
              multiline={4}
              disabled={!enabled}
              placeholder={placeholder}
              name={title}
            />
          </Field>
        ))}
      </div>
      <div style={{ color: 'var(--orv-text-secondary)', fontSize: 12, marginTop: 8 }}>
        هر پاورقی فقط در چاپ نوع سند خودش نمایش داده می‌شود و با خاموش کردن کلید کنار عنوان، چاپ نمی‌شود. این متن‌ها
        برای هر پروفایل فروشنده جداگانه ذخیره می‌شوند.
      </div>
    </Card>
  );
}
