// Printing: the unofficial invoice's colour, each kind's paper and
// orientation, and the thermal receipt's paper and printable width.
import Card from 'antd/es/card';
import NumberInput from '../../components/NumberInput';
import Radio from 'antd/es/radio';
import { useState } from 'react';
import { receiptWidthBounds } from '../../formatting/printLayouts';
import { useSettingsStore } from '../../stores/settingsStore';
import { FieldRow } from './settingsControls';
import { changeReceiptWidth, changeSetting, type Notify } from './settingsLogic';

function PageChoice({ which, notify }: { which: 'unofficial' | 'official'; notify: Notify }) {
  const size = useSettingsStore((s) => (which === 'unofficial' ? s.printUnofficialPageSize : s.printOfficialPageSize));
  const orientation = useSettingsStore((s) =>
    which === 'unofficial' ? s.printUnofficialOrientation : s.printOfficialOrientation,
  );
  return (
    <FieldRow label={which === 'unofficial' ? 'چاپ غیررسمی (پیش‌فرض: A4 عمودی)' : 'چاپ رسمی (پیش‌فرض: A4 افقی)'}>
      <div style={{ display: 'flex', gap: 12 }} className={`print-${which}`}>
        <Radio.Group
          aria-label={which === 'unofficial' ? 'اندازه کاغذ چاپ غیررسمی' : 'اندازه کاغذ چاپ رسمی'}
          optionType="button"
          value={size}
          onChange={(e) =>
            void changeSetting(
              which === 'unofficial' ? 'printUnofficialPageSize' : 'printOfficialPageSize',
              e.target.value,
              notify,
            )
          }
          options={[
            { value: 'a4', label: 'A4' },
            { value: 'a5', label: 'A5' },
          ]}
        />
        <Radio.Group
          aria-label={which === 'unofficial' ? 'جهت کاغذ چاپ غیررسمی' : 'جهت کاغذ چاپ رسمی'}
          optionType="button"
          value={orientation}
          onChange={(e) =>
            void changeSetting(
              which === 'unofficial' ? 'printUnofficialOrientation' : 'printOfficialOrientation',
              e.target.value,
              notify,
            )
          }
          options={[
            { value: 'portrait', label: 'عمودی' },
            { value: 'landscape', label: 'افقی' },
          ]}
        />
      </div>
    </FieldRow>
  );
}

export function PrintSection({ notify }: { notify: Notify }) {
  const color = useSettingsStore((s) => s.printThemeColor);
  const paper = useSettingsStore((s) => s.printReceiptWidthMm);
  const printable = useSettingsStore((s) => s.printReceiptPrintableWidthMm);
  const bounds = receiptWidthBounds(paper);
  const [draft, setDraft] = useState<number | null>(null);
  const shownPrintable = draft ?? (printable > 0 ? printable : null);

  const savePrintable = () => {
    if (draft === null) return;
    const value = draft;
    setDraft(null);
    void changeSetting('printReceiptPrintableWidthMm', value, notify);
  };

  return (
    <Card
      title="ظاهر و چاپ"
      extra={
        <span style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>
          رنگ تم، اندازه و جهت کاغذ، و عرض فیش حرارتی
        </span>
      }
    >
      <FieldRow label="رنگ تم فاکتور غیررسمی">
        <input
          type="color"
          aria-label="رنگ تم فاکتور غیررسمی"
          value={color}
          onChange={(e) => useSettingsStore.setState({ printThemeColor: e.target.value })}
          onBlur={() => void changeSetting('printThemeColor', useSettingsStore.getState().printThemeColor, notify)}
        />
      </FieldRow>
      <PageChoice which="unofficial" notify={notify} />
      <PageChoice which="official" notify={notify} />
      <FieldRow
        label="عرض فیش پرینتر (چاپ مستقیم فاکتور روی پرینتر حرارتی)"
        note={`عرض کاغذ با ناحیه‌ای که هد پرینتر واقعاً چاپ می‌کند یکی نیست. اگر لبه‌ی چپ و راست فیش بریده می‌شود این مقدار را کم کنید. خالی بگذارید تا مقدار استاندارد (${bounds.default}mm) استفاده شود.`}
      >
        <div style={{ display: 'flex', gap: 16, alignItems: 'flex-end' }}>
          <div>
            <div style={{ marginBottom: 4 }}>عرض کاغذ</div>
            <Radio.Group
              aria-label="عرض کاغذ"
              className="receipt-paper"
              optionType="button"
              value={paper}
              onChange={(e) => {
                setDraft(null);
                void changeReceiptWidth(e.target.value, notify);
              }}
              options={[
                { value: 58, label: '۵۸ میلیمتر' },
                { value: 80, label: '۸۰ میلیمتر' },
              ]}
            />
          </div>
          <div>
            <div style={{ marginBottom: 4 }}>عرض قابل چاپ (mm)</div>
            <NumberInput
              aria-label="عرض قابل چاپ به میلیمتر"
              id="receipt-printable-width"
              min={bounds.min}
              max={bounds.max}
              step={1}
              precision={1}
              placeholder={String(bounds.default)}
              value={shownPrintable}
              onChange={(v) => setDraft(v === null ? 0 : Number(v))}
              onBlur={savePrintable}
              onPressEnter={savePrintable}
            />
          </div>
        </div>
      </FieldRow>
    </Card>
  );
}
