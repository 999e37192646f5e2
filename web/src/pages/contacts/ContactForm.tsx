// Creating and editing one contact with its tags, as a page or inside a
// dialog (the document form opens it to add a buyer on the fly).
import {
  EnvironmentOutlined,
  FileTextOutlined,
  PlusOutlined,
  TagsOutlined,
  UserOutlined,
} from '../../components/icons';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import { useEffect, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { DigitInput } from '../../components/DigitInput';
import { FormSection } from '../../components/FormSection';
import { errorText } from '../../formatting/errorText';
import { useContactStore, useTagStore } from '../../stores/contactStore';
import {
  contactToProfile,
  emptyProfile,
  PARTY_LABELS,
  PROFILE_TEXTS,
  toContactPayload,
  validateProfile,
  type Profile,
} from '../../widgets/contacts/partyProfile';
import { useKitApp } from '../../components/kitApp';

export const MAX_TAGS = 6;

type Props = {
  modalMode?: boolean;
  onSuccess?: (newId?: number) => void;
  onCancel?: () => void;
  contactId?: number;
  initialName?: string;
};

type Values = Profile & { tag_ids: number[] };

/** The chosen tags after a new tag was made: appended when not chosen yet, never more than six. */
export function withNewTag(chosen: readonly number[], id: number | undefined): number[] {
  const next = id !== undefined && !chosen.includes(id) ? [...chosen, id] : [...chosen];
  return next.slice(0, MAX_TAGS);
}

export function ContactForm({ modalMode = false, onSuccess, onCancel, contactId: propId, initialName = '' }: Props) {
  const { message } = useKitApp();
  const navigate = useNavigate();
  const params = useParams();
  const routeId = propId ?? Number(params.id);
  // A contact saved here whose tags then failed is edited from then on, so a retry never adds it twice.
  const [createdId, setCreatedId] = useState<number | null>(null);
  const id = createdId ?? routeId;
  const editing = Number.isFinite(id) && id > 0;
  const held = useContactStore((s) => (editing ? s.contacts.find((c) => c.id === id) : undefined));
  const tags = useTagStore((s) => s.tags);
  const [form] = Form.useForm<Values>();
  const [saving, setSaving] = useState(false);
  const [tagModal, setTagModal] = useState(false);
  const [tagSaving, setTagSaving] = useState(false);
  const [tagForm] = Form.useForm<{ name: string }>();

  useEffect(() => {
    void useTagStore
      .getState()
      .fetchTags()
      .catch(() => undefined);
  }, []);

  useEffect(() => {
    if (createdId !== null) return;
    if (!editing) {
      form.setFieldsValue({ ...emptyProfile(), name: initialName, tag_ids: [] });
      return;
    }
    if (!held) return;
    form.setFieldsValue({ ...contactToProfile(held), tag_ids: [] });
    void useContactStore
      .getState()
      .getContactTags(id)
      .then((ids) => form.setFieldValue('tag_ids', ids))
      .catch(() => undefined);
    // Filled when the contact becomes known, not again when the store refreshes it under the user's edits.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing, held?.id]);

  const leave = () => (modalMode ? onCancel?.() : navigate('/contacts'));

  const save = async () => {
    let values: Values;
    try {
      values = await form.validateFields();
    } catch {
      return;
    }
    const errors = validateProfile(values);
    const fields = Object.entries(errors).map(([name, error]) => ({
      name: name as keyof Values,
      errors: [error as string],
    }));
    if (fields.length > 0) {
      form.setFields(fields);
      return;
    }
    const payload = toContactPayload(values);
    const tagIds = values.tag_ids ?? [];
    const store = useContactStore.getState();
    setSaving(true);
    try {
      if (editing) {
        await store.updateContact(id, payload);
        await store.setContactTags(id, tagIds);
        message.success('شخص با موفقیت بروزرسانی شد');
        if (modalMode) onSuccess?.();
        else navigate('/contacts');
        return;
      }
      const newId = await store.addContact(payload);
      setCreatedId(newId);
      await store.setContactTags(newId, tagIds);
      message.success('شخص با موفقیت اضافه شد');
      if (modalMode) onSuccess?.(newId);
      else navigate('/contacts');
    } catch (error) {
      message.error(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  const saveTag = async () => {
    let name: string;
    try {
      name = (await tagForm.validateFields()).name.trim();
    } catch {
      return;
    }
    setTagSaving(true);
    try {
      await useTagStore.getState().addTag(name);
      const made = useTagStore.getState().tags.find((t) => t.name === name);
      form.setFieldValue('tag_ids', withNewTag(form.getFieldValue('tag_ids') ?? [], made?.id));
      setTagModal(false);
      tagForm.resetFields();
    } catch (error) {
      message.error(errorText(error));
    } finally {
      setTagSaving(false);
    }
  };

  const digitsOnly = { inputMode: 'numeric' as const };
  const body = (
    <Form
      form={form}
      name="contact"
      layout="vertical"
      className="contact-form"
      onFinish={() => void save()}
      // a message set by the profile checks stays only until its field changes
      onValuesChange={(changed) =>
        form.setFields(Object.keys(changed).map((name) => ({ name: name as keyof Values, errors: [] })))
      }
    >
      <FormSection
        tone="main"
        icon={<UserOutlined />}
        title="مشخصات شخص"
        description="فقط نام الزامی است؛ بقیه اختیاری‌اند."
      >
        <Form.Item
          name="name"
          label={PARTY_LABELS.name}
          rules={[{ required: true, whitespace: true, message: PROFILE_TEXTS.nameRequired }]}
          className="cell-2"
        >
          <Input placeholder="نام شخص یا شرکت" />
        </Form.Item>
        <Form.Item name="national_id" label={PARTY_LABELS.national_id}>
          <Input placeholder="اختیاری" />
        </Form.Item>
        <Form.Item name="economic_number" label={PARTY_LABELS.economic_number}>
          <Input maxLength={14} {...digitsOnly} placeholder="اختیاری — فقط رقم" />
        </Form.Item>
      </FormSection>
      <FormSection
        tone="party"
        icon={<EnvironmentOutlined />}
        title="نشانی و تماس"
        description="در فاکتور و گزارش‌ها استفاده می‌شود."
      >
        <Form.Item name="phone_fax" label={PARTY_LABELS.phone_fax}>
          <DigitInput dir="ltr" placeholder="مثلاً ۰۷۱-۳۲۱۲۳۴۵۶" />
        </Form.Item>
        <Form.Item name="registration_number" label={PARTY_LABELS.registration_number}>
          <Input {...digitsOnly} placeholder="اختیاری — فقط رقم" />
        </Form.Item>
        <Form.Item name="province" label={PARTY_LABELS.province}>
          <Input placeholder="استان" />
        </Form.Item>
        <Form.Item name="city" label={PARTY_LABELS.city}>
          <Input placeholder="شهرستان" />
        </Form.Item>
        <Form.Item name="postal_code" label={PARTY_LABELS.postal_code}>
          <Input maxLength={10} {...digitsOnly} placeholder="——————————" />
        </Form.Item>
        <Form.Item name="address_detail" label={PARTY_LABELS.address_detail} className="cell-3">
          <Input.TextArea autoSize={{ minRows: 2, maxRows: 4 }} placeholder="نشانی" />
        </Form.Item>
      </FormSection>
      <FormSection
        tone="desc"
        icon={<FileTextOutlined />}
        title="یادداشت"
        description="یادداشت داخلی درباره‌ی این شخص (در فاکتور چاپ نمی‌شود)."
      >
        <Form.Item name="notes" label="یادداشت" className="cell-4">
          <Input.TextArea
            autoSize={{ minRows: 3, maxRows: 10 }}
            placeholder="مثلاً: نوع کشت، سطح زیر کشت، بذر، آدرس روستا و…"
          />
        </Form.Item>
      </FormSection>
      <FormSection
        tone="desc"
        icon={<TagsOutlined />}
        title="برچسب‌ها"
        description="برای دسته‌بندی و جستجوی سریع‌تر — حداکثر ۶ برچسب."
      >
        <Space.Compact className="cell-4" style={{ width: '100%' }}>
          <Form.Item name="tag_ids" noStyle>
            <Select
              mode="multiple"
              aria-label="برچسب‌ها"
              maxCount={MAX_TAGS}
              placeholder="برچسب‌ها (حداکثر ۶)"
              options={tags.map((t) => ({ value: t.id, label: t.name }))}
              showSearch={{ optionFilterProp: 'label' }}
              style={{ width: '100%' }}
            />
          </Form.Item>
          <Button icon={<PlusOutlined />} onClick={() => setTagModal(true)}>
            برچسب جدید
          </Button>
        </Space.Compact>
      </FormSection>
      <Space style={{ marginTop: 12 }}>
        <Button type="primary" htmlType="submit" loading={saving}>
          {editing ? 'بروزرسانی' : 'ذخیره'}
        </Button>
        <Button onClick={leave}>انصراف</Button>
      </Space>
      <Modal
        open={tagModal}
        title="برچسب جدید"
        okText="ذخیره"
        cancelText="انصراف"
        confirmLoading={tagSaving}
        onOk={() => void saveTag()}
        onCancel={() => !tagSaving && setTagModal(false)}
        destroyOnHidden
        className="tag-dialog"
      >
        <Form form={tagForm} name="new_tag" layout="vertical">
          <Form.Item
            name="name"
            label="نام برچسب"
            rules={[{ required: true, whitespace: true, message: 'نام برچسب الزامی است' }]}
          >
            <Input placeholder="نام برچسب *" />
          </Form.Item>
        </Form>
      </Modal>
    </Form>
  );
  if (modalMode) return body;
  return (
    <div className="contact-form-page">
      <Button onClick={() => navigate('/contacts')} style={{ marginBottom: 12 }}>
        بازگشت
      </Button>
      <Card>{body}</Card>
    </div>
  );
}

export default ContactForm;
