// The data tools of the Settings page: the automatic and exit backups, the
// backup for Telegram, the full export, the database file (its copy,
// switching to another file, clearing everything), the accounting health
// check and the conversion of every amount between
// toman and rial. A control whose native command or dialog is not in this
// build is left out rather than offered to fail.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Checkbox from 'antd/es/checkbox';
import Descriptions from 'antd/es/descriptions';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Radio from 'antd/es/radio';
import Switch from 'antd/es/switch';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useEffect, useState } from 'react';
import * as settingsService from '../../services/settings';
import { errorText } from '../../formatting/errorText';
import { isBuilt, type ReplyOf } from '../../transport/commandClient';
import { useBackupStore } from '../../stores/backupStore';
import { useConnectionStore } from '../../stores/connectionStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { usesBrowserFiles } from '../../output/fileTransfer';
import { LegacyImportPanel } from './LegacyImportPanel';
import { AccountingHealthPanel } from './AccountingHealthPanel';
import { FullExportSection } from './FullExportSection';
import { useRestoreFlow } from './RestoreFlow';
import { changeSetting, conversionAllowed, formatStamp, groupedPersian, type Notify } from './settingsLogic';
import { useKitApp } from '../../components/kitApp';

const { Text } = Typography;

type TelegramReply = { zipPath?: string; fileName?: string; folderPath?: string };

function AutoBackup({ notify }: { notify: Notify }) {
  const enabled = useSettingsStore((s) => s.autoBackupEnabled);
  const interval = useSettingsStore((s) => s.autoBackupInterval);
  const onClose = useSettingsStore((s) => s.closeBackupPromptEnabled);
  const path = useSettingsStore((s) => s.autoBackupPath);
  const lastRun = useSettingsStore((s) => s.autoBackupLastRun);
  const [typed, setTyped] = useState(path);
  useEffect(() => setTyped(path), [path]);
  const test = async () => {
    try {
      await useBackupStore.getState().runAutoBackupIfDue(false);
    } catch (error) {
      notify.error(errorText(error));
    }
  };
  return (
    <div className="settings-auto-backup" style={{ marginBottom: 16 }}>
      <Text strong>پشتیبان‌گیری خودکار</Text>
      <div style={{ display: 'flex', gap: 12, alignItems: 'center', flexWrap: 'wrap', margin: '8px 0' }}>
        <span>فعال:</span>
        <Switch
          aria-label="پشتیبان‌گیری خودکار"
          checked={enabled}
          onChange={(v) => void changeSetting('autoBackupEnabled', v, notify)}
        />
        <span>دوره:</span>
        <Radio.Group
          aria-label="دوره پشتیبان‌گیری خودکار"
          value={interval}
          onChange={(e) => void changeSetting('autoBackupInterval', e.target.value, notify)}
          options={[
            { value: 'daily', label: 'روزانه' },
            { value: 'weekly', label: 'هفتگی' },
          ]}
        />
        <span>هنگام بستن:</span>
        <Switch
          aria-label="هنگام بستن"
          checked={onClose}
          onChange={(v) => void changeSetting('closeBackupPromptEnabled', v, notify)}
        />
      </div>
      <div style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
        <Input
          id="auto-backup-path"
          aria-label="مسیر پشتیبان‌گیری خودکار"
          dir="ltr"
          placeholder="مسیر پشتیبان‌گیری"
          value={typed}
          style={{ maxWidth: 360 }}
          onChange={(e) => setTyped(e.target.value)}
          onBlur={() => {
            if (typed !== path) void changeSetting('autoBackupPath', typed.trim(), notify);
          }}
        />
        {isBuilt('backup_database') ? <Button onClick={() => void test()}>تست پشتیبان</Button> : null}
        <Tag>{lastRun ? formatStamp(lastRun) : '—'}</Tag>
      </div>
    </div>
  );
}

function TelegramBackup({ notify }: { notify: Notify }) {
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<TelegramReply | null>(null);
  if (!isBuilt('prepare_backup_for_telegram')) return null;
  const run = async () => {
    setBusy(true);
    try {
      const reply = await useBackupStore.getState().telegramBackupDatabase();
      if ('success' in reply && reply.success) setResult(reply);
    } catch (error) {
      notify.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div style={{ marginBottom: 16 }}>
      <Text strong>ارسال پشتیبان به تلگرام</Text>
      <Alert
        type="info"
        showIcon
        style={{ margin: '8px 0' }}
        title="فایل zip آماده می‌شود، پوشه و تلگرام وب باز می‌شوند. فایل را در «پیام‌های ذخیره‌شده» رها کنید."
      />
      <Button loading={busy} onClick={() => void run()}>
        ارسال پشتیبان به تلگرام
      </Button>
      <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginTop: 4 }}>
        پوشه پیش‌فرض: <bdi dir="ltr">OrvandiMax_Backups</bdi> در پوشه اسناد (Documents) همین رایانه
      </div>
      <Modal
        open={!!result}
        title="پشتیبان آماده شد"
        onCancel={() => setResult(null)}
        footer={[
          <Button key="ok" type="primary" onClick={() => setResult(null)}>
            متوجه شدم
          </Button>,
        ]}
      >
        <Alert type="success" showIcon title="فایل zip ساخته شد و پوشه + تلگرام وب باز شدند." />
        <p>
          فایل: <Text code>{result?.fileName}</Text>
        </p>
        <p>مراحل ارسال:</p>
        <p>۱. در تلگرام به «پیام‌های ذخیره‌شده» (Saved Messages) بروید.</p>
        <p>۲. فایل zip را از پوشه بازشده بکشید و داخل چت رها کنید.</p>
        <p>۳. دکمه ارسال را بزنید.</p>
        <p style={{ fontSize: 12 }}>
          برای بازیابی: فایل zip را باز کنید و از «بازیابی» در همین صفحه، فایل .db را انتخاب کنید.
        </p>
      </Modal>
    </div>
  );
}

const CLEARED = [
  'اشخاص و مخاطبین',
  'محصولات، موجودی انبار و لایه‌های هزینه',
  'فاکتورها، پرداخت‌ها و حرکات انبار',
  'چک‌های دریافتی، صادره و دسته‌چک‌ها',
  'بدهی‌ها، طلب‌ها و پرداخت‌های دستی',
  'اقساط و فروش اقساطی',
  'درآمدها، هزینه‌ها و دسته‌بندی‌ها',
  'حساب‌های بانکی و صندوق و تمام گردش مالی آن‌ها',
  'یادآورهای تقویم، CRM، کمپین‌های پیامک و برچسب‌ها',
];

function DatabaseFile({ notify }: { notify: Notify }) {
  const path = useConnectionStore((s) => s.databasePath);
  const exists = useConnectionStore((s) => s.databaseFileExists);
  const lastBackup = useSettingsStore((s) => s.lastBackup);
  const [clearOpen, setClearOpen] = useState(false);
  const [ticked, setTicked] = useState(false);
  const [clearing, setClearing] = useState(false);
  const restoreFlow = useRestoreFlow(notify);
  useEffect(() => {
    void useConnectionStore.getState().refreshConnectionStatus();
  }, []);
  const backup = async () => {
    try {
      const r = await useBackupStore.getState().backupDatabase();
      if ('success' in r && r.success) notify.success(`ذخیره شد: ${r.path ?? ''}`);
    } catch (error) {
      notify.error(errorText(error));
    }
  };
  const clearAll = async () => {
    setClearing(true);
    try {
      await useBackupStore.getState().clearAllData();
    } catch (error) {
      notify.error(errorText(error));
      setClearing(false);
    }
  };
  return (
    <div style={{ marginBottom: 16 }}>
      <Text strong>دیتابیس</Text>
      <Descriptions bordered size="small" column={1} style={{ margin: '8px 0' }}>
        <Descriptions.Item label="مسیر">
          <span className="settings-database-path" dir="ltr">
            {path || '—'}
          </span>
        </Descriptions.Item>
        <Descriptions.Item label="وضعیت">
          {exists ? <Tag color="green">موجود</Tag> : <Tag color="red">یافت نشد</Tag>}
        </Descriptions.Item>
        <Descriptions.Item label="آخرین پشتیبان">
          {lastBackup ? <Tag color="green">{formatStamp(lastBackup)}</Tag> : '—'}
        </Descriptions.Item>
      </Descriptions>
      <div style={{ display: 'flex', gap: 8 }}>
        {isBuilt('backup_database') && isBuilt(usesBrowserFiles() ? 'backup_database_copy' : 'show_save_dialog') ? (
          <Button type="primary" onClick={() => void backup()}>
            پشتیبان‌گیری
          </Button>
        ) : null}
        {isBuilt('restore_database') && isBuilt('check_restore_file') ? (
          <Button onClick={() => void restoreFlow.start()}>بازیابی</Button>
        ) : null}
        {restoreFlow.element}
        {isBuilt('clear_all_data') ? (
          <Button
            danger
            onClick={() => {
              setTicked(false);
              setClearOpen(true);
            }}
          >
            حذف همه داده‌ها
          </Button>
        ) : null}
      </div>
      <Modal
        open={clearOpen}
        width={540}
        title="حذف دائمی همه داده‌ها"
        onCancel={() => {
          if (!clearing) setClearOpen(false);
        }}
        footer={[
          <Button key="cancel" disabled={clearing} onClick={() => setClearOpen(false)}>
            انصراف
          </Button>,
          <Button
            key="clear"
            danger
            type="primary"
            disabled={!ticked}
            loading={clearing}
            onClick={() => void clearAll()}
          >
            حذف دائمی — غیرقابل بازگشت
          </Button>,
        ]}
      >
        <Alert
          type="error"
          showIcon
          title="این عملیات غیرقابل بازگشت است!"
          description="پس از تأیید، هیچ راهی برای بازیابی داده‌های حذف‌شده وجود ندارد. قبل از ادامه حتماً از دکمه «پشتیبان‌گیری» نسخه پشتیبان بگیرید."
        />
        <p>
          موارد زیر <b>به‌طور کامل و دائمی</b> حذف می‌شوند:
        </p>
        <ul>
          {CLEARED.map((c) => (
            <li key={c}>{c}</li>
          ))}
        </ul>
        <p>
          فقط <b>کاربران و نقش‌های دسترسی</b> حفظ می‌شوند. پس از پاکسازی، یک حساب پیش‌فرض «صندوق» با موجودی صفر ایجاد
          می‌شود.
        </p>
        <Checkbox checked={ticked} onChange={(e) => setTicked(e.target.checked)}>
          <span style={{ color: 'red', fontWeight: 700 }}>
            می‌دانم این عملیات غیرقابل بازگشت است و تمایل به حذف دائمی همه داده‌ها دارم
          </span>
        </Checkbox>
      </Modal>
    </div>
  );
}

type Preview = ReplyOf<'preview_currency_conversion'>;
type Direction = 'toman_to_rial' | 'rial_to_toman';

/** The dialog that converts every stored amount; opened from the money settings. */
export function CurrencyConversionDialog({
  open,
  onClose,
  notify,
}: {
  open: boolean;
  onClose: () => void;
  notify: Notify;
}) {
  const { modal } = useKitApp();
  const [direction, setDirection] = useState<Direction>('toman_to_rial');
  const [preview, setPreview] = useState<Preview | null>(null);
  const [previewing, setPreviewing] = useState(false);
  const [applying, setApplying] = useState(false);
  const [accepted, setAccepted] = useState(false);
  const [failure, setFailure] = useState('');
  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    setPreview(null);
    setAccepted(false);
    setFailure('');
    setPreviewing(true);
    settingsService
      .previewCurrencyConversion(direction)
      .then((reply) => live && setPreview(reply))
      .catch((error) => live && setFailure(errorText(error)))
      .finally(() => live && setPreviewing(false));
    return () => {
      live = false;
    };
  }, [open, direction]);
  const apply = async () => {
    setApplying(true);
    try {
      const r = await useSettingsStore.getState().applyCurrencyConversion(direction, accepted);
      onClose();
      modal.success({
        title: 'تبدیل انجام شد',
        content: (
          <div className="currency-conversion-result">
            <p>{`${groupedPersian(r.updated_rows)} مقدار به «${r.currency_label}» تبدیل شد.`}</p>
            {r.rounded_rows > 0 ? <p>{`${groupedPersian(r.rounded_rows)} مبلغ گرد شد.`}</p> : null}
            <p>
              نسخه‌ی پشتیبان پیش از تبدیل: <span dir="ltr">{r.backup_path}</span>
            </p>
            <p>برنامه برای بارگذاری مجدد اطلاعات بسته و باز می‌شود.</p>
          </div>
        ),
        okText: 'باشه',
        onOk: () => window.location.reload(),
      });
    } catch (error) {
      notify.error(errorText(error));
    } finally {
      setApplying(false);
    }
  };
  return (
    <Modal
      open={open}
      width={640}
      title="تبدیل واقعی مبالغ (تومان ⇄ ریال)"
      onCancel={onClose}
      footer={[
        <Button key="cancel" onClick={onClose} disabled={applying}>
          انصراف
        </Button>,
        <Button
          key="apply"
          danger
          type="primary"
          loading={applying}
          disabled={!conversionAllowed(previewing, preview, accepted)}
          onClick={() => void apply()}
        >
          تبدیل کن
        </Button>,
      ]}
    >
      <Alert
        type="warning"
        showIcon
        title="این عملیات همه‌ی اعداد مالی دیتابیس را تغییر می‌دهد"
        description="فاکتورها، اقلام فاکتور، قیمت کالاها، پرداخت‌ها و تسویه‌های دریافت و پرداخت دستی، چک‌ها، اقساط، بدهی‌ها، هزینه‌ها و درآمدها، لایه‌های قیمت تمام‌شده و موجودی حساب‌های بانکی/صندوق. پیش از تغییر، یک نسخه‌ی پشتیبان کامل کنار فایل دیتابیس ساخته می‌شود."
      />
      <div style={{ margin: '12px 0' }}>
        <span>جهت تبدیل: </span>
        <Radio.Group
          aria-label="جهت تبدیل"
          disabled={applying}
          value={direction}
          onChange={(e) => setDirection(e.target.value)}
          options={[
            { value: 'toman_to_rial', label: 'تومان ← ریال (هر مبلغ × ۱۰)' },
            { value: 'rial_to_toman', label: 'ریال ← تومان (هر مبلغ ÷ ۱۰)' },
          ]}
        />
      </div>
      {previewing ? <p>در حال بررسی دیتابیس…</p> : null}
      {failure ? <Alert type="error" showIcon title={failure} /> : null}
      {preview ? (
        <div className="currency-conversion-preview">
          <p>{`واحد فعلی → واحد جدید: ${preview.from_label} ← ${preview.to_label}`}</p>
          <p>{`تعداد مقادیر مالی که تغییر می‌کنند: ${groupedPersian(preview.affected_rows)}`}</p>
          {!preview.multiply ? (
            <p>{`مبالغی که مضرب ۱۰ نیستند و گرد می‌شوند: ${groupedPersian(preview.indivisible_rows)}`}</p>
          ) : null}
          {preview.indivisible_rows > 0 ? (
            <>
              <Alert
                type="error"
                showIcon
                title="تبدیل به تومان در این دیتابیس دقیق نیست"
                description="بعضی مبالغ مضرب ۱۰ نیستند و پس از تقسیم گرد می‌شوند. این کار می‌تواند جمع فاکتورها یا تراز دفتر حساب‌ها را به اندازه‌ی چند واحد جابهجا کند. در صورت امکان به‌جای تبدیل، از نسخه‌ی پشتیبان قدیمی استفاده کنید."
              />
              <Checkbox checked={accepted} onChange={(e) => setAccepted(e.target.checked)}>
                گرد شدن مبالغ را می‌پذیرم و می‌خواهم تبدیل انجام شود
              </Checkbox>
            </>
          ) : null}
        </div>
      ) : null}
    </Modal>
  );
}

export function DataSection({ notify }: { notify: Notify }) {
  const hardDelete = useSettingsStore((s) => s.hardDeleteManualPayments);
  return (
    <div className="settings-data">
      <div style={{ marginBottom: 16 }}>
        <Text strong>حذف دریافت/پرداخت دستی از کارت حساب طرف‌حساب</Text>
        <div style={{ display: 'flex', gap: 8, alignItems: 'center', marginTop: 6 }}>
          <Switch
            aria-label="حذف کامل پیش‌فرض"
            checked={hardDelete}
            onChange={(v) => void changeSetting('hardDeleteManualPayments', v, notify)}
          />
          <span>
            در پنجره‌ی حذف، «حذف کامل» گزینه‌ی پیش‌فرض باشد (خاموش = «فقط لغو» پیشنهاد می‌شود و رکورد با وضعیت «لغو شده»
            باقی می‌ماند). هر دو گزینه همیشه در دسترس است.
          </span>
        </div>
        <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginTop: 4 }}>
          غیرفعال‌سازی برای مواردی که سابقهٔ حسابرسی مهم است مناسب‌تر است؛ حذف کامل باعث می‌شود لیست تراکنش‌ها شلوغ و
          گیج‌کننده نشود.
        </div>
      </div>
      <AutoBackup notify={notify} />
      <TelegramBackup notify={notify} />
      {isBuilt('export_all_data') ? <FullExportSection notify={notify} /> : null}
      <DatabaseFile notify={notify} />
      <LegacyImportPanel notify={notify} />
      {isBuilt('check_accounting_health') ? <AccountingHealthPanel notify={notify} /> : null}
    </div>
  );
}
