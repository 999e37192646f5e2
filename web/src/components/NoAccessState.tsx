import Empty from 'antd/es/empty';

export const NO_ACCESS_TITLE = 'دسترسی به این بخش ندارید';
export const NO_ACCESS_TEXT =
  'نقش شما اجازهٔ دیدن این اطلاعات را نمی‌دهد. از مدیر سیستم بخواهید مجوز لازم را به نقش شما بدهد.';

/** What a screen shows in place of data the signed-in user may not read. */
export function NoAccessState() {
  return (
    <div className="no-access-state" style={{ paddingTop: 64 }}>
      <Empty
        description={
          <div>
            <div style={{ fontSize: 16, fontWeight: 700, marginBottom: 6 }}>{NO_ACCESS_TITLE}</div>
            <div>{NO_ACCESS_TEXT}</div>
          </div>
        }
      />
    </div>
  );
}
