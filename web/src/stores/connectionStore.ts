// This installation's link to the shared database: where it is, and how many
// installations use it right now, kept up by a heartbeat under this one's id.
import { create } from 'zustand';
import * as connection from '../services/connection';
import { isBuilt } from '../transport/commandClient';

export const CLIENT_ID_KEY = 'orvandimax-client-id';
export const LEGACY_CLIENT_ID_KEY = 'orvandi-client-id';
export const HEARTBEAT_INTERVAL_MS = 5_000;

function randomChars(count: number): string {
  const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
  const bytes = new Uint8Array(count);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => alphabet[b % alphabet.length]).join('');
}

/** This installation's heartbeat id; an older stored copy is moved to the new key. */
export function resolveClientId(): string {
  try {
    const current = window.localStorage.getItem(CLIENT_ID_KEY);
    if (current) return current;
    const legacy = window.localStorage.getItem(LEGACY_CLIENT_ID_KEY);
    if (legacy) {
      window.localStorage.setItem(CLIENT_ID_KEY, legacy);
      return legacy;
    }
  } catch {
    // falls through to a fresh id
  }
  const fresh = `client-${Date.now()}-${randomChars(8)}`;
  try {
    window.localStorage.setItem(CLIENT_ID_KEY, fresh);
  } catch {
    // the id holds for this page load
  }
  return fresh;
}

export function deviceName(): string {
  try {
    const platform =
      (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData?.platform ||
      navigator.platform ||
      '';
    const language = navigator.language || '';
    return `${platform || 'Desktop'} - ${language || 'unknown'}`;
  } catch {
    return 'Desktop';
  }
}

/** Whether the table can say where the database is; until then the footer names no path. */
export const connectionStatusBuilt = () => isBuilt('get_connection_status');

type ConnectionState = {
  clientId: string;
  databasePath: string;
  databaseFileExists: boolean;
  activeUsers: number;
  connectionStatusLoading: boolean;
  refreshConnectionStatus: () => Promise<void>;
  sendConnectionHeartbeat: () => Promise<void>;
  clearConnectionSession: () => Promise<void>;
  startConnectionHeartbeat: () => void;
  stopConnectionHeartbeat: () => void;
};

let heartbeatTimer: ReturnType<typeof setInterval> | null = null;

export const useConnectionStore = create<ConnectionState>()((set, get) => ({
  clientId: resolveClientId(),
  databasePath: '',
  databaseFileExists: false,
  activeUsers: 1,
  connectionStatusLoading: false,

  async refreshConnectionStatus() {
    if (!connectionStatusBuilt()) return;
    set({ connectionStatusLoading: true });
    try {
      const status = await connection.getConnectionStatus();
      set({
        databasePath: status.databasePath,
        databaseFileExists: status.fileExists,
        activeUsers: status.activeUsers,
        connectionStatusLoading: false,
      });
    } catch (error) {
      set({ connectionStatusLoading: false });
      console.error(error);
    }
  },
  async sendConnectionHeartbeat() {
    if (!isBuilt('update_connection_heartbeat')) return;
    try {
      set({ activeUsers: await connection.updateConnectionHeartbeat(get().clientId, deviceName()) });
    } catch (error) {
      console.error(error);
    }
  },
  async clearConnectionSession() {
    if (!isBuilt('remove_connection_session')) return;
    try {
      await connection.removeConnectionSession(get().clientId);
    } catch (error) {
      console.error(error);
    }
  },
  startConnectionHeartbeat() {
    // No heartbeat command yet: no timer that would fail every few seconds.
    if (heartbeatTimer || !isBuilt('update_connection_heartbeat')) return;
    heartbeatTimer = setInterval(() => void get().sendConnectionHeartbeat(), HEARTBEAT_INTERVAL_MS);
    void get().sendConnectionHeartbeat();
  },
  stopConnectionHeartbeat() {
    if (heartbeatTimer) {
      clearInterval(heartbeatTimer);
      heartbeatTimer = null;
    }
    void get().clearConnectionSession();
  },
}));

/** Stops the heartbeat without telling the server; for tests. */
export function stopHeartbeatTimer() {
  if (heartbeatTimer) clearInterval(heartbeatTimer);
  heartbeatTimer = null;
}
