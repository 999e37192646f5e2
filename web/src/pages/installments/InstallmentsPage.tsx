// The overdue installments, with SMS reminders to the chosen customers.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Card from 'antd/es/card';
import Input from 'antd/es/input';
import Modal from 'antd/es/modal';
import Select from 'antd/es/select';
import Space from 'antd/es/space';
import Table from 'antd/es/table';
import Tag from 'antd/es/tag';
import Tooltip from 'antd/es/tooltip';
import Typography from 'antd/es/typography';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Link } from 'react-router';
import { toJalali } from '../../formatting/dates';
import { errorText } from '../../formatting/errorText';
import { installmentStatusColor, installmentStatusLabel } from '../../formatting/labels';
import { formatMoney } from '../../formatting/numberFormat';
import type { OverdueInstallment } from '../../transport/commands.gen';
import { useInstallmentStore } from '../../stores/installmentStore';
import { useMoneyOpts, type MoneyOpts } from '../../widgets/money/moneyOpts';
import { DEFAULT_REMINDER, fillReminderText, outcomeMessage, REMINDER_MAX, splitRecipients } from './reminderLogic';
import { useSmsStore } from '../../stores/smsStore';
import type { SmsTemplate } from '../../services/sms';
import { NoAccessState } from '../../components/NoAccessState';
import { useKitApp } from '../../components/kitApp';

const rowKey = (r: OverdueInstallment, i?: number) => String(r.installment?.id ?? i);

export function InstallmentsPage() {
  const denied = useInstallmentStore((s) => s.denied);
  const { message } = useKitApp();
  const moneyOpts = useMoneyOpts();
  const { overdue, loading } = useInstallmentStore();
  const [chosen, setChosen] = useState<string[]>([]);
  const [dialogRows, setDialogRows] = useState<OverdueInstallment[] | null>(null);
  const templates = useSmsStore((s) => s.templates);
  const load = useCallback(
    () =>
      useInstallmentStore
        .getState()
        .fetchOverdueInstallments()
        .catch((e) => message.error(errorText(e) || 'خطا در بارگذاری')),
    [message],
  );

  useEffect(() => {
    void load();
    useSmsStore
      .getState()
      .fetchTemplates()
      .catch(() => undefined);
  }, [load]);

  const chosenRows = overdue.filter((r, i) => chosen.includes(rowKey(r, i)));
  if (denied) return <NoAccessState />;
  return (
    <Card
      title="اقساط معوق"
      extra={
        <Space>
          <Button disabled={chosen.length === 0} onClick={() => setDialogRows(chosenRows)}>
            {chosen.length > 0 ? `پیامک یادآوری (${chosen.length})` : 'پیامک یادآوری'}
          </Button>
          <Button loading={loading} onClick={() => void load()}>
            بروزرسانی
          </Button>
        </Space>
      }
    >
      <Table<OverdueInstallment>
        rowKey={(r) => rowKey(r)}
        size="small"
        loading={loading}
        dataSource={overdue}
        pagination={{ pageSize: 20 }}
        scroll={{ x: 1100 }}
        locale={{ emptyText: 'قسط معوقی ثبت نشده است' }}
        rowSelection={{
          selectedRowKeys: chosen,
          onChange: (keys) => setChosen(keys.map(String)),
          getCheckboxProps: (r) => ({ disabled: !r.contact_phone }),
        }}
        columns={[
          { title: 'فاکتور', key: 'inv', render: (_, r) => r.invoice_number || r.document_id },
          {
            title: 'مشتری',
            key: 'contact',
            render: (_, r) =>
              !r.contact_name ? (
                '—'
              ) : r.contact_id ? (
                <Tooltip title="دریافت و پرداخت‌های مشتری">
                  <Link to={`/contacts/${r.contact_id}/ledger`}>{r.contact_name}</Link>
                </Tooltip>
              ) : (
                r.contact_name
              ),
          },
          { title: 'قسط', key: 'num', width: 64, render: (_, r) => r.installment.installment_number },
          { title: 'سررسید', key: 'due', render: (_, r) => toJalali(r.installment.due_date) },
          {
            title: 'مانده',
            key: 'rem',
            render: (_, r) => formatMoney(r.installment.remaining_amount, moneyOpts.currencyLabel, moneyOpts.precision),
          },
          {
            title: 'تأخیر (روز)',
            key: 'days',
            width: 88,
            render: (_, r) => (r.installment.overdue_days ? r.installment.overdue_days : '—'),
          },
          {
            title: 'وضعیت',
            key: 'status',
            render: (_, r) => (
              <Tag color={installmentStatusColor(r.installment.status, true)}>
                {installmentStatusLabel(r.installment.status, true)}
              </Tag>
            ),
          },
          {
            title: 'عملیات',
            key: 'actions',
            width: 190,
            render: (_, r) => (
              <Space>
                <Link to="/documents">فاکتورها</Link>
                <Tooltip title={r.contact_phone ? 'ارسال پیامک یادآوری' : 'شماره تماس مشتری ثبت نشده'}>
                  <Button type="link" size="small" disabled={!r.contact_phone} onClick={() => setDialogRows([r])}>
                    یادآوری
                  </Button>
                </Tooltip>
              </Space>
            ),
          },
        ]}
      />
      {dialogRows ? (
        <ReminderDialog
          rows={dialogRows}
          templates={templates}
          moneyOpts={moneyOpts}
          onClose={(done) => {
            setDialogRows(null);
            if (done) setChosen([]);
          }}
        />
      ) : null}
    </Card>
  );
}

function ReminderDialog({
  rows,
  templates,
  moneyOpts,
  onClose,
}: {
  rows: OverdueInstallment[];
  templates: SmsTemplate[];
  moneyOpts: MoneyOpts;
  onClose: (done: boolean) => void;
}) {
  const { message } = useKitApp();
  const [text, setText] = useState(DEFAULT_REMINDER);
  const [template, setTemplate] = useState<number | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const { reachable, skipped } = useMemo(() => splitRecipients(rows), [rows]);

  const send = async () => {
    if (!text.trim()) {
      message.warning('متن پیامک خالی است');
      return;
    }
    if (reachable.length === 0) {
      message.warning('گیرنده‌ای با شماره تماس معتبر وجود ندارد');
      return;
    }
    setBusy(true);
    let sent = 0;
    let failed = 0;
    let lastError: string | null = null;
    for (const r of reachable) {
      try {
        const reply = await useSmsStore.getState().sendSms({
          message: fillReminderText(text, r, moneyOpts),
          phones: [r.contact_phone!],
          contact_ids: r.contact_id ? [r.contact_id] : null,
        });
        if (reply?.success) sent += 1;
        else {
          failed += 1;
          lastError = reply?.message ?? lastError;
        }
      } catch (e) {
        failed += 1;
        lastError = errorText(e);
      }
    }
    setBusy(false);
    const outcome = outcomeMessage({ sent, failed, lastError });
    if (outcome.ok) message.success(outcome.text);
    else message.error(outcome.text);
    if (failed === 0) onClose(true);
  };

  return (
    <Modal
      open
      width={640}
      title="ارسال پیامک یادآوری قسط"
      onCancel={() => onClose(false)}
      footer={[
        <Button key="c" onClick={() => onClose(false)}>
          انصراف
        </Button>,
        <Button
          key="s"
          type="primary"
          loading={busy}
          disabled={reachable.length === 0}
          onClick={() => void send()}
        >{`ارسال به ${reachable.length} نفر`}</Button>,
      ]}
    >
      <Space direction="vertical" style={{ width: '100%' }}>
        {templates.length > 0 ? (
          <Select
            allowClear
            placeholder="انتخاب قالب پیامک (اختیاری)"
            value={template}
            options={templates.map((t) => ({ value: t.id, label: t.name }))}
            onChange={(id) => {
              setTemplate(id);
              setText(templates.find((t) => t.id === id)?.body ?? DEFAULT_REMINDER);
            }}
            style={{ width: '100%' }}
          />
        ) : null}
        <Input.TextArea
          rows={5}
          showCount
          maxLength={REMINDER_MAX}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <Alert
          type="info"
          message="متغیرهای قابل استفاده"
          description="{name} نام مشتری، {invoice} شماره فاکتور، {installment} شماره قسط، {amount} مانده قسط، {due} تاریخ سررسید، {days} روزهای تأخیر، {phone} شماره تماس"
        />
        {reachable.length > 0 ? (
          <div>
            <Typography.Text strong>{`پیش‌نمایش برای ${reachable[0].contact_name || 'اولین گیرنده'}:`}</Typography.Text>
            <Typography.Paragraph>{fillReminderText(text, reachable[0], moneyOpts)}</Typography.Paragraph>
          </div>
        ) : null}
        {skipped.length > 0 ? (
          <Alert
            type="warning"
            message={`${skipped.length} مورد بدون شماره تماس نادیده گرفته می‌شود`}
            description={skipped.map((r) => r.contact_name ?? '').join('، ')}
          />
        ) : null}
      </Space>
    </Modal>
  );
}

export default InstallmentsPage;
