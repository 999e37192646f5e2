// Sending SMS comes with the SMS screens; until then each send is refused with
// this text, which the reminder dialog reports as a failed send.
export const SMS_NOT_YET_TEXT = 'ارسال پیامک در این نسخه هنوز فراهم نیست';

export type SmsReply = { success: boolean; message?: string | null };
export type SmsTemplate = { id: number; name: string; body: string };

export async function sendSms(_message: string, _phones: string[], _contactIds: number[] | null): Promise<SmsReply> {
  throw new Error(SMS_NOT_YET_TEXT);
}

export async function fetchSmsTemplates(): Promise<SmsTemplate[]> {
  return [];
}
