// Text messages to the contacts: campaigns with their progress and
// recipients, new campaigns, templates, the full log and the gateway settings.
import Alert from 'antd/es/alert';
import DigitInput from '../../components/DigitInput';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Checkbox from 'antd/es/checkbox';
import Descriptions from 'antd/es/descriptions';
import Empty from 'antd/es/empty';
import Form from 'antd/es/form';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Progress from 'antd/es/progress';
import Segmented from 'antd/es/segmented';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tabs from 'antd/es/tabs';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useEffect, useMemo, useState } from 'react';
import { RowActions } from '../../components/RowActions';
import { toJalali, toJalaliFromUtc } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { buildStyledWorkbook, saveWorkbookWithDialog, todayStamp } from '../../output/excelStyle';
import { useContactStore } from '../../stores/contactStore';
import { useSmsStore } from '../../stores/smsStore';
import { getSmsGatewayAddress, type SmsCampaign, type SmsTemplate } from '../../services/sms';
import { openExternal } from '../../transport/commandClient';
import { collectTagNames } from '../../widgets/contacts/contactTags';
import {
  LOG_PAGE_ROWS,
  campaignOutcome,
  campaignStatus,
  contactLabel,
  eligibleContacts,
  exportFileName,
  filterRecipients,
  gatewaySite,
  GATEWAY_SITE_TEXTS,
  holdsPlaceholders,
  logOffset,
  progressLine,
  progressPercent,
  recipientCounts,
  resendContactIds,
  recipientStatus,
  type RecipientFilter,
} from './smsLogic';
import { useKitApp } from '../../components/kitApp';

const STAMP = 'jYYYY/jMM/jDD HH:mm';
const ignore = () => undefined;

export function SmsCampaignPage() {
  const { message, modal } = useKitApp();
  const sms = useSmsStore();
  const contacts = useContactStore((s) => s.contacts);
  const [tab, setTab] = useState('campaigns');

  useEffect(() => {
    const s = useSmsStore.getState();
    useContactStore.getState().fetchContacts().catch(ignore);
    s.fetchSettings().catch(ignore);
    s.fetchTemplates().catch(ignore);
    s.fetchCampaigns().catch(ignore);
    s.fetchSmsLog(LOG_PAGE_ROWS, 0).catch(ignore);
  }, []);

  // A send started elsewhere reports here how it went.
  useEffect(() => {
    if (!sms.sendResult) return;
    if (sms.sendResult.success) message.success(sms.sendResult.message);
    else message.error(sms.sendResult.message);
    useSmsStore.getState().clearSendResult();
  }, [sms.sendResult, message]);

  // ----- recipients dialog
  const [viewing, setViewing] = useState<SmsCampaign | null>(null);
  const [filter, setFilter] = useState<RecipientFilter>('all');
  const [search, setSearch] = useState('');
  const [exporting, setExporting] = useState(false);
  const openRecipients = (c: SmsCampaign) => {
    setFilter('all');
    setSearch('');
    setViewing(c);
    useSmsStore
      .getState()
      .fetchCampaignRecipients(c.id, null)
      .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری گیرندگان'));
  };
  const closeRecipients = () => {
    setViewing(null);
    setFilter('all');
    setSearch('');
    useSmsStore.getState().clearCampaignRecipients();
  };
  const shownRecipients = useMemo(
    () => filterRecipients(sms.campaignRecipients, filter, search),
    [sms.campaignRecipients, filter, search],
  );
  const counts = recipientCounts(sms.campaignRecipients);
  // A closed campaign's failures go out again as a campaign of their own; the
  // recipients whose outcome is unknown only when the user asks for them.
  const resendFailures = (c: SmsCampaign) => {
    let includeUnknown = false;
    modal.confirm({
      title: 'ارسال دوباره به گیرندگان ناموفق',
      content: (
        <Space direction="vertical">
          <span>{`${counts.failed + counts.pending} گیرنده ناموفق دوباره پیامک می‌گیرند.`}</span>
          {counts.unknown > 0 && (
            <Checkbox onChange={(e) => (includeUnknown = e.target.checked)}>
              {`${counts.unknown} گیرنده نامعلوم هم فرستاده شوند (شاید پیامک را دو بار بگیرند)`}
            </Checkbox>
          )}
        </Space>
      ),
      okText: 'ارسال',
      cancelText: 'انصراف',
      onOk: async () => {
        const ids = resendContactIds(sms.campaignRecipients, includeUnknown);
        if (ids.length === 0) return void message.warning('گیرنده‌ای برای ارسال دوباره نمانده است');
        try {
          await useSmsStore.getState().createCampaign({
            title: `${c.title} (ارسال دوباره)`,
            template_id: c.template_id ?? null,
            message_text: c.message_text ?? '',
            contact_ids: ids,
          });
          message.success('ارسال دوباره انجام شد');
          closeRecipients();
        } catch (e) {
          message.error(errorText(e) || 'خطا در ایجاد کمپین');
        }
      },
    });
  };
  const exportRecipients = async () => {
    if (shownRecipients.length === 0) {
      message.warning('رکوردی برای خروجی وجود ندارد');
      return;
    }
    setExporting(true);
    try {
      const bytes = await buildStyledWorkbook([
        {
          name: 'گیرندگان-کمپین',
          title: `گیرندگان کمپین پیامک — ${shownRecipients.length.toLocaleString('en-US')} نفر`,
          titleTone: 'info',
          columns: [
            { header: 'مخاطب', key: 'contact' },
            { header: 'شماره', key: 'phone', align: 'left' },
            { header: 'وضعیت', key: 'status', align: 'center' },
            { header: 'زمان ارسال', key: 'sent_at', type: 'date' },
            { header: 'خطا', key: 'error', wrap: true },
          ],
          rows: shownRecipients.map((r) => ({
            contact: r.contact_name ?? '',
            phone: r.phone,
            status: recipientStatus(r.status).label,
            sent_at: r.sent_at ?? '',
            error: r.error_message ?? '',
          })),
          emptyText: 'گیرنده‌ای برای نمایش وجود ندارد',
        },
      ]);
      const path = await saveWorkbookWithDialog(bytes, exportFileName(viewing?.title, todayStamp()));
      if (path) message.success('فایل اکسل ذخیره شد');
    } catch (e) {
      message.error(errorText(e) || 'خطا در خروجی اکسل');
    } finally {
      setExporting(false);
    }
  };

  // ----- new campaign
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
      loadLog(1, logSearch);
      clearCampaign();
      setTab('campaigns');
    } catch (e) {
      message.error(errorText(e) || 'خطا در ایجاد کمپین');
    } finally {
      setSendingCampaign(false);
    }
  };

  // ----- templates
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

  // ----- log
  const [logPage, setLogPage] = useState(1);
  const [logSearch, setLogSearch] = useState('');
  const loadLog = (page: number, text: string) => {
    setLogPage(page);
    useSmsStore
      .getState()
      .fetchSmsLog(LOG_PAGE_ROWS, logOffset(page), text.trim() || null)
      .catch(ignore);
  };

  // ----- settings
  const [settingsForm] = Form.useForm();
  useEffect(() => {
    settingsForm.setFieldsValue({
      api_key: sms.getSettingValue('api_key') ?? '',
      line_number: sms.getSettingValue('line_number') ?? '',
    });
  }, [sms.settings, settingsForm, sms]);
  // Anyone but the administrator learns only that a key is set.
  const apiKeyHidden = sms.settings.some((row) => row.key === 'api_key' && row.value == null);
  const saveSettings = async () => {
    try {
      const values = await settingsForm.validateFields();
      // The key is the administrator's: it is written only when typed anew.
      if ((values.api_key ?? '') !== (sms.getSettingValue('api_key') ?? ''))
        await useSmsStore.getState().setSetting('api_key', values.api_key ?? '');
      await useSmsStore.getState().setSetting('line_number', values.line_number ?? '');
      message.success('تنظیمات ذخیره شد');
    } catch {
      message.error('خطا در ذخیره تنظیمات');
    }
  };
  const openGatewaySite = async () => {
    let site: string | null;
    try {
      site = gatewaySite(await getSmsGatewayAddress());
    } catch (e) {
      message.error(errorText(e) || GATEWAY_SITE_TEXTS.badAddress);
      return;
    }
    if (!site) {
      message.error(GATEWAY_SITE_TEXTS.badAddress);
      return;
    }
    try {
      await openExternal(site);
    } catch {
      // the host's reason is not for the user: the site simply did not open
      message.error(GATEWAY_SITE_TEXTS.openFailed);
    }
  };
  const testCredit = async () => {
    try {
      const credit = await useSmsStore.getState().testConnection();
      message.success(`اتصال برقرار است. اعتبار: ${credit.toLocaleString()}`);
    } catch (e) {
      message.error(errorText(e) || 'خطا در اتصال');
    }
  };

  const completed = sms.campaigns.filter((c) => c.status === 'completed').length;
  const campaignsTab = (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>کمپین‌های پیامکی</strong>
        <Button type="primary" onClick={() => setTab('new_campaign')}>
          کمپین جدید
        </Button>
      </div>
      {sms.campaigns.length === 0 && !sms.loading ? (
        <Empty description="کمپینی ثبت نشده" />
      ) : (
        <Table<SmsCampaign>
          rowKey="id"
          size="small"
          className="sms-campaigns"
          dataSource={sms.campaigns}
          scroll={{ x: 720 }}
          pagination={{ pageSize: 20, showSizeChanger: true }}
          columns={[
            { title: 'عنوان', key: 'title', render: (_, c) => <strong>{c.title}</strong> },
            {
              title: 'وضعیت',
              key: 'status',
              render: (_, c) => <Tag color={campaignStatus(c.status).color}>{campaignStatus(c.status).label}</Tag>,
            },
            {
              title: 'پیشرفت',
              key: 'progress',
              width: 200,
              render: (_, c) => (
                <>
                  <Progress
                    percent={progressPercent(c)}
                    size="small"
                    status={c.status === 'failed' ? 'exception' : undefined}
                  />
                  <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                    {progressLine(c)}
                  </Typography.Text>
                </>
              ),
            },
            { title: 'تاریخ', key: 'at', render: (_, c) => toJalaliFromUtc(c.created_at, STAMP) },
            {
              title: 'عملیات',
              key: 'actions',
              render: (_, c) => (
                <RowActions
                  confirm="حذف این کمپین؟"
                  onDelete={() => useSmsStore.getState().deleteCampaign(c.id)}
                  before={
                    <Button size="small" type="primary" ghost onClick={() => openRecipients(c)}>
                      مشاهده گیرندگان
                    </Button>
                  }
                />
              ),
            },
          ]}
        />
      )}
    </>
  );

  const newCampaignTab = (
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
          options={sms.templates.map((t) => ({ value: t.id, label: t.name }))}
          onChange={(id) => {
            const body = sms.templates.find((t) => t.id === id)?.body;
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

  const templatesTab = (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>قالب‌های پیامک</strong>
        <Button type="primary" onClick={() => openTemplate(null)}>
          قالب جدید
        </Button>
      </div>
      {sms.templates.length === 0 && !sms.loading ? (
        <Empty description="قالبی ثبت نشده" />
      ) : (
        <Table<SmsTemplate>
          rowKey="id"
          size="small"
          dataSource={sms.templates}
          scroll={{ x: 600 }}
          pagination={{ pageSize: 20 }}
          columns={[
            { title: 'نام', key: 'name', width: 160, render: (_, t) => <strong>{t.name}</strong> },
            { title: 'متن', dataIndex: 'body', ellipsis: true },
            { title: 'تاریخ', key: 'at', width: 120, render: (_, t) => toJalaliFromUtc(t.created_at, 'jYYYY/jMM/jDD') },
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
    </>
  );

  const logTab = (
    <>
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 8 }}>
        <strong>{`سابقه پیامک‌ها (${sms.smsLogTotal} رکورد)`}</strong>
        <Input
          allowClear
          style={{ width: 250 }}
          placeholder="جستجو در شماره یا پیام..."
          value={logSearch}
          onChange={(e) => {
            setLogSearch(e.target.value);
            loadLog(1, e.target.value);
          }}
        />
      </div>
      <Table
        rowKey="id"
        size="small"
        className="sms-log"
        dataSource={sms.smsLog}
        scroll={{ x: 800 }}
        locale={{ emptyText: 'سابقه‌ای وجود ندارد' }}
        pagination={{
          current: logPage,
          pageSize: LOG_PAGE_ROWS,
          showSizeChanger: false,
          total: sms.smsLogTotal,
          showTotal: (n) => `مجموع ${n} رکورد`,
          onChange: (p) => loadLog(p, logSearch),
        }}
        columns={[
          { title: 'مخاطب', key: 'contact', render: (_, r) => r.contact_name || '—' },
          { title: 'شماره', dataIndex: 'phone' },
          { title: 'پیام', dataIndex: 'message', ellipsis: true },
          {
            title: 'وضعیت',
            key: 'status',
            render: (_, r) =>
              r.status === 'sent' ? <Tag color="success">ارسال شده</Tag> : <Tag color="error">ناموفق</Tag>,
          },
          { title: 'کمپین', key: 'campaign', render: (_, r) => r.campaign_title || 'مستقیم' },
          { title: 'تاریخ', key: 'at', render: (_, r) => toJalaliFromUtc(r.sent_at, STAMP) },
        ]}
      />
    </>
  );

  const settingsTab = (
    <div style={{ maxWidth: 500 }}>
      <Alert
        type="info"
        showIcon
        style={{ marginBottom: 12 }}
        title={GATEWAY_SITE_TEXTS.notice}
        description={
          <Button size="small" className="sms-gateway-site" onClick={() => void openGatewaySite()}>
            {GATEWAY_SITE_TEXTS.open}
          </Button>
        }
      />
      <Form form={settingsForm} layout="vertical">
        <Form.Item
          name="api_key"
          label="کلید API"
          rules={[{ required: !apiKeyHidden, message: 'کلید API الزامی است' }]}
        >
          <Input.Password
            placeholder={
              apiKeyHidden ? 'کلید API تنظیم شده است؛ فقط مدیر سیستم آن را می‌بیند' : 'کلید API خود را وارد کنید'
            }
          />
        </Form.Item>
        <Form.Item name="line_number" label="شماره خط" rules={[{ required: true, message: 'شماره خط الزامی است' }]}>
          <DigitInput placeholder="مثال: 3000505" dir="ltr" />
        </Form.Item>
        <Space>
          <Button type="primary" loading={sms.loading} onClick={() => void saveSettings()}>
            ذخیره
          </Button>
          <Button loading={sms.creditLoading} onClick={() => void testCredit()}>
            تست اتصال و اعتبار
          </Button>
        </Space>
      </Form>
      {sms.credit !== null && (
        <Descriptions bordered size="small" style={{ marginTop: 12 }}>
          <Descriptions.Item label="اعتبار پنل">
            <span style={{ color: '#52c41a' }}>{`${sms.credit.toLocaleString()} ریال`}</span>
          </Descriptions.Item>
        </Descriptions>
      )}
    </div>
  );

  return (
    <div className="sms-page">
      <div style={{ display: 'flex', gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        <Card size="small" style={{ flex: '1 1 180px' }}>
          کمپین‌ها: <strong style={{ color: '#1677ff' }}>{sms.campaigns.length}</strong>
        </Card>
        <Card size="small" style={{ flex: '1 1 180px' }}>
          تکمیل‌شده: <strong style={{ color: '#52c41a' }}>{completed}</strong>
        </Card>
        <Card size="small" style={{ flex: '1 1 180px' }}>
          قالب‌ها: <strong style={{ color: '#722ed1' }}>{sms.templates.length}</strong>
        </Card>
      </div>
      <Card title="مدیریت پیامک و کمپین‌ها">
        <Tabs
          activeKey={tab}
          onChange={setTab}
          items={[
            { key: 'campaigns', label: 'کمپین‌ها', children: campaignsTab },
            { key: 'new_campaign', label: 'کمپین جدید', children: newCampaignTab },
            { key: 'templates', label: 'قالب‌ها', children: templatesTab },
            { key: 'sms_log', label: 'سابقه پیامک', children: logTab },
            { key: 'settings', label: 'تنظیمات', children: settingsTab },
          ]}
        />
      </Card>

      <Modal
        open={viewing !== null}
        title={`گیرندگان کمپین: ${viewing?.title ?? ''}`}
        width={760}
        footer={null}
        onCancel={closeRecipients}
        destroyOnHidden
      >
        {viewing && (
          <Space direction="vertical" style={{ width: '100%' }}>
            <Descriptions bordered size="small" column={3}>
              <Descriptions.Item label="کل گیرندگان">{viewing.recipient_count}</Descriptions.Item>
              <Descriptions.Item label="موفق">
                <span style={{ color: '#52c41a' }}>{viewing.sent_count}</span>
              </Descriptions.Item>
              <Descriptions.Item label="ناموفق">
                <span style={{ color: '#ff4d4f' }}>{viewing.failed_count}</span>
              </Descriptions.Item>
              {viewing.unknown_count > 0 && (
                <Descriptions.Item label="نامعلوم">
                  <span style={{ color: '#faad14' }}>{viewing.unknown_count}</span>
                </Descriptions.Item>
              )}
            </Descriptions>
            <Space wrap>
              <Segmented<RecipientFilter>
                aria-label="نمایش گیرندگان"
                value={filter}
                onChange={setFilter}
                options={[
                  { value: 'all', label: `همه (${counts.all})` },
                  { value: 'sent', label: `موفق (${counts.sent})` },
                  { value: 'failed', label: `ناموفق (${counts.failed})` },
                  ...(counts.unknown > 0 ? [{ value: 'unknown' as const, label: `نامعلوم (${counts.unknown})` }] : []),
                  ...(counts.pending > 0
                    ? [{ value: 'pending' as const, label: `در انتظار (${counts.pending})` }]
                    : []),
                ]}
              />
              <Input
                allowClear
                placeholder="جستجو نام یا شماره..."
                value={search}
                onChange={(e) => setSearch(e.target.value)}
              />
              <Button
                className="sms-resend-failures"
                disabled={viewing.status === 'sending' || counts.failed + counts.pending + counts.unknown === 0}
                onClick={() => resendFailures(viewing)}
              >
                ارسال دوباره به ناموفق‌ها
              </Button>
              <Button
                loading={exporting}
                disabled={shownRecipients.length === 0}
                onClick={() => void exportRecipients()}
              >
                خروجی اکسل
              </Button>
            </Space>
            <Table
              rowKey="id"
              size="small"
              className="sms-recipients"
              dataSource={shownRecipients}
              loading={sms.loading}
              scroll={{ x: 640, y: 360 }}
              pagination={{ pageSize: 20 }}
              locale={{ emptyText: 'گیرنده‌ای یافت نشد' }}
              columns={[
                { title: 'مخاطب', key: 'contact', render: (_, r) => r.contact_name || '—' },
                { title: 'شماره', dataIndex: 'phone' },
                {
                  title: 'وضعیت',
                  key: 'status',
                  render: (_, r) => (
                    <Tag color={recipientStatus(r.status).color}>{recipientStatus(r.status).label}</Tag>
                  ),
                },
                { title: 'زمان ارسال', key: 'at', render: (_, r) => (r.sent_at ? toJalali(r.sent_at, STAMP) : '—') },
                {
                  title: 'خطا',
                  key: 'error',
                  render: (_, r) =>
                    r.status === 'failed' && r.error_message ? (
                      <Typography.Text type="danger">{r.error_message}</Typography.Text>
                    ) : (
                      '—'
                    ),
                },
              ]}
            />
          </Space>
        )}
      </Modal>

      <Modal
        open={templateDialog !== null}
        title={templateDialog?.editing ? 'ویرایش قالب' : 'قالب جدید'}
        width={480}
        okText="ذخیره"
        cancelText="انصراف"
        onOk={() => void saveTemplate()}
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
      </Modal>
    </div>
  );
}

export default SmsCampaignPage;
