// The message templates, each editable in the template dialog.
import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Table from 'antd/es/table';
import { useState } from 'react';
import { EditDialog } from '../../components/EditDialog';
import { useKitApp } from '../../components/kitApp';
import { RowActions } from '../../components/RowActions';
import { toJalali } from '../../formatting/dates';
import type { SmsTemplate } from '../../services/sms';
import { useSmsStore } from '../../stores/smsStore';

export function TemplatesTab() {
  const { message } = useKitApp();
  const templates = useSmsStore((s) => s.templates);
  const loading = useSmsStore((s) => s.loading);
  const [templateForm] = Form.useForm();
  const [templateDialog, setTemplateDialog] = useState<{ editing: SmsTemplate | null } | null>(null);
  const openTemplate = (editing: SmsTemplate | null) => {
    templateForm.resetFields();
    if (editing) templateForm.setFieldsValue({ name: editing.name, body: editing.body });
    setTemplateDialog({ editing });
  };
  const saveTemplate = async () => {
    let values;
    try {
      values = await templateForm.validateFields();
    } catch {
      return;
    }
    const editing = templateDialog?.editing;
    try {
      if (editing) await useSmsStore.getState().updateTemplate(editing.id, values);
      else await useSmsStore.getState().addTemplate(values);
      message.success(editing ? 'قالب به‌روزرسانی شد' : 'قالب اضافه شد');
      templateForm.resetFields();
      setTemplateDialog(null);
    } catch {
      message.error('خطا');
    }
  };

  return (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>قالب‌های پیامک</strong>
        <Button type="primary" onClick={() => openTemplate(null)}>
          قالب جدید
        </Button>
      </div>
      {templates.length === 0 && !loading ? (
        <Empty description="قالبی ثبت نشده" />
      ) : (
        <Table<SmsTemplate>
          rowKey="id"
          size="small"
          dataSource={templates}
          scroll={{ x: 600 }}
          pagination={{ pageSize: 20 }}
          columns={[
            { title: 'نام', key: 'name', width: 160, render: (_, t) => <strong>{t.name}</strong> },
            { title: 'متن', dataIndex: 'body', ellipsis: true },
            { title: 'تاریخ', key: 'at', width: 120, render: (_, t) => toJalali(t.created_at) },
            {
              title: 'عملیات',
              key: 'actions',
              render: (_, t) => (
                <RowActions
                  onEdit={() => openTemplate(t)}
                  onDelete={() => useSmsStore.getState().deleteTemplate(t.id)}
                />
              ),
            },
          ]}
        />
      )}

      <EditDialog
        open={templateDialog !== null}
        editing={Boolean(templateDialog?.editing)}
        title={{ add: 'قالب جدید', edit: 'ویرایش قالب' }}
        width={480}
        onSave={() => void saveTemplate()}
        onCancel={() => setTemplateDialog(null)}
        forceRender
      >
        <Form form={templateForm} layout="vertical">
          <Form.Item
            name="name"
            label="نام قالب"
            rules={[{ required: true, whitespace: true, message: 'نام الزامی است' }]}
          >
            <Input placeholder="مثلاً: خوشامدگویی" />
          </Form.Item>
          <Form.Item
            name="body"
            label="متن قالب"
            rules={[{ required: true, whitespace: true, message: 'متن الزامی است' }]}
          >
            <Input.TextArea rows={4} maxLength={500} showCount />
          </Form.Item>
        </Form>
      </EditDialog>
    </>
  );
}
