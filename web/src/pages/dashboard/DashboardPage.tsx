// The page after sign-in: the classic or the pro layout, as the settings
// choose, and once per installation a hint on where that choice is made.
import App from 'antd/es/app';
import { useEffect, useMemo } from 'react';
import { toJalaali } from 'jalaali-js';
import { useSettingsStore } from '../../stores/settingsStore';
import { ClassicDashboard } from './ClassicDashboard';
import { takeLayoutHint } from './dashboardStorage';
import { ProDashboard } from './ProDashboard';
import { useDashboardData } from './useDashboardData';

export const LAYOUT_HINT = {
  title: 'نمای داشبورد قابل تغییر است',
  text: 'از منوی نام کاربری در بالای صفحه (مدیر سیستم) گزینه «طرح داشبورد» را باز کنید و بین نمای حرفه‌ای، کلاسیک و تقویم مالی یکی را انتخاب کنید.',
};

export default function DashboardPage() {
  const { notification } = App.useApp();
  const layout = useSettingsStore((s) => s.dashboardLayout);
  const data = useDashboardData();
  const current = useMemo(() => {
    const now = new Date();
    const j = toJalaali(now.getFullYear(), now.getMonth() + 1, now.getDate());
    return { jy: j.jy, jm: j.jm };
  }, []);

  useEffect(() => {
    if (!takeLayoutHint()) return;
    notification.info({
      key: 'dashboard-layout-hint',
      placement: 'topLeft',
      duration: 12,
      title: LAYOUT_HINT.title,
      description: LAYOUT_HINT.text,
    });
  }, [notification]);

  // The calendar layout has no screen yet: it shows the pro layout until it does.
  return layout === 'classic' ? (
    <ClassicDashboard data={data} current={current} />
  ) : (
    <ProDashboard data={data} current={current} />
  );
}
