// The cards over the workspace: the contacts, the open follow-ups, and the
// due and coming reminders, each opening its list.
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Popover from 'antd/es/popover';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import Popconfirm from '../../components/Popconfirm';
import { useKitApp } from '../../components/kitApp';
import { PRESSABLE } from '../../components/pressable';
import { toJalali } from '../../formatting/dates';
import { formatNumber } from '../../formatting/numberFormat';
import type { CrmInteraction } from '../../services/crm';
import { useCrmStore } from '../../stores/crmStore';
import { interactionType, taskCounts } from './crmLogic';
import { dismissReminder } from './reminders';
import type { CrmPageState } from './useCrmPage';

export function ReminderCards({ page }: { page: CrmPageState }) {
  const { message } = useKitApp();
  const tasks = useCrmStore((s) => s.tasks);
  const counts = taskCounts(tasks, page.today);
  const { due, future } = page.reminders;
  const dismiss = (id: number) => dismissReminder(id, page.selection.selected?.id ?? null, message);

  const reminderPopup = (list: CrmInteraction[], color: string) => (
    <div style={{ maxWidth: 420, maxHeight: 320, overflowY: 'auto' }}>
      {list.length === 0 ? (
        <Typography.Text type="secondary">موردی یافت نشد</Typography.Text>
      ) : (
        list.map((r) => (
          <div key={r.id} style={{ display: 'flex', gap: 8, alignItems: 'center', padding: '4px 0' }}>
            <div style={{ flex: 1 }}>
              <Tag color={interactionType(r.interaction_type).color}>{interactionType(r.interaction_type).label}</Tag>
              {r.contact_name || '—'}
              <div>{r.title || (r.body ? r.body.slice(0, 40) : '—')}</div>
            </div>
            <span style={{ color }}>{toJalali(r.next_contact_date)}</span>
            <Button type="link" size="small" onClick={() => page.selection.select(r.contact_id)}>
              مشاهده
            </Button>
            <Popconfirm title="یادآوری غیرفعال شود؟" okText="بله" cancelText="خیر" onConfirm={() => dismiss(r.id)}>
              <Button type="link" size="small" danger>
                رد
              </Button>
            </Popconfirm>
          </div>
        ))
      )}
    </div>
  );

  return (
    <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
      <Card size="small" style={{ flex: '1 1 180px' }} data-card="contacts">
        مخاطبین: <strong style={{ color: '#1677ff' }}>{formatNumber(page.contacts.length)}</strong>
      </Card>
      <Card size="small" style={{ flex: '1 1 180px' }} data-card="tasks">
        پیگیری‌ها:{' '}
        <strong style={{ color: counts.overdue > 0 ? '#cf1322' : '#fa8c16' }}>{formatNumber(counts.open)}</strong>
        {counts.overdue > 0 && ` (${formatNumber(counts.overdue)} عقب‌افتاده)`}
      </Card>
      <Popover title="یادآورهای فعال (امروز و عقب‌افتاده)" trigger="click" content={reminderPopup(due, '#cf1322')}>
        <Card
          size="small"
          hoverable
          style={{ flex: '1 1 180px' }}
          data-card="due"
          {...PRESSABLE}
          data-colour={due.length > 0 ? '#cf1322' : '#52c41a'}
        >
          یادآورهای امروز:{' '}
          <strong style={{ color: due.length > 0 ? '#cf1322' : '#52c41a' }}>{formatNumber(due.length)}</strong>
        </Card>
      </Popover>
      <Popover title="یادآورهای آتی" trigger="click" content={reminderPopup(future, '#722ed1')}>
        <Card size="small" hoverable style={{ flex: '1 1 180px' }} data-card="future" {...PRESSABLE}>
          یادآورهای آتی: <strong style={{ color: '#722ed1' }}>{formatNumber(future.length)}</strong>
        </Card>
      </Popover>
    </div>
  );
}
