// The dashboard's layout and the zoom of the whole view.
import { CheckCircleFilled, QuestionCircleOutlined } from '../../components/icons';
import Card from 'antd/es/card';
import Radio from 'antd/es/radio';
import Tooltip from 'antd/es/tooltip';
import { useState } from 'react';
import { toPersianDigits } from '../../formatting/digits';
import { defaultZoomFactor, readZoomOverride } from '../../services/zoom';
import { DASHBOARD_LAYOUTS, useSettingsStore, type DashboardLayout } from '../../stores/settingsStore';
import { FieldRow } from './settingsControls';
import { changeSetting, chooseZoom, type Notify } from './settingsLogic';
import { useKitApp } from '../../components/kitApp';

const ZOOM_CHOICES: { value: 'auto' | number; label: string }[] = [
  { value: 'auto', label: 'خودکار' },
  { value: 0.75, label: '۷۵٪' },
  { value: 0.85, label: '۸۵٪' },
  { value: 1, label: '۱۰۰٪' },
  { value: 1.1, label: '۱۱۰٪' },
  { value: 1.25, label: '۱۲۵٪' },
];

function LayoutPreview({ id }: { id: DashboardLayout }) {
  const box = (style: React.CSSProperties, key?: number) => (
    <div key={key} style={{ background: '#d6e4ff', borderRadius: 2, ...style }} />
  );
  if (id === 'calendar') {
    return (
      <div style={{ display: 'grid', gap: 3 }}>
        {box({ height: 8, background: '#91caff' })}
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(7, 1fr)', gap: 2 }}>
          {Array.from({ length: 21 }, (_, i) =>
            box({ height: 8, background: i === 8 || i === 14 ? '#1677ff' : '#e6f0ff' }, i),
          )}
        </div>
      </div>
    );
  }
  if (id === 'pro') {
    return (
      <div style={{ display: 'grid', gap: 3 }}>
        {box({ height: 8, background: '#91caff' })}
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(5, 1fr)', gap: 2 }}>
          {Array.from({ length: 5 }, (_, i) => box({ height: 10 }, i))}
        </div>
        <div style={{ display: 'grid', gridTemplateColumns: '2fr 1fr', gap: 3 }}>
          <div style={{ display: 'grid', gap: 2 }}>{Array.from({ length: 4 }, (_, i) => box({ height: 5 }, i))}</div>
          <div style={{ display: 'grid', gap: 2 }}>{Array.from({ length: 3 }, (_, i) => box({ height: 6 }, i))}</div>
        </div>
      </div>
    );
  }
  return (
    <div style={{ display: 'grid', gap: 3 }}>
      {box({ height: 8, background: '#91caff' })}
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 2 }}>
        {Array.from({ length: 4 }, (_, i) => box({ height: 10 }, i))}
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: '2fr 1fr', gap: 3 }}>
        {box({ height: 20 })}
        {box({ height: 20 })}
      </div>
    </div>
  );
}

export function AppearanceSection({ notify }: { notify: Notify }) {
  const { message } = useKitApp();
  const layout = useSettingsStore((s) => s.dashboardLayout);
  const [zoom, setZoom] = useState<'auto' | number>(() => readZoomOverride() ?? 'auto');
  const autoPercent = Math.round(defaultZoomFactor() * 100);

  const chooseLayout = (id: DashboardLayout) => {
    void changeSetting('dashboardLayout', id, notify, 'طرح داشبورد ذخیره شد');
  };
  const pickZoom = (value: 'auto' | number) => {
    setZoom(value);
    message.success(chooseZoom(value));
  };

  return (
    <>
      <div style={{ marginBottom: 10, color: 'var(--orv-text-secondary)' }}>
        طرح داشبورد را انتخاب کنید. تغییر بلافاصله در صفحه داشبورد اعمال می‌شود.
      </div>
      <div
        style={{
          display: 'grid',
          gridTemplateColumns: `repeat(${DASHBOARD_LAYOUTS.length}, 1fr)`,
          gap: 12,
          marginBottom: 20,
        }}
      >
        {DASHBOARD_LAYOUTS.map((l) => {
          const current = l.id === layout;
          return (
            <Card
              key={l.id}
              hoverable
              size="small"
              className={`dashboard-layout-card${current ? ' is-current' : ''}`}
              role="button"
              tabIndex={0}
              aria-pressed={current}
              aria-label={`طرح داشبورد: ${l.title}`}
              onClick={() => chooseLayout(l.id)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' || e.key === ' ') {
                  e.preventDefault();
                  chooseLayout(l.id);
                }
              }}
              style={{ borderColor: current ? 'var(--orv-primary)' : undefined, position: 'relative' }}
            >
              {current ? (
                <CheckCircleFilled style={{ color: 'var(--orv-primary)', position: 'absolute', top: 8, left: 8 }} />
              ) : null}
              <div style={{ padding: 6, background: 'var(--orv-fill)', borderRadius: 6, marginBottom: 8 }}>
                <LayoutPreview id={l.id} />
              </div>
              <div style={{ fontWeight: 700 }}>{l.title}</div>
              <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)' }}>{l.description}</div>
            </Card>
          );
        })}
      </div>
      <FieldRow
        label={
          <span>
            بزرگنمایی برنامه{' '}
            <Tooltip title="اندازه‌ی کل رابط. «خودکار» روی مانیتورهای کوچک (عرض کم‌تر از ۱۴۰۰) به‌طور خودکار کمی کوچکنمایی می‌کند تا همه‌چیز در صفحه جا شود.">
              <QuestionCircleOutlined style={{ color: 'var(--orv-text-secondary)' }} />
            </Tooltip>
          </span>
        }
        note={`در حالت خودکار الان ${toPersianDigits(autoPercent)}٪ اعمال می‌شود. می‌توانید با کلیدهای Ctrl و + / − هم به‌صورت موقت تغییر دهید.`}
      >
        <Radio.Group
          aria-label="بزرگنمایی برنامه"
          optionType="button"
          value={zoom}
          onChange={(e) => pickZoom(e.target.value)}
          options={ZOOM_CHOICES.map((c) => ({ value: c.value, label: c.label }))}
        />
      </FieldRow>
    </>
  );
}
