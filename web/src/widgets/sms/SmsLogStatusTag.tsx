// The status of a text in the SMS log, wherever the log is shown: a log row is
// written once its send has an answer, so it reads as sent or as failed.
import Tag from 'antd/es/tag';

/** A log row's status as its tag shows it: the kit's colour and the word. */
export function smsLogStatus(status: string): { color: 'success' | 'error'; text: string } {
  return status === 'sent' ? { color: 'success', text: 'ارسال شده' } : { color: 'error', text: 'ناموفق' };
}

export function SmsLogStatusTag({ status }: { status: string }) {
  const { color, text } = smsLogStatus(status);
  return <Tag color={color}>{text}</Tag>;
}
