// The rules of the network section: the installation's mode, the server's
// port and addresses, and the client's test of its server address. The mode
// and the port are this machine's own settings; they take effect when the
// program starts again.
import { create } from 'zustand';
import * as settings from '../../services/settings';
import {
  currentNetworkMode,
  getServerUrl,
  normalizeServerUrl,
  refreshNetworkMode,
  rememberNetworkMode,
  setServerUrl,
  type NetworkMode,
} from '../../transport/commandClient';
import { errorText } from '../../formatting/errorText';
import type { Notify } from './settingsLogic';

export const MIN_SERVER_PORT = 1024;
export const MAX_SERVER_PORT = 65535;
export const DEFAULT_SERVER_PORT = 8080;
export const HEALTH_TIMEOUT_MS = 5_000;

export const NETWORK_TEXTS = {
  intro: 'برای استفاده چند کاربره، یک سیستم باید «سرور» و سایر سیستم‌ها «کلاینت» باشند.',
  modeLabel: 'حالت شبکه:',
  modeSaved: 'حالت شبکه بروزرسانی شد. برای اعمال کامل، برنامه را مجدداً اجرا کنید.',
  modeFailed: 'تغییر حالت شبکه انجام نشد',
  portLabel: 'پورت سرور:',
  portSaved: 'پورت سرور ذخیره شد',
  portFailed: 'ذخیره پورت سرور انجام نشد',
  portRange: 'پورت باید عددی صحیح بین ۱۰۲۴ تا ۶۵۵۳۵ باشد',
  lanTitle: 'آدرس اتصال کلاینت‌ها',
  lanHint: 'این آدرس را در تنظیمات سیستم‌های کلاینت وارد کنید:',
  lanRestart: 'پس از تغییر پورت، برنامه سرور را مجدداً اجرا کنید.',
  lanMissing: 'آدرس شبکه پیدا نشد',
  lanMissingHint: 'اتصال شبکه را بررسی کنید و دوباره وارد این صفحه شوید.',
  copy: 'کپی',
  copied: 'آدرس سرور کپی شد',
  copyFailed: 'کپی آدرس انجام نشد',
  serverPlaceholder: 'http://192.168.1.10:8080',
  test: 'تست اتصال',
  emptyAddress: 'ابتدا آدرس سرور را وارد کنید',
  connected: 'متصل',
  disconnected: 'عدم اتصال',
  connectedToast: 'اتصال به سرور برقرار است',
  badAnswer: 'سرور پاسخ معتبر نداد',
  noAnswer: 'اتصال به سرور برقرار نشد',
  clientHint: 'آدرس IP و پورت سیستم سرور را وارد کنید، سپس با دکمه «تست اتصال» بررسی کنید.',
  guideTitle: 'راهنمای راهاندازی شبکه',
  guide:
    'روی یک سیستم (که همیشه روشن است) حالت «سرور» را انتخاب کنید. آدرس IP همان سیستم در شبکه محلی (LAN) را یادداشت کنید و مطمئن شوید فایروال آن سیستم پورت سرور را مسدود نمی‌کند. روی سایر سیستم‌ها حالت «کلاینت» را انتخاب و آدرس سرور را به‌صورت http://آدرس-IP:پورت وارد کنید. همه سیستم‌ها باید در یک شبکه (Wi-Fi یا کابلی) مشترک باشند.',
  firewall:
    'اگر پس از تست اتصال پیام «عدم اتصال» دیدید، احتمالاً فایروال سیستم سرور پورت را مسدود کرده است. اگر روی سیستم سرور فایروال ufw روشن است، دستور زیر را در ترمینال همان سیستم اجرا کنید (رمز کاربر مدیر سیستم پرسیده می‌شود) تا پورت باز شود؛ با firewalld همین کار را sudo firewall-cmd --permanent --add-port=پورت/tcp و سپس sudo firewall-cmd --reload انجام می‌دهد. اگر فایروالی روشن نیست، کاری لازم نیست.',
  commandCopied: 'دستور کپی شد',
  commandCopyFailed: 'کپی دستور انجام نشد',
} as const;

export const NETWORK_MODES: { value: NetworkMode; label: string }[] = [
  { value: 'local', label: 'محلی' },
  { value: 'server', label: 'سرور' },
  { value: 'client', label: 'کلاینت' },
];

/** A port the server may listen on: a whole number from 1024 to 65535. */
export function validPort(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= MIN_SERVER_PORT && value <= MAX_SERVER_PORT;
}

/**
 * The one-line command that opens the server's port in ufw, the usual
 * firewall front end on a Linux desktop.
 */
export function firewallCommand(port: number): string {
  return `sudo ufw allow ${port}/tcp`;
}

export type HealthOutcome = 'connected' | 'bad-answer' | 'no-answer';

/** Asks the server's health route; tells a server that answered badly from one that did not answer. */
export async function checkServerHealth(address: string, timeoutMs = HEALTH_TIMEOUT_MS): Promise<HealthOutcome> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(`${normalizeServerUrl(address)}/api/health`, {
      method: 'GET',
      signal: controller.signal,
    });
    return response.ok ? 'connected' : 'bad-answer';
  } catch {
    return 'no-answer';
  } finally {
    clearTimeout(timer);
  }
}

export type TestResult = 'connected' | 'failed' | null;

type NetworkState = {
  mode: NetworkMode;
  serverAddress: string;
  port: number;
  lanUrls: string[];
  result: TestResult;
  testing: boolean;
  load: () => Promise<void>;
  chooseMode: (mode: NetworkMode, notify: Notify) => Promise<boolean>;
  changePort: (port: number | null, notify: Notify) => Promise<boolean>;
  typeAddress: (text: string) => void;
  storeAddress: () => void;
  testConnection: (notify: Notify) => Promise<void>;
};

async function lanUrls(): Promise<string[] | null> {
  try {
    const urls = await settings.getServerLanUrls();
    return Array.isArray(urls) ? urls.filter((u) => typeof u === 'string' && u !== '') : [];
  } catch {
    return null;
  }
}

export const useNetworkSection = create<NetworkState>()((set, get) => ({
  mode: currentNetworkMode(),
  serverAddress: getServerUrl(),
  port: DEFAULT_SERVER_PORT,
  lanUrls: [],
  result: null,
  testing: false,

  // The port and the addresses are extras: when they cannot be read the section shows what it has.
  async load() {
    await refreshNetworkMode();
    set({ mode: currentNetworkMode(), serverAddress: getServerUrl() });
    try {
      const port = await settings.getServerPort();
      if (validPort(port)) set({ port });
    } catch {
      // the port stays as shown
    }
    const urls = await lanUrls();
    if (urls) set({ lanUrls: urls });
  },

  async chooseMode(mode, notify) {
    try {
      await settings.setNetworkMode(mode);
    } catch (error) {
      notify.error(errorText(error) || NETWORK_TEXTS.modeFailed);
      return false;
    }
    rememberNetworkMode(mode);
    set({ mode, result: null });
    notify.success(NETWORK_TEXTS.modeSaved);
    return true;
  },

  async changePort(port, notify) {
    if (!validPort(port)) return false;
    try {
      await settings.setServerPort(port);
    } catch (error) {
      notify.error(errorText(error) || NETWORK_TEXTS.portFailed);
      return false;
    }
    set({ port });
    const urls = await lanUrls();
    if (urls) set({ lanUrls: urls });
    notify.success(NETWORK_TEXTS.portSaved);
    return true;
  },

  typeAddress(text) {
    set({ serverAddress: text, result: null });
  },

  storeAddress() {
    setServerUrl(get().serverAddress);
    set({ serverAddress: getServerUrl(), result: null });
  },

  async testConnection(notify) {
    const address = normalizeServerUrl(get().serverAddress);
    if (!address) {
      notify.error(NETWORK_TEXTS.emptyAddress);
      return;
    }
    set({ testing: true });
    try {
      const outcome = await checkServerHealth(address);
      set({ result: outcome === 'connected' ? 'connected' : 'failed' });
      if (outcome === 'connected') notify.success(NETWORK_TEXTS.connectedToast);
      else notify.error(outcome === 'bad-answer' ? NETWORK_TEXTS.badAnswer : NETWORK_TEXTS.noAnswer);
    } finally {
      set({ testing: false });
    }
  },
}));

/** Copies a text to the clipboard; answers whether it was copied. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
