// The notifications of the header's bell and the maker's announcements.
import { invokeCommand } from '../transport/commandClient';

export type NotificationItem = {
  id: number;
  level?: string | null;
  title: string;
  message?: string | null;
  is_read: boolean;
  created_at?: string | null;
};

export async function getNotifications(limit: number): Promise<NotificationItem[]> {
  const list = await invokeCommand('get_notifications', { limit });
  return Array.isArray(list) ? (list as NotificationItem[]) : [];
}

export async function getUnreadNotificationCount(): Promise<number> {
  return Number(await invokeCommand('get_unread_notification_count')) || 0;
}

/** Fetches the maker's announcements; answers how many were new. */
export async function syncRemoteAnnouncements(): Promise<number> {
  return Number(await invokeCommand('sync_remote_announcements')) || 0;
}

export async function markNotificationRead(id: number): Promise<void> {
  await invokeCommand('mark_notification_read', { id });
}

export async function markAllNotificationsRead(): Promise<void> {
  await invokeCommand('mark_all_notifications_read');
}

export async function deleteNotification(id: number): Promise<void> {
  await invokeCommand('delete_notification', { id });
}

export async function clearAllNotifications(): Promise<void> {
  await invokeCommand('clear_all_notifications');
}
