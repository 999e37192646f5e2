// The follow-up tasks of every contact, the overdue ones marked; a task is
// ticked done or back to waiting from its row.
import Badge from 'antd/es/badge';
import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import { useState } from 'react';
import { CheckCircleFilled, CheckCircleOutlined } from '../../components/icons';
import { useKitApp } from '../../components/kitApp';
import { RowActions } from '../../components/RowActions';
import { toJalali } from '../../formatting/dates';
import type { CrmTask } from '../../services/crm';
import { useCrmStore } from '../../stores/crmStore';
import type { Contact } from '../../transport/commands.gen';
import { isOverdueTask, taskStatus } from './crmLogic';
import { TaskDialog, type TaskTarget } from './TaskDialog';

export function TasksTab({
  contacts,
  selected,
  today,
}: {
  contacts: readonly Contact[];
  selected: Contact | null;
  today: string;
}) {
  const { message } = useKitApp();
  const tasks = useCrmStore((s) => s.tasks);
  const loading = useCrmStore((s) => s.loading);
  const [taskDialog, setTaskDialog] = useState<TaskTarget>(null);
  const openTask = (editing: CrmTask | null) => setTaskDialog({ editing, contactId: selected?.id ?? null });
  const toggleTask = async (t: CrmTask) => {
    const done = t.status === 'done';
    try {
      await useCrmStore.getState().updateTask(t.id, {
        title: t.title,
        contact_id: t.contact_id ?? null,
        description: t.description ?? null,
        due_date: t.due_date ?? null,
        status: done ? 'pending' : 'done',
      });
      message.success(done ? 'به حالت انتظار برگشت' : 'انجام شد');
    } catch {
      message.error('خطا');
    }
  };

  return (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>وظایف و پیگیری‌ها</strong>
        <Button type="primary" onClick={() => openTask(null)}>
          وظیفه جدید
        </Button>
      </div>
      {tasks.length > 0 || loading ? (
        <Table<CrmTask>
          rowKey="id"
          size="small"
          dataSource={tasks}
          loading={loading}
          scroll={{ x: 660 }}
          pagination={{ pageSize: 20, showSizeChanger: true }}
          locale={{ emptyText: 'وظیفه‌ای ثبت نشده' }}
          rowClassName={(t) => (isOverdueTask(t, today) ? 'crm-task-overdue' : '')}
          columns={[
            {
              title: 'عنوان',
              key: 'title',
              render: (_, t) => {
                const done = t.status === 'done';
                return (
                  <Space>
                    <Button
                      shape="circle"
                      size="small"
                      aria-label={done ? 'بازگشت به انتظار' : 'انجام شد'}
                      icon={done ? <CheckCircleFilled style={{ color: '#52c41a' }} /> : <CheckCircleOutlined />}
                      onClick={() => void toggleTask(t)}
                    />
                    <span style={done ? { textDecoration: 'line-through' } : { fontWeight: 600 }}>{t.title}</span>
                  </Space>
                );
              },
            },
            { title: 'مخاطب', key: 'contact', render: (_, t) => t.contact_name || '-' },
            { title: 'مهلت', key: 'due', render: (_, t) => (t.due_date ? toJalali(t.due_date) : '-') },
            {
              title: 'وضعیت',
              key: 'status',
              render: (_, t) => <Badge status={taskStatus(t.status).badge} text={taskStatus(t.status).label} />,
            },
            {
              title: 'عملیات',
              key: 'actions',
              render: (_, t) => (
                <RowActions onEdit={() => openTask(t)} onDelete={() => useCrmStore.getState().deleteTask(t.id)} />
              ),
            },
          ]}
        />
      ) : (
        <Empty description="وظیفه‌ای ثبت نشده" />
      )}
      <TaskDialog
        contacts={contacts}
        selectedId={selected?.id ?? null}
        target={taskDialog}
        onClose={() => setTaskDialog(null)}
      />
    </>
  );
}
