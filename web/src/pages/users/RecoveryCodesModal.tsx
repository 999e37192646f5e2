import { WarningOutlined } from '../../components/icons';
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Modal from 'antd/es/modal';
import { recoveryCopyText, recoveryFileText } from './usersLogic';
import { saveBytes } from '../../output/fileTransfer';
import { todayStamp } from '../../output/excelStyle';
import { errorText } from '../../formatting/errorText';
import { useKitApp } from '../../components/kitApp';

/** Shows freshly issued recovery codes once; closing forgets them. */
export function RecoveryCodesModal({ codes, onClose }: { codes: string[] | null; onClose: () => void }) {
  const { message } = useKitApp();
  const copyAll = async () => {
    if (!codes?.length) return;
    try {
      await navigator.clipboard.writeText(recoveryCopyText(codes));
      message.success('کدها در کلیپبورد کپی شدند');
    } catch {
      message.error('کپی انجام نشد');
    }
  };
  const saveFile = async () => {
    if (!codes?.length) return;
    try {
      const bytes = new TextEncoder().encode(recoveryFileText(codes));
      const result = await saveBytes('text', bytes, `orvandimax-admin-recovery-${todayStamp()}.txt`);
      if (result.saved) message.success('فایل کدهای بازیابی ذخیره شد');
    } catch (error) {
      message.error(errorText(error) || 'خطا در ذخیره فایل');
    }
  };
  return (
    <Modal
      open={codes !== null}
      title={
        <span>
          <WarningOutlined style={{ color: '#faad14', marginInlineEnd: 8 }} />
          کدهای بازیابی رمز admin
        </span>
      }
      width={520}
      destroyOnHidden
      closable={false}
      mask={{ closable: false }}
      className="recovery-codes-dialog"
      footer={[
        <Button key="save" onClick={() => void saveFile()}>
          ذخیره فایل
        </Button>,
        <Button key="copy" onClick={() => void copyAll()}>
          کپی همه
        </Button>,
        <Button key="ok" type="primary" onClick={onClose}>
          متوجه شدم
        </Button>,
      ]}
    >
      <Alert
        type="error"
        showIcon
        title="این کدها فقط یک‌بار نمایش داده می‌شوند"
        description="حتماً الان ذخیره یا چاپ کنید. اگر رمز admin را فراموش کنید و این کدها را هم گم کنید، دیگر راهی برای ورود به سیستم وجود ندارد."
        style={{ marginBottom: 12 }}
      />
      <div
        className="recovery-codes"
        dir="ltr"
        style={{
          background: 'var(--orv-fill-strong)',
          borderRadius: 8,
          padding: 12,
          fontFamily: 'monospace',
          fontSize: 15,
          textAlign: 'left',
        }}
      >
        {(codes ?? []).map((code, i) => (
          <div key={code + i}>{`${i + 1}. ${code}`}</div>
        ))}
      </div>
    </Modal>
  );
}
