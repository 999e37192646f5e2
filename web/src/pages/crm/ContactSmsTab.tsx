// A text to the chosen contact and the messages it was sent. A text that did
// not go out stays in the box, to be sent again.
import Button from 'antd/es/button';
import Empty from 'antd/es/empty';
import Input from 'antd/es/input';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useState } from 'react';
import { useKitApp } from '../../components/kitApp';
import { toJalaliFromUtc } from '../../formatting/dates';
import { normalizePhone } from '../../formatting/digits';
import { errorText } from '../../formatting/errorText';
import { formatNumber } from '../../formatting/numberFormat';
import { useSmsStore } from '../../stores/smsStore';
import { SmsLogStatusTag } from '../../widgets/sms/SmsLogStatusTag';
import type { Contact } from '../../transport/commands.gen';
import { phoneOf } from './crmLogic';

export function ContactSmsTab({ selected }: { selected: Contact | null }) {
  const { message } = useKitApp();
  const smsLog = useSmsStore((s) => s.contactSmsLog);
  const sending = useSmsStore((s) => s.sending);
  const [smsText, setSmsText] = useState('');
  const [smsError, setSmsError] = useState<string | null>(null);

  /** Sends the box's text to the chosen contact; true only when the gateway took it. */
  const sendSms = async (text: string): Promise<boolean> => {
    if (!selected) {
      message.warning('لطفاً ابتدا یک مخاطب انتخاب کنید');
      return false;
    }
    const phone = phoneOf(selected).trim();
    if (!phone) {
      message.error('این مخاطب شماره موبایل ندارد');
      return false;
    }
    try {
      const reply = await useSmsStore
        .getState()
        .sendSms({ phones: [phone], message: text, contact_ids: [selected.id] });
      useSmsStore.getState().clearSendResult();
      const sent = reply?.success === true;
      if (sent) message.success(reply.message);
      else message.error(reply?.message || 'خطا در ارسال');
      // The history holds a failed send too.
      useSmsStore
        .getState()
        .fetchContactSmsLog(selected.id, 50)
        .catch(() => undefined);
      // A text that did not go out stays in the box, to be sent again.
      return sent;
    } catch (e) {
      message.error(errorText(e) || 'خطا در ارسال');
      return false;
    }
  };

  const phone = selected ? phoneOf(selected).trim() : '';
  const send = async () => {
    if (!smsText.trim()) {
      setSmsError('متن پیامک الزامی است');
      return;
    }
    setSmsError(null);
    if (await sendSms(smsText)) setSmsText('');
  };
  if (!selected) return <Empty description="لطفاً ابتدا یک مخاطب انتخاب کنید" />;
  return (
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
              render: (_, r) => <SmsLogStatusTag status={r.status} />,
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
  );
}
