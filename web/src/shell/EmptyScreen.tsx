import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import { useNavigate } from 'react-router';

export const NOTHING_OPEN_TITLE = 'هنوز بخشی از برنامه برای شما باز نیست';
export const NOTHING_OPEN_TEXT =
  'نقش شما به هیچ‌یک از بخش‌های موجود برنامه دسترسی ندارد. از مدیر سیستم بخواهید مجوزهای لازم را به نقش شما بدهد.';
export const UNKNOWN_PATH_TITLE = 'این صفحه پیدا نشد';
export const UNKNOWN_PATH_TEXT = 'نشانی این صفحه به هیچ بخشی از برنامه نمی‌رسد، یا این بخش هنوز آماده نشده است.';
export const GO_HOME_TEXT = 'رفتن به صفحه نخست';

/** The content area when there is nothing to show: no screen allowed, or an address that leads nowhere. */
export function EmptyScreen({ kind, home }: { kind: 'nothing-open' | 'unknown-path'; home: string | null }) {
  const navigate = useNavigate();
  const nothing = kind === 'nothing-open';
  return (
    <div className={`empty-screen empty-screen-${kind}`} style={{ paddingTop: 64 }}>
      <Empty
        description={
          <div>
            <div style={{ fontSize: 16, fontWeight: 700, marginBottom: 6 }}>
              {nothing ? NOTHING_OPEN_TITLE : UNKNOWN_PATH_TITLE}
            </div>
            <div>{nothing ? NOTHING_OPEN_TEXT : UNKNOWN_PATH_TEXT}</div>
          </div>
        }
      >
        {!nothing && home ? (
          <Button type="primary" onClick={() => navigate(home, { replace: true })}>
            {GO_HOME_TEXT}
          </Button>
        ) : null}
      </Empty>
    </div>
  );
}
