// The customer-relations workspace: the contacts with their balances, and for
// the chosen one its interactions, the follow-up tasks and its SMS history.
import Badge from 'antd/es/badge';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Empty from 'antd/es/empty';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Popconfirm from '../../components/Popconfirm';
import Popover from 'antd/es/popover';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Switch from 'antd/es/switch';
import Table from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { BellOutlined, CalendarOutlined, CheckCircleFilled, CheckCircleOutlined } from '../../components/icons';
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { RowActions } from '../../components/RowActions';
import { DocHelpLink } from '../../components/DocHelpLink';
import { FormSection } from '../../components/FormSection';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { toIsoDate, toJalali, toJalaliFromUtc } from '../../formatting/dates';
import { normalizePhone } from '../../formatting/digits';
import { formatNumber } from '../../formatting/numberFormat';
import { formatPickedDate, type PickerValue } from '../../formatting/pickerDates';
import { useCrmStore } from '../../stores/crmStore';
import { useSmsStore } from '../../stores/smsStore';
import type { CrmInteraction, CrmTask } from '../../services/crm';
import { useMoneyOpts } from '../../widgets/money/moneyOpts';
import {
  INTERACTION_TYPES,
  MODES,
  PAGE_ROWS,
  TASK_STATUSES,
  interactionInput,
  interactionType,
  isOverdueTask,
  phoneOf,
  taskCounts,
  taskInput,
  taskStatus,
} from './crmLogic';
import { useCrmPage } from './useCrmPage';
import { PRESSABLE } from '../../components/pressable';
import { useKitApp } from '../../components/kitApp';

const picked = (v: PickerValue | null | undefined) => {
  const text = formatPickedDate(v ?? null);
  return text ? toIsoDate(text) || null : null;
};

export function CrmPage() {
  const page = useCrmPage();
  const { message } = useKitApp();
  const money = useMoneyOpts();
  const navigate = useNavigate();
  const tasks = useCrmStore((s) => s.tasks);
  const interactions = useCrmStore((s) => s.interactions);
  const loading = useCrmStore((s) => s.loading);
  const smsLog = useSmsStore((s) => s.contactSmsLog);
  const sending = useSmsStore((s) => s.sending);
  const [tab, setTab] = useState('interactions');
  const [interactionDialog, setInteractionDialog] = useState<{ editing: CrmInteraction | null } | null>(null);
  const [taskDialog, setTaskDialog] = useState<{ editing: CrmTask | null } | null>(null);
  const [smsText, setSmsText] = useState('');
  const [smsError, setSmsError] = useState<string | null>(null);
  const [interactionForm] = Form.useForm();
  const [taskForm] = Form.useForm();
  const listRef = useRef<HTMLDivElement>(null);
  const plain = (v: number) => formatNumber(v, money.precision);
  const counts = taskCounts(tasks, page.today);
  const selected = page.selected;

  useEffect(() => {
    listRef.current?.scrollTo?.({ top: 0 });
  }, [page.search, page.mode, page.chosenTags]);

  // Arrow keys move through the list unless they belong to a field, a list or a dialog.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
      const target = e.target as HTMLElement | null;
      if (target) {
        const tag = target.tagName;
        if (tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable) return;
        if (tag === 'INPUT' && !target.closest('.crm-contacts')) return;
        if (target.closest('.ant-modal, .ant-select, .ant-select-dropdown, .ant-picker-dropdown')) return;
      }
      e.preventDefault();
      const next = page.onArrow(e.key);
      if (next !== null)
        requestAnimationFrame(() =>
          document.querySelector(`[data-contact="${next}"]`)?.scrollIntoView?.({ block: 'nearest' }),
        );
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [page]);

  const reloadReminders = () =>
    useCrmStore
      .getState()
      .fetchInteractionReminders()
      .catch(() => undefined);
  const dismiss = async (id: number) => {
    try {
      await useCrmStore.getState().dismissInteractionReminder(id);
      message.success('یادآوری غیرفعال شد');
      if (selected)
        useCrmStore
          .getState()
          .fetchInteractions(selected.id)
          .catch(() => undefined);
    } catch {
      message.error('خطا');
    }
  };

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
            <Button type="link" size="small" onClick={() => page.select(r.contact_id)}>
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

  const topCards = (
    <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
      <Card size="small" style={{ flex: '1 1 180px' }} data-card="contacts">
        مخاطبین: <strong style={{ color: '#1677ff' }}>{formatNumber(page.contacts.length)}</strong>
      </Card>
      <Card size="small" style={{ flex: '1 1 180px' }} data-card="tasks">
        پیگیری‌ها:{' '}
        <strong style={{ color: counts.overdue > 0 ? '#cf1322' : '#fa8c16' }}>{formatNumber(counts.open)}</strong>
        {counts.overdue > 0 && ` (${formatNumber(counts.overdue)} عقب‌افتاده)`}
      </Card>
      <Popover title="یادآورهای فعال (امروز و عقب‌افتاده)" trigger="click" content={reminderPopup(page.due, '#cf1322')}>
        <Card
          size="small"
          hoverable
          style={{ flex: '1 1 180px' }}
          data-card="due"
          {...PRESSABLE}
          data-colour={page.due.length > 0 ? '#cf1322' : '#52c41a'}
        >
          یادآورهای امروز:{' '}
          <strong style={{ color: page.due.length > 0 ? '#cf1322' : '#52c41a' }}>
            {formatNumber(page.due.length)}
          </strong>
        </Card>
      </Popover>
      <Popover title="یادآورهای آتی" trigger="click" content={reminderPopup(page.future, '#722ed1')}>
        <Card size="small" hoverable style={{ flex: '1 1 180px' }} data-card="future" {...PRESSABLE}>
          یادآورهای آتی: <strong style={{ color: '#722ed1' }}>{formatNumber(page.future.length)}</strong>
        </Card>
      </Popover>
    </div>
  );

  const visible = page.rows.slice(0, page.shown);
  const contactList = (
    <Card title="مخاطبین" className="crm-contacts" style={{ flex: '1 1 300px' }} size="small">
      <Space direction="vertical" style={{ width: '100%' }}>
        <Select
          mode="multiple"
          allowClear
          style={{ width: '100%' }}
          placeholder="فیلتر برچسب"
          aria-label="فیلتر برچسب"
          value={page.chosenTags}
          onChange={page.setChosenTags}
          options={page.tagOptions.map((t) => ({ value: t, label: t }))}
        />
        <Input allowClear placeholder="جستجو..." value={page.search} onChange={(e) => page.setSearch(e.target.value)} />
        <Select
          aria-label="نمایش مخاطبین"
          style={{ width: '100%' }}
          value={page.mode}
          onChange={page.setMode}
          options={MODES}
        />
      </Space>
      <div
        ref={listRef}
        className="crm-contact-list"
        style={{ maxHeight: 560, overflowY: 'auto', marginTop: 8 }}
        onScroll={(e) => {
          const el = e.currentTarget;
          if (el.scrollHeight - el.scrollTop - el.clientHeight < 200 && page.shown < page.rows.length)
            page.setShown(Math.min(page.shown + PAGE_ROWS, page.rows.length));
        }}
      >
        {page.rows.length === 0 && <Empty description="مخاطبی یافت نشد" image={Empty.PRESENTED_IMAGE_SIMPLE} />}
        {visible.map(({ contact, debt, credit }) => {
          const on = contact.id === selected?.id;
          const phone = phoneOf(contact);
          return (
            <div
              key={contact.id}
              data-contact={contact.id}
              className="crm-contact"
              {...PRESSABLE}
              aria-pressed={on}
              onClick={() => page.select(contact.id)}
              onDoubleClick={() => navigate(`/contacts/${contact.id}/ledger`)}
              style={{
                padding: 8,
                borderRadius: 6,
                cursor: 'pointer',
                marginBottom: 4,
                background: on ? '#e6f4ff' : undefined,
                border: on ? '1px solid #1677ff' : '1px solid transparent',
              }}
            >
              <div style={{ display: 'flex', justifyContent: 'space-between' }}>
                <strong>{contact.name}</strong>
                <bdi dir="ltr">{normalizePhone(phone) || phone || '-'}</bdi>
              </div>
              <div style={{ fontSize: 12 }}>
                بدهی: <span style={{ color: '#cf1322' }}>{debt > 0 ? plain(debt) : '—'}</span>
                {'  '}طلب: <span style={{ color: '#fa8c16' }}>{credit > 0 ? plain(credit) : '—'}</span>
              </div>
            </div>
          );
        })}
        {page.shown < page.rows.length && (
          <Typography.Text type="secondary" className="crm-more">
            {`${formatNumber(page.rows.length - page.shown)} مخاطب دیگر — برای دیدن ادامه اسکرول کنید`}
          </Typography.Text>
        )}
      </div>
    </Card>
  );

  const openInteraction = (editing: CrmInteraction | null) => {
    interactionForm.resetFields();
    interactionForm.setFieldsValue(
      editing
        ? {
            interaction_type: editing.interaction_type,
            title: editing.title ?? '',
            body: editing.body ?? '',
            next_contact_date: editing.next_contact_date || null,
            reminder_enabled: editing.reminder_enabled,
          }
        : { interaction_type: 'note', title: '', body: '', next_contact_date: null, reminder_enabled: false },
    );
    setInteractionDialog({ editing });
  };
  const saveInteraction = async () => {
    if (!selected || !interactionDialog) return;
    let values;
    try {
      values = await interactionForm.validateFields();
    } catch {
      return;
    }
    const input = interactionInput(selected.id, {
      interaction_type: values.interaction_type,
      title: values.title ?? '',
      body: values.body ?? '',
      next_contact_date: picked(values.next_contact_date),
      reminder_enabled: Boolean(values.reminder_enabled),
    });
    const editing = interactionDialog.editing;
    try {
      if (editing) await useCrmStore.getState().updateInteraction(editing.id, input);
      else await useCrmStore.getState().addInteraction(input);
      message.success(editing ? 'تعامل به‌روزرسانی شد' : 'تعامل ثبت شد');
      interactionForm.resetFields();
      setInteractionDialog(null);
      void reloadReminders();
    } catch {
      message.error(editing ? 'خطا در به‌روزرسانی تعامل' : 'خطا در ثبت تعامل');
    }
  };

  const openTask = (editing: CrmTask | null) => {
    taskForm.resetFields();
    taskForm.setFieldsValue(
      editing
        ? {
            title: editing.title,
            contact_id: editing.contact_id ?? null,
            description: editing.description ?? '',
            due_date: editing.due_date || null,
            status: editing.status,
          }
        : { title: '', contact_id: selected?.id ?? null, description: '', due_date: null, status: 'pending' },
    );
    setTaskDialog({ editing });
  };
  const saveTask = async () => {
    if (!taskDialog) return;
    let values;
    try {
      values = await taskForm.validateFields();
    } catch {
      return;
    }
    const editing = taskDialog.editing;
    const input = taskInput(
      {
        title: values.title ?? '',
        contact_id: values.contact_id ?? null,
        description: values.description ?? '',
        due_date: picked(values.due_date),
        status: editing ? values.status : 'pending',
      },
      editing !== null,
      selected?.id ?? null,
    );
    try {
      if (editing) await useCrmStore.getState().updateTask(editing.id, input);
      else await useCrmStore.getState().addTask(input);
      message.success(editing ? 'وظیفه به‌روزرسانی شد' : 'وظیفه ایجاد شد');
      taskForm.resetFields();
      setTaskDialog(null);
    } catch {
      message.error('خطا');
    }
  };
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

  const interactionsTab = (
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
            { title: 'تاریخ ثبت', key: 'created', render: (_, r) => toJalaliFromUtc(r.created_at) },
            {
              title: 'تماس بعدی',
              key: 'next',
              render: (_, r) => {
                if (!r.next_contact_date) return '—';
                const due = r.reminder_enabled && r.next_contact_date <= page.today;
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
    </>
  );

  const tasksTab = (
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
          rowClassName={(t) => (isOverdueTask(t, page.today) ? 'crm-task-overdue' : '')}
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
    </>
  );

  const phone = selected ? phoneOf(selected).trim() : '';
  const send = async () => {
    if (!smsText.trim()) {
      setSmsError('متن پیامک الزامی است');
      return;
    }
    setSmsError(null);
    if (await page.sendSms(smsText)) setSmsText('');
  };
  const smsTab = selected ? (
    <>
      <Space.Compact style={{ width: '100%', alignItems: 'flex-start' }} className="crm-sms-box">
        <span style={{ padding: '4px 8px', minWidth: 130 }}>
          {phone ? <bdi dir="ltr">{normalizePhone(phone)}</bdi> : 'شماره ثبت نشده'}
        </span>
        <div style={{ flex: 1 }}>
          <Input.TextArea
            rows={2}
            maxLength={500}
            showCount
            placeholder="متن پیامک..."
            value={smsText}
            status={smsError ? 'error' : undefined}
            onChange={(e) => setSmsText(e.target.value)}
          />
          {smsError && <Typography.Text type="danger">{smsError}</Typography.Text>}
        </div>
        <Button type="primary" loading={sending} disabled={!phone} onClick={() => void send()}>
          ارسال
        </Button>
      </Space.Compact>
      <Typography.Title level={5}>{`سوابق ارسال (${formatNumber(smsLog.length)})`}</Typography.Title>
      {smsLog.length === 0 ? (
        <Empty description="سابقه‌ای برای این مخاطب ثبت نشده" />
      ) : (
        <Table
          rowKey="id"
          size="small"
          className="crm-sms-log"
          dataSource={smsLog}
          scroll={{ x: 520 }}
          pagination={{ pageSize: 20, showSizeChanger: true }}
          locale={{ emptyText: 'سابقه‌ای ثبت نشده' }}
          columns={[
            { title: 'پیام', dataIndex: 'message' },
            {
              title: 'وضعیت',
              key: 'status',
              render: (_, r) =>
                r.status === 'sent' ? <Tag color="success">ارسال شده</Tag> : <Tag color="error">ناموفق</Tag>,
            },
            {
              title: 'منبع',
              key: 'source',
              render: (_, r) => (r.campaign_title ? <Tag>{r.campaign_title}</Tag> : 'مستقیم'),
            },
            { title: 'تاریخ', key: 'at', render: (_, r) => toJalaliFromUtc(r.sent_at) },
          ]}
        />
      )}
    </>
  ) : (
    <Empty description="لطفاً ابتدا یک مخاطب انتخاب کنید" />
  );

  return (
    <div className="crm-page">
      {topCards}
      <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap' }}>
        {contactList}
        <Card
          style={{ flex: '3 1 560px' }}
          title={
            selected ? (
              <Space>
                <strong>{selected.name}</strong>
                <bdi dir="ltr">{normalizePhone(phone) || phone}</bdi>
                {interactions.length > 0 && <Tag color="blue">{`${formatNumber(interactions.length)} تعامل`}</Tag>}
              </Space>
            ) : (
              'یک مخاطب از لیست انتخاب کنید'
            )
          }
          extra={<DocHelpLink slug="crm" iconOnly label="راهنمای CRM" />}
        >
          <Tabs
            activeKey={tab}
            onChange={setTab}
            items={[
              { key: 'interactions', label: 'تعاملات', children: interactionsTab },
              { key: 'tasks', label: 'پیگیری‌ها', children: tasksTab },
              { key: 'sms', label: 'پیامک', children: smsTab },
            ]}
          />
        </Card>
      </div>

      <Modal
        open={interactionDialog !== null}
        title={interactionDialog?.editing ? 'ویرایش تعامل' : 'ثبت تعامل جدید'}
        width={720}
        okText="ذخیره"
        cancelText="انصراف"
        onOk={() => void saveInteraction()}
        onCancel={() => {
          interactionForm.resetFields();
          setInteractionDialog(null);
        }}
        forceRender
      >
        <Form form={interactionForm} layout="vertical">
          <FormSection title="اطلاعات تعامل" tone="main" description="نوع تعامل و عنوان آن را مشخص کنید.">
            <Form.Item name="interaction_type" label="نوع" rules={[{ required: true }]}>
              <Select options={INTERACTION_TYPES.map((t) => ({ value: t.value, label: t.label }))} />
            </Form.Item>
            <Form.Item name="title" label="عنوان">
              <Input placeholder="اختیاری" />
            </Form.Item>
            <Form.Item name="body" label="توضیحات">
              <Input.TextArea autoSize={{ minRows: 2, maxRows: 6 }} placeholder="توضیحات..." />
            </Form.Item>
          </FormSection>
          <FormSection title="پیگیری بعدی" tone="party" description="تاریخ تماس بعدی و یادآوری — اختیاری.">
            <Form.Item
              name="next_contact_date"
              label="تاریخ تماس بعدی"
              tooltip="تاریخ شمسی تماس یا پیگیری بعدی با این مخاطب"
            >
              <JalaliDatePicker placeholder="اختیاری" style={{ width: '100%' }} />
            </Form.Item>
            <Form.Item
              name="reminder_enabled"
              label="یادآوری"
              valuePropName="checked"
              tooltip="در صورت فعال بودن، در زمان رسیدن تاریخ تماس بعدی هشدار داده می‌شود"
            >
              <Switch checkedChildren="فعال" unCheckedChildren="غیرفعال" />
            </Form.Item>
          </FormSection>
        </Form>
      </Modal>

      <Modal
        open={taskDialog !== null}
        title={taskDialog?.editing ? 'ویرایش وظیفه' : 'وظیفه جدید'}
        width={720}
        okText="ذخیره"
        cancelText="انصراف"
        onOk={() => void saveTask()}
        onCancel={() => {
          taskForm.resetFields();
          setTaskDialog(null);
        }}
        forceRender
      >
        <Form form={taskForm} layout="vertical">
          <FormSection title="اطلاعات وظیفه" tone="main" description="عنوان الزامی است؛ مخاطب و مهلت اختیاری‌اند.">
            <Form.Item
              name="title"
              label="عنوان"
              rules={[{ required: true, whitespace: true, message: 'عنوان الزامی است' }]}
            >
              <Input placeholder="عنوان وظیفه" />
            </Form.Item>
            <Form.Item name="contact_id" label="مخاطب">
              <Select
                allowClear
                showSearch
                optionFilterProp="label"
                placeholder="انتخاب مخاطب"
                options={page.contacts.map((c) => ({ value: c.id, label: c.name }))}
              />
            </Form.Item>
            <Form.Item name="due_date" label="مهلت">
              <JalaliDatePicker placeholder="اختیاری" style={{ width: '100%' }} />
            </Form.Item>
            {taskDialog?.editing && (
              <Form.Item name="status" label="وضعیت">
                <Select options={TASK_STATUSES.map((s) => ({ value: s.value, label: s.label }))} />
              </Form.Item>
            )}
          </FormSection>
          <FormSection title="توضیحات" tone="desc" description="شرح تکمیلی وظیفه — اختیاری.">
            <Form.Item name="description">
              <Input.TextArea aria-label="توضیحات" autoSize={{ minRows: 2, maxRows: 6 }} />
            </Form.Item>
          </FormSection>
        </Form>
      </Modal>
    </div>
  );
}

export default CrmPage;
