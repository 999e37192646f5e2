// Adds a follow-up task, for the chosen contact unless another is picked, or
// edits one with its status.
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import { useEffect } from 'react';
import { EditDialog } from '../../components/EditDialog';
import { FormSection } from '../../components/FormSection';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { useKitApp } from '../../components/kitApp';
import type { CrmTask } from '../../services/crm';
import { useCrmStore } from '../../stores/crmStore';
import type { Contact } from '../../transport/commands.gen';
import { picked, TASK_STATUSES, taskInput } from './crmLogic';

/** The task to edit, or none with the contact a new one is for (the one chosen when it opened). */
export type TaskTarget = { editing: CrmTask | null; contactId: number | null } | null;

export function TaskDialog({
  contacts,
  selectedId,
  target: taskDialog,
  onClose,
}: {
  contacts: readonly Contact[];
  selectedId: number | null;
  target: TaskTarget;
  onClose: () => void;
}) {
  const { message } = useKitApp();
  const [taskForm] = Form.useForm();

  useEffect(() => {
    if (!taskDialog) return;
    const { editing, contactId } = taskDialog;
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
        : { title: '', contact_id: contactId, description: '', due_date: null, status: 'pending' },
    );
  }, [taskDialog, taskForm]);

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
      selectedId,
    );
    try {
      if (editing) await useCrmStore.getState().updateTask(editing.id, input);
      else await useCrmStore.getState().addTask(input);
      message.success(editing ? 'وظیفه به‌روزرسانی شد' : 'وظیفه ایجاد شد');
      taskForm.resetFields();
      onClose();
    } catch {
      message.error('خطا');
    }
  };

  return (
    <EditDialog
      open={taskDialog !== null}
      editing={Boolean(taskDialog?.editing)}
      title={{ add: 'وظیفه جدید', edit: 'ویرایش وظیفه' }}
      width={720}
      onSave={() => void saveTask()}
      onCancel={() => {
        taskForm.resetFields();
        onClose();
      }}
      forceRender
    >
      <Form form={taskForm} name="crm-task" layout="vertical">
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
              options={contacts.map((c) => ({ value: c.id, label: c.name }))}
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
    </EditDialog>
  );
}
