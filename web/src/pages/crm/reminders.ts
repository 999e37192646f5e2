// The reminders shown on the cards are read again after any change to an
// interaction, and a dismissed one leaves the chosen contact's list too.
import type { MessageInstance } from 'antd/es/message/interface';
import { useCrmStore } from '../../stores/crmStore';

export const reloadReminders = () =>
  useCrmStore
    .getState()
    .fetchInteractionReminders()
    .catch(() => undefined);

export async function dismissReminder(id: number, selectedId: number | null, message: MessageInstance) {
  try {
    await useCrmStore.getState().dismissInteractionReminder(id);
    message.success('یادآوری غیرفعال شد');
    if (selectedId !== null)
      useCrmStore
        .getState()
        .fetchInteractions(selectedId)
        .catch(() => undefined);
  } catch {
    message.error('خطا');
  }
}
