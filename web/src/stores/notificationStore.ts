// Notifications of the header's bell, with the sync of the maker's announcements.
import { create } from 'zustand';
import { hasNativeHost, invokeCommand } from '../shell/transport/commandClient';

export type NotificationItem = {
  id: number;
  level?: string | null;
  title: string;
  message?: string | null;
  is_read: boolean;
  created_at?: string | null;
};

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
let listSequence = 0;
let countSequence = 0;

export const useNotificationStore = create<NotificationState>()((set, get) => ({
  notifications: [],
  unreadCount: 0,
  loading: false,
  syncingAnnouncements: false,

  async fetchNotifications() {
    const sequence = ++listSequence;
    set({ loading: true });
    try {
      const list = await invokeCommand<NotificationItem[] | null>('get_notifications', { limit: 50 });
      if (sequence !== listSequence) return;
      set({ notifications: Array.isArray(list) ? list : [], loading: false });
      await get().refreshUnreadCount();
    } catch (error) {
      if (sequence === listSequence) set({ loading: false });
      console.error(error);
    }
  },

  async refreshUnreadCount() {
    const sequence = ++countSequence;
    try {
      const count = await invokeCommand<number | null>('get_unread_notification_count');
      if (sequence !== countSequence) return;
      set({ unreadCount: Number(count) || 0 });
    } catch (error) {
      console.error(error);
    }
  },

  async syncRemoteAnnouncements() {
    if (!hasNativeHost()) return 0;
    set({ syncingAnnouncements: true });
    try {
      const count = Number(await invokeCommand('sync_remote_announcements')) || 0;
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
      await invokeCommand('mark_notification_read', { id });
      set({ notifications: get().notifications.map((n) => (n.id === id ? { ...n, is_read: true } : n)) });
      await get().refreshUnreadCount();
    } catch (error) {
      console.error(error);
    }
  },

  async markAllAsRead() {
    try {
      await invokeCommand('mark_all_notifications_read');
      set({ notifications: get().notifications.map((n) => ({ ...n, is_read: true })), unreadCount: 0 });
    } catch (error) {
      console.error(error);
    }
  },

  async deleteNotification(id) {
    try {
      await invokeCommand('delete_notification', { id });
      set({ notifications: get().notifications.filter((n) => n.id !== id) });
      await get().refreshUnreadCount();
    } catch (error) {
      console.error(error);
    }
  },

  async clearAll() {
    try {
      await invokeCommand('clear_all_notifications');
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
