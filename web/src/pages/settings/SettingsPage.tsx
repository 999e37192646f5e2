// Every preference of the program on one page. There is no save button: each
// control writes its setting as soon as it changes (text fields when left).
// Each section lives in a file of its own; the rules they follow in settingsLogic.
import Collapse from 'antd/es/collapse';
import Spin from 'antd/es/spin';
import { useEffect } from 'react';
import { DocHelpLink } from '../../components/DocHelpLink';
import { HELP_SLUGS } from '../../components/help';
import { useSettingsStore } from '../../stores/settingsStore';
import { useSmsStore } from '../../stores/smsStore';
import { AboutSection } from './AboutSection';
import { AppearanceSection } from './AppearanceSection';
import { DataSection } from './DataSection';
import { InvoiceSection } from './InvoiceSection';
import { NetworkSection } from './NetworkSection';
import { useNetworkSection } from './networkLogic';
import { NumberingSection } from './NumberingSection';
import { PrintSection } from './PrintSection';
import { SellerSection } from './SellerSection';
import { useNotify } from './settingsControls';
import { SmsSection } from './SmsSection';
import { StockSection } from './StockSection';

export function SettingsPage() {
  const notify = useNotify();
  const loaded = useSettingsStore((s) => s.settingsLoaded);
  // the network and SMS sections' values are read when the page opens, whether or not they are shown
  useEffect(() => {
    void useNetworkSection.getState().load();
    void useSmsStore
      .getState()
      .fetchSettings()
      .catch(() => undefined);
  }, []);
  if (!loaded) {
    return (
      <div style={{ padding: 48, textAlign: 'center' }}>
        <Spin />
      </div>
    );
  }
  return (
    <div className="settings-page" style={{ padding: 16 }}>
      <div style={{ marginBottom: 12 }}>
        <DocHelpLink slug={HELP_SLUGS.settings} label="راهنمای تنظیمات" />
      </div>
      <Collapse
        accordion
        destroyOnHidden={false}
        items={[
          { key: 'appearance', label: 'ظاهر و داشبورد', children: <AppearanceSection notify={notify} /> },
          { key: 'seller', label: 'فروشگاه و فروشنده', children: <SellerSection /> },
          { key: 'invoice', label: 'فاکتور', children: <InvoiceSection notify={notify} /> },
          { key: 'numbering', label: 'شماره‌گذاری فاکتورها', children: <NumberingSection notify={notify} /> },
          { key: 'print', label: 'چاپ فاکتور و فیش', children: <PrintSection notify={notify} /> },
          { key: 'stock', label: 'تنظیمات انبار و موجودی', children: <StockSection notify={notify} /> },
          { key: 'data', label: 'داده‌ها، پشتیبان و دیتابیس', children: <DataSection notify={notify} /> },
          { key: 'network', label: 'شبکه', children: <NetworkSection notify={notify} /> },
          { key: 'sms', label: 'پیامک', children: <SmsSection notify={notify} /> },
          { key: 'about', label: 'درباره', children: <AboutSection /> },
        ]}
      />
    </div>
  );
}

export default SettingsPage;
