// Records an interaction with the chosen contact or edits one: its kind, title
// and text, and the next contact's date with its reminder.
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import Switch from 'antd/es/switch';
import { useEffect } from 'react';
import { EditDialog } from '../../components/EditDialog';
import { FormSection } from '../../components/FormSection';
import { JalaliDatePicker } from '../../components/JalaliDatePicker';
import { useKitApp } from '../../components/kitApp';
import type { CrmInteraction } from '../../services/crm';
import { useCrmStore } from '../../stores/crmStore';
import { INTERACTION_TYPES, interactionInput, picked } from './crmLogic';
import { reloadReminders } from './reminders';

export type InteractionTarget = { editing: CrmInteraction | null } | null;

export function InteractionDialog({
  contactId,
  target: interactionDialog,
  onClose,
}: {
  contactId: number | null;
  target: InteractionTarget;
  onClose: () => void;
}) {
  const { message } = useKitApp();
  const [interactionForm] = Form.useForm();

  useEffect(() => {
    if (!interactionDialog) return;
    const { editing } = interactionDialog;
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
  }, [interactionDialog, interactionForm]);

  const saveInteraction = async () => {
    if (contactId === null || !interactionDialog) return;
    let values;
    try {
      values = await interactionForm.validateFields();
    } catch {
      return;
    }
    const input = interactionInput(contactId, {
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
      onClose();
      void reloadReminders();
    } catch {
      message.error(editing ? 'خطا در به‌روزرسانی تعامل' : 'خطا در ثبت تعامل');
    }
  };

  return (
    <EditDialog
      open={interactionDialog !== null}
      editing={Boolean(interactionDialog?.editing)}
      title={{ add: 'ثبت تعامل جدید', edit: 'ویرایش تعامل' }}
      width={720}
      onSave={() => void saveInteraction()}
      onCancel={() => {
        interactionForm.resetFields();
        onClose();
      }}
      forceRender
    >
      <Form form={interactionForm} name="crm-interaction" layout="vertical">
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
    </EditDialog>
  );
}
