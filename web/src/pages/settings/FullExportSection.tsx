// The full export of the Settings page: the groups to export, the progress
// while the workbook is built and the save through the workbook dialog.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Checkbox from 'antd/es/checkbox';
import Typography from 'antd/es/typography';
import { useState } from 'react';
import { errorText } from '../../formatting/errorText';
import { saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import { buildFullExport, EXPORT_GROUPS, NO_GROUP_TEXT } from '../../widgets/data/fullExport';
import { allGroupsToggleLabel, fullExportFileName, fullExportSavedText } from './dataToolsLogic';
import type { Notify } from './settingsLogic';
import { useKitApp } from '../../components/kitApp';

const { Text } = Typography;
const ALL = EXPORT_GROUPS.map((g) => g.key);

export function FullExportSection({ notify }: { notify: Notify }) {
  const { message } = useKitApp();
  const [chosen, setChosen] = useState<string[]>(ALL);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState('');
  const toggle = allGroupsToggleLabel(chosen, ALL);
  const run = async () => {
    if (chosen.length === 0) {
      message.warning(NO_GROUP_TEXT);
      return;
    }
    setBusy(true);
    try {
      const result = await buildFullExport({ groups: chosen, onProgress: setProgress });
      const path = await saveWorkbookWithDialog(result.bytes, fullExportFileName(todayStamp()));
      if (path) notify.success(fullExportSavedText(result.sheetCount, result.rowCount));
    } catch (error) {
      notify.error(errorText(error) || 'خروجی اکسل انجام نشد');
    } finally {
      setProgress('');
      setBusy(false);
    }
  };
  return (
    <div className="full-export" style={{ marginBottom: 16 }}>
      <Text strong>خروجی اکسل کامل</Text>
      <p style={{ fontSize: 12, color: 'var(--orv-text-secondary)', margin: '4px 0 8px' }}>
        یک فایل اکسل با یک شیت برای هر بخش، به‌همراه شیت فهرست، شیت مشخصات خروجی و شیت مغایرت‌گیری (همان بررسی‌های
        «سلامت حسابداری»). گذرواژه‌ها، توکن‌ها و کدهای بازیابی در خروجی نمی‌آیند.
      </p>
      <Checkbox.Group
        className="full-export-groups"
        value={chosen}
        onChange={(v) => setChosen(ALL.filter((k) => (v as string[]).includes(k)))}
        options={EXPORT_GROUPS.map((g) => ({ value: g.key, label: g.label }))}
      />
      {chosen.length === 0 ? <Alert type="warning" showIcon style={{ marginTop: 8 }} title={NO_GROUP_TEXT} /> : null}
      {progress ? (
        <Alert className="full-export-progress" type="info" style={{ marginTop: 8 }} title={progress} />
      ) : null}
      <div style={{ display: 'flex', gap: 8, marginTop: 8 }}>
        <Button type="primary" loading={busy} onClick={() => void run()}>
          تهیه خروجی کامل
        </Button>
        <Button size="small" type="link" onClick={() => setChosen(toggle === 'برداشتن همه' ? [] : ALL)}>
          {toggle}
        </Button>
      </div>
    </div>
  );
}
