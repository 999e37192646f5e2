// The native key/value settings, this machine's network settings and the
// currency conversion of stored amounts.
import { invokeCommand } from '../transport/commandClient';

/** A stored setting's text, or null when it was never stored. */
export async function getSetting(key: string): Promise<string | null> {
  const value: unknown = await invokeCommand('get_setting', { key });
  if (value === null || value === undefined) return null;
  return typeof value === 'string' ? value : String(value);
}

export const setSetting = (key: string, value: string) => invokeCommand('set_setting', { key, value });

export const getNetworkMode = () => invokeCommand('get_network_mode');
export const setNetworkMode = (mode: string) => invokeCommand('set_network_mode', { mode });
export const getServerPort = () => invokeCommand('get_server_port');
export const setServerPort = (port: number) => invokeCommand('set_server_port', { port });
export const getServerLanUrls = () => invokeCommand('get_server_lan_urls');

export const previewCurrencyConversion = (direction: string) =>
  invokeCommand('preview_currency_conversion', { direction });

export const applyCurrencyConversion = (direction: string, force: boolean) =>
  invokeCommand('apply_currency_conversion', { direction, force });
