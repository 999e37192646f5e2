// The status of a text in the SMS log, wherever the log is shown: a log row is
// written once its send has an answer, so it reads as sent or as failed.
import Tag from 'antd/es/tag';

export function SmsLogStatusTag({ status }: { status: string }) {
  return status === 'sent' ? <Tag color="success">ارسال شده</Tag> : <Tag color="error">ناموفق</Tag>;
}
