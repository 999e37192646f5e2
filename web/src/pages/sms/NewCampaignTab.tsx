// A new campaign: its title and text (from a template or typed), its
// recipients chosen one by one or by tag, and its send.
import Button from 'antd/es/button';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Typography from 'antd/es/typography';
import { useMemo, useState } from 'react';
import { useKitApp } from '../../components/kitApp';
import { errorText } from '../../formatting/errorText';
import { useContactStore } from '../../stores/contactStore';
import { useSmsStore } from '../../stores/smsStore';
import { collectTagNames } from '../../widgets/contacts/contactTags';
import { rereadLog } from './smsLogPages';
import { campaignOutcome, contactLabel, eligibleContacts, holdsPlaceholders } from './smsLogic';

export function NewCampaignTab({ onSent }: { onSent: () => void }) {
  const { message, modal } = useKitApp();
  const contacts = useContactStore((s) => s.contacts);
  const templates = useSmsStore((s) => s.templates);
  const [campaignForm] = Form.useForm();
  const [chosen, setChosen] = useState<number[]>([]);
  const [byTags, setByTags] = useState<string[]>([]);
  const [sendingCampaign, setSendingCampaign] = useState(false);
  const tagNames = useMemo(() => collectTagNames(contacts, []), [contacts]);
  const eligible = useMemo(() => eligibleContacts(contacts, []), [contacts]);
  const taggedEligible = useMemo(() => eligibleContacts(contacts, byTags), [contacts, byTags]);
  const addTagged = () => {
    if (byTags.length === 0) return void message.warning('حداقل یک برچسب انتخاب کنید');
    if (taggedEligible.length === 0) return void message.warning('مخاطبی با این برچسب‌ها و شماره تلفن یافت نشد');
    setChosen(taggedEligible.map((c) => c.id));
    message.success(`${taggedEligible.length} مخاطب بر اساس برچسب انتخاب شد`);
  };
  const clearCampaign = () => {
    campaignForm.resetFields();
    setChosen([]);
    setByTags([]);
  };
  const confirmPlaceholders = (text: string) =>
    !holdsPlaceholders(text)
      ? Promise.resolve(true)
      : new Promise<boolean>((resolve) =>
          modal.confirm({
            title: 'متن پیامک نام‌هایی در آکولاد دارد',
            content:
              'نام‌هایی مانند {name}، {phone} یا {debt} با اطلاعات گیرنده جایگزین نمی‌شوند و همان‌طور که نوشته شده‌اند ارسال می‌شوند. ارسال شود؟',
            okText: 'ارسال',
            cancelText: 'انصراف',
            onOk: () => resolve(true),
            onCancel: () => resolve(false),
          }),
        );
  const sendCampaign = async () => {
    let values;
    try {
      values = await campaignForm.validateFields();
    } catch {
      return;
    }
    if (chosen.length === 0) return void message.warning('حداقل یک مخاطب انتخاب کنید');
    if (!(await confirmPlaceholders(values.message_text))) return;
    setSendingCampaign(true);
    try {
      const store = useSmsStore.getState();
      const id = await store.createCampaign({
        title: values.title,
        template_id: values.template_id ?? null,
        message_text: values.message_text,
        contact_ids: chosen,
      });
      // Report how the sends ended, not just that the campaign was made.
      const campaign = useSmsStore.getState().campaigns.find((c) => c.id === id);
      let firstError: string | null = null;
      if (campaign?.status !== 'completed' && campaign?.status !== 'partial') {
        const failed = await store.getCampaignFailures(id);
        firstError = failed.find((r) => r.error_message)?.error_message ?? null;
      }
      const outcome = campaignOutcome(campaign, firstError);
      message[outcome.level](outcome.text);
      // The campaign's sends are in the log now.
      rereadLog();
      clearCampaign();
      onSent();
    } catch (e) {
      message.error(errorText(e) || 'خطا در ایجاد کمپین');
    } finally {
      setSendingCampaign(false);
    }
  };

  return (
    <Form form={campaignForm} layout="vertical" style={{ maxWidth: 600 }}>
      <Form.Item
        name="title"
        label="عنوان کمپین"
        rules={[{ required: true, whitespace: true, message: 'عنوان الزامی است' }]}
      >
        <Input placeholder="عنوان کمپین" />
      </Form.Item>
      <Form.Item name="template_id" label="قالب پیامک">
        <Select
          allowClear
          placeholder="انتخاب قالب (اختیاری)"
          options={templates.map((t) => ({ value: t.id, label: t.name }))}
          onChange={(id) => {
            const body = templates.find((t) => t.id === id)?.body;
            if (body !== undefined) campaignForm.setFieldsValue({ message_text: body });
          }}
        />
      </Form.Item>
      <Form.Item
        name="message_text"
        label="متن پیامک"
        rules={[{ required: true, whitespace: true, message: 'متن پیامک الزامی است' }]}
      >
        <Input.TextArea rows={4} maxLength={500} showCount placeholder="متن پیامک..." />
      </Form.Item>
      <Form.Item label="انتخاب با برچسب">
        <Space direction="vertical" style={{ width: '100%' }}>
          <Select
            mode="multiple"
            className="sms-tag-select"
            value={byTags}
            onChange={setByTags}
            placeholder="برچسب‌ها را انتخاب کنید..."
            options={tagNames.map((t) => ({ value: t, label: t }))}
          />
          <Space>
            <Button disabled={byTags.length === 0} onClick={addTagged}>
              افزودن مخاطبین این برچسب‌ها
            </Button>
            {byTags.length > 0 && <span>{`${taggedEligible.length} مخاطب با شماره تلفن`}</span>}
          </Space>
        </Space>
      </Form.Item>
      <Form.Item label="مخاطبین" required>
        <Select
          mode="multiple"
          showSearch
          optionFilterProp="label"
          value={chosen}
          onChange={setChosen}
          className="sms-recipients-select"
          options={eligible.map((c) => ({ value: c.id, label: contactLabel(c) }))}
        />
        {chosen.length > 0 && <Typography.Text type="secondary">{`${chosen.length} مخاطب انتخاب شده`}</Typography.Text>}
      </Form.Item>
      <Space>
        <Button
          type="primary"
          loading={sendingCampaign}
          disabled={chosen.length === 0}
          onClick={() => void sendCampaign()}
        >
          ارسال کمپین
        </Button>
        <Button onClick={clearCampaign}>پاکسازی</Button>
      </Space>
    </Form>
  );
}
