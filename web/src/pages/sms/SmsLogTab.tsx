// Every message sent, a page at a time, searchable by number or text. Its rows
// are light rows with the kit's classes (LightRows) and their status a plain
// tag (PlainTag): the kit's cells and tags made most of the work of a page.
// Of the first page read into an empty log, the rows in view are drawn first,
// and the rest of the page and the pager under it from the frame after.
import Input from 'antd/es/input';
import Pagination from 'antd/es/pagination';
import Table from 'antd/es/table';
import type { ColumnsType } from 'antd/es/table';
import { memo, useMemo, useState } from 'react';
import { useHeadCount } from '../../components/afterPaint';
import { KitStyleWarmer } from '../../components/KitStyleWarmer';
import { LIGHT_BODY, LIGHT_ROWS_CLASS, LightRows } from '../../components/LightRows';
import { usePlainTags } from '../../components/PlainTag';
import { Sideways } from '../../components/Sideways';
import { toJalaliFromUtc } from '../../formatting/dates';
import type { SmsLogEntry } from '../../services/sms';
import { useSmsStore } from '../../stores/smsStore';
import { smsLogStatus } from '../../widgets/sms/SmsLogStatusTag';
import { loadLog } from './smsLogPages';
import { LOG_PAGE_ROWS, STAMP } from './smsLogic';

const LOCALE = { emptyText: 'سابقه‌ای وجود ندارد' };
const showTotal = (n: number) => `مجموع ${n} رکورد`;
// The pager under the rows, until the first rows are painted: drawn first with
// them, its styles were made in the render that brought the rows.
const WARMED = <Pagination size="small" total={1} showTotal={showTotal} />;

// The heading's count and the search box read the store themselves: a page of
// rows arriving redraws the count's text, not the box.
const LogTotal = memo(function LogTotal() {
  const total = useSmsStore((s) => s.smsLogTotal);
  return <strong>{`سابقه پیامک‌ها (${total} رکورد)`}</strong>;
});
const LogSearch = memo(function LogSearch() {
  const search = useSmsStore((s) => s.smsLogQuery.search);
  return (
    <Input
      allowClear
      style={{ width: 250 }}
      placeholder="جستجو در شماره یا پیام..."
      value={search}
      onChange={(e) => loadLog(1, e.target.value)}
    />
  );
});
const LogHeading = memo(function LogHeading() {
  return (
    <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
      <LogTotal />
      <LogSearch />
    </div>
  );
});

export function SmsLogTab() {
  const smsLog = useSmsStore((s) => s.smsLog);
  const smsLogTotal = useSmsStore((s) => s.smsLogTotal);
  const { page: logPage, search: logSearch } = useSmsStore((s) => s.smsLogQuery);
  const tags = usePlainTags();
  const tagClass = tags.classOf;
  // Only the first page read into an empty log is cut: another page (or a
  // search) over rows already drawn is drawn whole in their place, so that
  // the pager stays under the pointer and the view where it was.
  const [fills] = useState({ count: 0, filled: false });
  if (smsLog.length === 0) fills.filled = false;
  else if (!fills.filled) {
    fills.count += 1;
    fills.filled = true;
  }
  const head = useHeadCount(fills.count, undefined, smsLog.length > 0);

  const columns = useMemo<ColumnsType<SmsLogEntry>>(
    () => [
      { title: 'مخاطب', key: 'contact', render: (_, r) => r.contact_name || '—' },
      {
        title: 'شماره',
        dataIndex: 'phone',
        // a number keeps its own direction in the right-to-left table (+98 ...)
        render: (phone: string) => <span dir="ltr">{phone}</span>,
      },
      {
        title: 'پیام',
        dataIndex: 'message',
        ellipsis: true,
        // the kit's cut cell, its whole text on hover
        className: 'ant-table-cell-ellipsis',
        render: (m: string) => <span title={m}>{m}</span>,
      },
      {
        title: 'وضعیت',
        key: 'status',
        render: (_, r) => {
          const { color, text } = smsLogStatus(r.status);
          return <span className={tagClass(color)}>{text}</span>;
        },
      },
      { title: 'کمپین', key: 'campaign', render: (_, r) => r.campaign_title || 'مستقیم' },
      { title: 'تاریخ', key: 'at', render: (_, r) => toJalaliFromUtc(r.sent_at, STAMP) },
    ],
    [tagClass],
  );
  const pagination = useMemo(
    () => ({
      current: logPage,
      pageSize: LOG_PAGE_ROWS,
      showSizeChanger: false,
      total: smsLogTotal,
      showTotal,
      onChange: (p: number) => loadLog(p, logSearch),
    }),
    [logPage, smsLogTotal, logSearch],
  );

  return (
    <>
      <LogHeading />
      {tags.styles}
      <Sideways minWidth={800}>
        <LightRows columns={columns} sortedKey={null} head={head}>
          <Table<SmsLogEntry>
            rowKey="id"
            size="small"
            className={`sms-log ${LIGHT_ROWS_CLASS}`}
            components={LIGHT_BODY}
            dataSource={smsLog}
            locale={LOCALE}
            // under the rows: drawn with the rest of the page, after the rows in view
            pagination={head === null ? pagination : false}
            columns={columns}
          />
        </LightRows>
      </Sideways>
      <KitStyleWarmer active={smsLog.length === 0 || head !== null}>{WARMED}</KitStyleWarmer>
    </>
  );
}
