// The page after sign-in: the classic, the pro or the calendar layout, as the
// settings choose, and once per installation a hint on where that choice is
// made. The calendar layout is the financial calendar screen itself, borrowed
// through the registry; it works out none of the dashboard's figures.
import { useEffect, useMemo } from 'react';
import { toJalaali } from 'jalaali-js';
import { borrowDialog } from '../../registry/lentDialogs';
import { useSettingsStore, type DashboardLayout } from '../../stores/settingsStore';
import { ClassicDashboard } from './ClassicDashboard';
import { takeLayoutHint } from './dashboardStorage';
import { ProDashboard } from './ProDashboard';
import { useDashboardData } from './useDashboardData';
import { useKitApp } from '../../components/kitApp';

const LAYOUT_HINT_KEY = 'dashboard-layout-hint';

export const LAYOUT_HINT = {
  title: 'نمای داشبورد قابل تغییر است',
  text: 'از منوی نام کاربری در بالای صفحه (مدیر سیستم) گزینه «طرح داشبورد» را باز کنید و بین نمای حرفه‌ای، کلاسیک و تقویم مالی یکی را انتخاب کنید.',
};

const FinancialCalendar = borrowDialog('financialCalendar');

/** The classic or the pro layout, over the figures both derive from the stores. */
function FiguresDashboard({ layout }: { layout: Exclude<DashboardLayout, 'calendar'> }) {
  const data = useDashboardData();
  const current = useMemo(() => {
    const now = new Date();
    const j = toJalaali(now.getFullYear(), now.getMonth() + 1, now.getDate());
    return { jy: j.jy, jm: j.jm };
  }, []);
  return layout === 'classic' ? (
    <ClassicDashboard data={data} current={current} />
  ) : (
    <ProDashboard data={data} current={current} />
  );
}

export default function DashboardPage() {
  const { notification } = useKitApp();
  const layout = useSettingsStore((s) => s.dashboardLayout);

  useEffect(() => {
    if (!takeLayoutHint()) return;
    notification.info({
      key: LAYOUT_HINT_KEY,
      placement: 'topLeft',
      duration: 12,
      title: LAYOUT_HINT.title,
      description: LAYOUT_HINT.text,
    });
    // The hint speaks of this screen: left on the next one, it lies over that
    // screen's own tool bar.
    return () => notification.destroy(LAYOUT_HINT_KEY);
  }, [notification]);

  return layout === 'calendar' ? (
    <div className="dashboard calendar-dashboard">
      <FinancialCalendar />
    </div>
  ) : (
    <FiguresDashboard layout={layout} />
  );
}
