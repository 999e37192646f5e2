// The program's name and version, and the way to its downloads.
import Button from 'antd/es/button';
import { openExternal } from '../../transport/commandClient';
import { APP_VERSION, DOWNLOAD_URL, PRODUCT_NAME, TAGLINE } from '../../formatting/constants';
import { errorText } from '../../formatting/errorText';
import { useKitApp } from '../../components/kitApp';

export function AboutSection() {
  const { message } = useKitApp();
  const openDownload = async () => {
    try {
      await openExternal(DOWNLOAD_URL);
    } catch (error) {
      message.error(errorText(error));
    }
  };
  return (
    <div>
      <div style={{ fontSize: 16, fontWeight: 700 }}>{PRODUCT_NAME}</div>
      <div>{`OrvandiMax — ${TAGLINE}`}</div>
      <div className="app-version" style={{ marginBottom: 12 }}>{`نسخه ${APP_VERSION}`}</div>
      <Button type="primary" onClick={() => void openDownload()}>
        دانلود و بررسی به‌روزرسانی
      </Button>
    </div>
  );
}
