// The chosen contact's interactions, with their next contact dates and
// reminders; each opens the interaction dialog.
import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import { useState } from 'react';
import { BellOutlined, CalendarOutlined } from '../../components/icons';
import { useKitApp } from '../../components/kitApp';
import Popconfirm from '../../components/Popconfirm';
import { RowActions } from '../../components/RowActions';
import { toJalali } from '../../formatting/dates';
import type { CrmInteraction } from '../../services/crm';
import { useCrmStore } from '../../stores/crmStore';
import type { Contact } from '../../transport/commands.gen';
import { interactionType } from './crmLogic';
import { InteractionDialog, type InteractionTarget } from './InteractionDialog';
import { dismissReminder, reloadReminders } from './reminders';

export function InteractionsTab({ selected, today }: { selected: Contact | null; today: string }) {
  const { message } = useKitApp();
  const interactions = useCrmStore((s) => s.interactions);
  const loading = useCrmStore((s) => s.loading);
  const [interactionDialog, setInteractionDialog] = useState<InteractionTarget>(null);
  const openInteraction = (editing: CrmInteraction | null) => setInteractionDialog({ editing });
  const dismiss = (id: number) => dismissReminder(id, selected?.id ?? null, message);

  return (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>{`تعاملات با ${selected?.name ?? '...'}`}</strong>
        <Button type="primary" disabled={!selected} onClick={() => openInteraction(null)}>
          ثبت تعامل
        </Button>
      </div>
      {selected && (interactions.length > 0 || loading) ? (
        <Table<CrmInteraction>
          rowKey="id"
          size="small"
          dataSource={interactions}
          loading={loading}
          scroll={{ x: 760 }}
          pagination={{ pageSize: 20, showSizeChanger: true }}
          locale={{ emptyText: 'تعاملی ثبت نشده' }}
          columns={[
            {
              title: 'نوع',
              key: 'type',
              render: (_, r) => (
                <Tag color={interactionType(r.interaction_type).color}>{interactionType(r.interaction_type).label}</Tag>
              ),
            },
            { title: 'عنوان', key: 'title', render: (_, r) => <strong>{r.title || '—'}</strong> },
            { title: 'توضیحات', key: 'body', render: (_, r) => r.body || '—' },
            { title: 'تاریخ ثبت', key: 'created', render: (_, r) => toJalali(r.created_at, 'jYYYY/jMM/jDD HH:mm') },
            {
              title: 'تماس بعدی',
              key: 'next',
              render: (_, r) => {
                if (!r.next_contact_date) return '—';
                const due = r.reminder_enabled && r.next_contact_date <= today;
                return (
                  <Space size={4}>
                    <Tag
                      icon={r.reminder_enabled ? <BellOutlined /> : <CalendarOutlined />}
                      color={due ? 'red' : r.reminder_enabled ? 'gold' : undefined}
                    >
                      {toJalali(r.next_contact_date)}
                    </Tag>
                    {r.reminder_enabled && (
                      <Popconfirm
                        title="یادآوری غیرفعال شود؟"
                        okText="بله"
                        cancelText="خیر"
                        onConfirm={() => dismiss(r.id)}
                      >
                        <Button type="link" size="small">
                          غیرفعال
                        </Button>
                      </Popconfirm>
                    )}
                  </Space>
                );
              },
            },
            {
              title: 'عملیات',
              key: 'actions',
              render: (_, r) => (
                <RowActions
                  onEdit={() => openInteraction(r)}
                  onDelete={async () => {
                    await useCrmStore.getState().deleteInteraction(r.id, r.contact_id);
                    void reloadReminders();
                  }}
                />
              ),
            },
          ]}
        />
      ) : (
        <Empty description={selected ? 'تعاملی ثبت نشده' : 'لطفاً ابتدا یک مخاطب انتخاب کنید'} />
      )}
      <InteractionDialog
        contactId={selected?.id ?? null}
        target={interactionDialog}
        onClose={() => setInteractionDialog(null)}
      />
    </>
  );
}
