import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Modal from 'antd/es/modal';

export type ExitResult = { kind: 'success'; text: string } | { kind: 'error'; text: string } | null;

type Props = {
  open: boolean;
  busy: boolean;
  result: ExitResult;
  onCancel: () => void;
  onExitWithoutBackup: () => void;
  onBackupAndExit: () => void;
  onExit: () => void;
};

export function ExitBackupDialog({
  open,
  busy,
  result,
  onCancel,
  onExitWithoutBackup,
  onBackupAndExit,
  onExit,
}: Props) {
  const footer =
    result?.kind === 'success'
      ? [
          <Button key="exit" type="primary" onClick={onExit}>
            خروج از برنامه
          </Button>,
        ]
      : [
          <Button key="cancel" disabled={busy} onClick={onCancel}>
            انصراف
          </Button>,
          <Button key="skip" disabled={busy} onClick={onExitWithoutBackup}>
            خروج بدون پشتیبان‌گیری
          </Button>,
          <Button key="backup" type="primary" loading={busy} disabled={busy} onClick={onBackupAndExit}>
            {result?.kind === 'error' ? 'تلاش مجدد برای پشتیبان‌گیری' : 'پشتیبان‌گیری و خروج'}
          </Button>,
        ];
  return (
    <Modal
      open={open}
      title="پشتیبان‌گیری هنگام خروج"
      closable={false}
      mask={{ closable: false }}
      keyboard={false}
      footer={footer}
      destroyOnHidden
    >
      <p>آیا مایل به تهیه پشتیبان پیش از بستن برنامه هستید؟</p>
      <p style={{ color: 'var(--orv-text-secondary)', fontSize: 13 }}>
        فایل پشتیبان در مسیر تنظیم‌شده (تنظیمات → پشتیبان‌گیری خودکار) ذخیره می‌شود. در صورتی که مسیری تنظیم نشده باشد،
        محل ذخیره‌سازی از شما پرسیده خواهد شد.
      </p>
      {result?.kind === 'error' ? (
        <Alert type="error" showIcon title="پشتیبان‌گیری انجام نشد" description={result.text} />
      ) : null}
      {result?.kind === 'success' ? (
        <Alert type="success" showIcon title="پشتیبان‌گیری موفق بود" description={result.text} />
      ) : null}
    </Modal>
  );
}
