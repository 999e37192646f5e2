// Notifications of the header's bell, with the sync of the maker's announcements.
import { create } from 'zustand';
import * as notifications from '../services/notifications';
import type { NotificationItem } from '../services/notifications';
import { hasNativeHost, isBuilt } from '../transport/commandClient';
import { latestOnly, STALE } from '../transport/latestOnly';

export type { NotificationItem };

/** The bell is shown once the table keeps notifications; the sync button once it fetches announcements. */
export const notificationsBuilt = () => isBuilt('get_notifications');
export const announcementsBuilt = () => isBuilt('sync_remote_announcements');

type NotificationState = {
  notifications: NotificationItem[];
  unreadCount: number;
  loading: boolean;
  syncingAnnouncements: boolean;
  fetchNotifications: () => Promise<void>;
  refreshUnreadCount: () => Promise<void>;
  syncRemoteAnnouncements: () => Promise<number | undefined>;
  markAsRead: (id: number) => Promise<void>;
  markAllAsRead: () => Promise<void>;
  deleteNotification: (id: number) => Promise<void>;
  clearAll: () => Promise<void>;
};

// Replies that arrive after a newer request of the same kind are dropped.
const latestList = latestOnly(notifications.getNotifications);
const latestCount = latestOnly(notifications.getUnreadNotificationCount);

export const useNotificationStore = create<NotificationState>()((set, get) => ({
  notifications: [],
  unreadCount: 0,
  loading: false,
  syncingAnnouncements: false,

  async fetchNotifications() {
    if (!notificationsBuilt()) return;
    set({ loading: true });
    try {
      const list = await latestList(50);
      if (list === STALE) return;
      set({ notifications: list, loading: false });
      await get().refreshUnreadCount();
    } catch (error) {
      set({ loading: false });
      console.error(error);
    }
  },

  async refreshUnreadCount() {
    if (!isBuilt('get_unread_notification_count')) return;
    try {
      const count = await latestCount();
      if (count === STALE) return;
      set({ unreadCount: count });
    } catch (error) {
      console.error(error);
    }
  },

  async syncRemoteAnnouncements() {
    if (!hasNativeHost() || !announcementsBuilt()) return 0;
    set({ syncingAnnouncements: true });
    try {
      const count = await notifications.syncRemoteAnnouncements();
      if (count > 0) await get().fetchNotifications();
      set({ syncingAnnouncements: false });
      return count;
    } catch (error) {
      set({ syncingAnnouncements: false });
      console.error(error);
      return undefined;
    }
  },

  async markAsRead(id) {
    try {
      await notifications.markNotificationRead(id);
      set({ notifications: get().notifications.map((n) => (n.id === id ? { ...n, is_read: true } : n)) });
      await get().refreshUnreadCount();
    } catch (error) {
      console.error(error);
    }
  },

  async markAllAsRead() {
    try {
      await notifications.markAllNotificationsRead();
      set({ notifications: get().notifications.map((n) => ({ ...n, is_read: true })), unreadCount: 0 });
    } catch (error) {
      console.error(error);
    }
  },

  async deleteNotification(id) {
    try {
      await notifications.deleteNotification(id);
      set({ notifications: get().notifications.filter((n) => n.id !== id) });
      await get().refreshUnreadCount();
    } catch (error) {
      console.error(error);
    }
  },

  async clearAll() {
    try {
      await notifications.clearAllNotifications();
      set({ notifications: [], unreadCount: 0 });
    } catch (error) {
      console.error(error);
    }
  },
}));

/** Splits a message into plain runs and web addresses (http or https up to the next white space). */
export function linkifyRuns(message: string): { text: string; url?: string }[] {
  const runs: { text: string; url?: string }[] = [];
  const re = /https?:\/\/\S+/g;
  let last = 0;
  for (const match of message.matchAll(re)) {
    const start = match.index ?? 0;
    if (start > last) runs.push({ text: message.slice(last, start) });
    runs.push({ text: match[0], url: match[0] });
    last = start + match[0].length;
  }
  if (last < message.length) runs.push({ text: message.slice(last) });
  return runs;
}
