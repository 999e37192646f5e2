// Every native call of the page goes through invokeCommand, typed by the
// command contract generated from the native table (commands.gen.ts). In local and server mode, and always for the commands of
// this machine, the call goes to the host; in client mode every other command
// is posted to the server installation.
import { COMMAND_NAMES, LOCAL_ONLY_COMMANDS, type CommandName, type Commands } from './commands.gen';
import { errorText } from '../formatting/errorText';
import { hasNativeHost as bridgePresent, hostInvoke, hostOpen, hostZoom } from './hostBridge';

export type NetworkMode = 'local' | 'server' | 'client';

export const NETWORK_MODE_KEY = 'network_mode';
export const SERVER_URL_KEY = 'server_url';
export const SESSION_TOKEN_KEY = 'session_token';

export type { CommandName };
export type ArgsOf<K extends CommandName> = Commands[K]['args'];
export type ReplyOf<K extends CommandName> = Commands[K]['reply'];
// A command whose arguments are all optional may be called without them.
// `{} extends T` is how a type asks whether every key of T is optional.
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
type ArgsParam<K extends CommandName> = {} extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];

const LOCAL_ONLY: ReadonlySet<string> = new Set(LOCAL_ONLY_COMMANDS);
let built: ReadonlySet<string> = new Set(COMMAND_NAMES);

/**
 * Commands the page already calls that the native table does not have yet,
 * and whether each stays on this machine in client mode. They go through
 * invokeOutsideContract only; each moves to the contract when its row lands
 * (a check in the contract module fails while a name is in both).
 */
export const OUTSIDE_CONTRACT = {} as const satisfies Record<string, { local: boolean }>;
export type OutsideContractCommand = keyof typeof OUTSIDE_CONTRACT;

/**
 * Whether the native table has the command. A control or a background task
 * that needs a command the table lacks is left out rather than failing with
 * "Command X not found"; it comes back by itself when the command's row lands
 * (the name then moves from OUTSIDE_CONTRACT into the contract).
 */
export function isBuilt(name: CommandName | OutsideContractCommand): boolean {
  return built.has(name);
}

/** Counts the named commands as built too, as if their rows had landed (null: the table alone); for tests. */
export function assumeBuiltForTests(names: readonly OutsideContractCommand[] | null) {
  built = new Set<string>([...COMMAND_NAMES, ...(names ?? [])]);
}
// A name the contract has must leave OUTSIDE_CONTRACT: this fails to compile while one is in both.
const outsideIsOutside: [Extract<OutsideContractCommand, CommandName>] extends [never] ? true : never = true;
void outsideIsOutside;

export const NO_HOST_TEXT =
  'اتصال به هسته برنامه برقرار نیست. این صفحه باید درون برنامه دسکتاپ اجرا شود، نه در یک سرور توسعه جداگانه.';
// The program's browser mode serves the page on 127.0.0.1 and prints the
// address with its token; the same address opened without the token reaches
// the program but may not speak to it.
export const NO_TOKEN_TEXT =
  'این نشانی بدون کلید دسترسی برنامه باز نمی‌شود. نشانی کاملی را که برنامه هنگام اجرا چاپ کرد (همراه با بخش token) در مرورگر باز کنید.';

function noHostText(): string {
  return typeof window !== 'undefined' && window.location.hostname === '127.0.0.1' ? NO_TOKEN_TEXT : NO_HOST_TEXT;
}
export const SERVER_URL_MISSING_TEXT = 'Server URL not configured';
export const UNKNOWN_SERVER_ERROR_TEXT = 'Unknown server error';
export const TIMEOUT_TEXT = 'زمان اتصال به سرور تمام شد. روشن بودن سرور، آدرس و پورت را بررسی کنید.';
const NETWORK_FAILURE_HEAD = 'اتصال به سرور برقرار نشد';
const NETWORK_FAILURE_TAIL =
  '. مطمئن شوید برنامه روی سیستم سرور باز است و فایروال آن سیستم پورت سرور را مسدود نکرده است.';

function readLocal(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeLocal(key: string, value: string | null) {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // storage refused: the value holds for this page load only
  }
}

function parseMode(value: unknown): NetworkMode | null {
  return value === 'local' || value === 'server' || value === 'client' ? value : null;
}

let networkMode: NetworkMode = 'local';
let onUnauthorized: (() => void) | null = null;

/** Reads the stored mode; done once when the page loads. */
export function loadNetworkMode() {
  networkMode = parseMode(readLocal(NETWORK_MODE_KEY)) ?? 'local';
}

export function currentNetworkMode(): NetworkMode {
  return networkMode;
}

export function rememberNetworkMode(mode: NetworkMode) {
  networkMode = mode;
  writeLocal(NETWORK_MODE_KEY, mode);
}

export async function refreshNetworkMode(): Promise<void> {
  try {
    const mode = parseMode(await hostInvoke('get_network_mode' satisfies CommandName, {}));
    if (mode) rememberNetworkMode(mode);
  } catch {
    // the mode stays as it is
  }
}

export function normalizeServerUrl(text: string | null | undefined): string {
  const trimmed = (text ?? '').trim().replace(/\/+$/, '');
  if (!trimmed) return '';
  if (/^https?:\/\//i.test(trimmed)) return trimmed;
  return `http://${trimmed}`;
}

export function getServerUrl(): string {
  return normalizeServerUrl(readLocal(SERVER_URL_KEY));
}

export function setServerUrl(text: string) {
  writeLocal(SERVER_URL_KEY, normalizeServerUrl(text));
}

export function getSessionToken(): string | null {
  try {
    return window.sessionStorage.getItem(SESSION_TOKEN_KEY);
  } catch {
    return null;
  }
}

export function setSessionToken(token: string | null) {
  writeLocal(SESSION_TOKEN_KEY, null);
  try {
    if (token) window.sessionStorage.setItem(SESSION_TOKEN_KEY, token);
    else window.sessionStorage.removeItem(SESSION_TOKEN_KEY);
  } catch {
    // nothing more can be done without storage
  }
}

export function setUnauthorizedHandler(handler: (() => void) | null) {
  onUnauthorized = handler;
}

export function hasNativeHost(): boolean {
  return bridgePresent();
}

/** "roleId" → "role_id": the server reads its parameters under snake_case names. */
export function toSnakeKey(key: string): string {
  let out = '';
  for (let i = 0; i < key.length; i += 1) {
    const c = key[i];
    if (c >= 'A' && c <= 'Z') out += i === 0 ? c.toLowerCase() : `_${c.toLowerCase()}`;
    else out += c;
  }
  return out;
}

export function toRemotePayload(args: Record<string, unknown>): Record<string, unknown> {
  const payload: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args ?? {})) payload[toSnakeKey(key)] = value;
  return payload;
}

/** The text of a request to the server that could not be made at all. */
export function connectionFailureText(error: unknown, serverUrl = getServerUrl()): string {
  const name = (error as { name?: string } | null)?.name;
  if (name === 'AbortError' || name === 'TimeoutError') return TIMEOUT_TEXT;
  if (error instanceof TypeError) {
    return `${NETWORK_FAILURE_HEAD}${serverUrl ? ` (${serverUrl})` : ''}${NETWORK_FAILURE_TAIL}`;
  }
  return errorText(error);
}

type Envelope = { success?: boolean; data?: unknown; error?: unknown };

async function remoteInvoke(name: string, args: Record<string, unknown>): Promise<unknown> {
  const serverUrl = getServerUrl();
  if (!serverUrl) throw new Error(SERVER_URL_MISSING_TEXT);
  const token = getSessionToken();
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (token) headers['X-Session-Token'] = token;
  let response: Response;
  try {
    response = await fetch(`${serverUrl}/api/invoke`, {
      method: 'POST',
      headers,
      body: JSON.stringify({ command: name, payload: toRemotePayload(args) }),
    });
  } catch (error) {
    throw new Error(connectionFailureText(error, serverUrl));
  }
  if (!response.ok && response.status >= 500) throw new Error(`Server error (${response.status})`);
  if (response.status === 401 && token) {
    setSessionToken(null);
    onUnauthorized?.();
  }
  let envelope: Envelope;
  try {
    envelope = JSON.parse(await response.text());
  } catch (error) {
    throw new Error(errorText(error));
  }
  if (envelope?.success !== true) {
    const text = typeof envelope?.error === 'string' ? envelope.error : '';
    throw new Error(text || UNKNOWN_SERVER_ERROR_TEXT);
  }
  return envelope.data ?? null;
}

async function sendNow(name: string, args: Record<string, unknown>, local: boolean): Promise<unknown> {
  if (networkMode === 'client' && !local) return remoteInvoke(name, args);
  if (!hasNativeHost()) throw new Error(noHostText());
  return hostInvoke(name, args);
}

// The commands asked for and not answered yet, so that work of lower rank can
// wait behind those asked before it (see callsInFlight).
const inFlight = new Set<Promise<unknown>>();

function send(name: string, args: Record<string, unknown>, local: boolean): Promise<unknown> {
  const reply = sendNow(name, args, local);
  inFlight.add(reply);
  const done = () => inFlight.delete(reply);
  reply.then(done, done);
  return reply;
}

/** The replies of every command asked for so far and not answered yet. */
export function callsInFlight(): Promise<unknown>[] {
  return [...inFlight];
}

/** Runs a native command of the contract; fails with one text. */
export async function invokeCommand<K extends CommandName>(name: K, ...[args]: ArgsParam<K>): Promise<ReplyOf<K>> {
  const given = (args ?? {}) as Record<string, unknown>;
  return (await send(name, given, LOCAL_ONLY.has(name))) as ReplyOf<K>;
}

/**
 * The one untyped way to a command the native table does not have yet (see
 * OUTSIDE_CONTRACT): the reply is unknown and must be read with care.
 */
export async function invokeOutsideContract(
  name: OutsideContractCommand,
  args: Record<string, unknown> = {},
): Promise<unknown> {
  const row: { local: boolean } = (OUTSIDE_CONTRACT as Record<string, { local: boolean }>)[name];
  return send(name, args, row.local);
}

/** Whether the server answers its health route within 5 seconds. */
export async function probeServer(address: string): Promise<boolean> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), 5_000);
  try {
    const response = await fetch(`${normalizeServerUrl(address)}/api/health`, {
      method: 'GET',
      signal: controller.signal,
    });
    return response.ok;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

/** Opens a web address with the system (limited by the host to http, https, mailto and tel). */
export async function openExternal(url: string): Promise<void> {
  if (!hasNativeHost()) throw new Error(noHostText());
  await hostOpen(url);
}

/** Applies a zoom factor to the whole view; a failure changes nothing. */
export function applyViewZoom(factor: number) {
  if (!hasNativeHost()) return;
  hostZoom(factor).catch(() => undefined);
}

/** Posts to one of the server's own sign-in routes and reads its JSON envelope. */
export async function postServerRoute(
  route: string,
  body: Record<string, unknown>,
  options: { withToken?: boolean; mapConnectionErrors?: boolean } = {},
): Promise<Envelope> {
  const serverUrl = getServerUrl();
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  const token = getSessionToken();
  if (options.withToken && token) headers['X-Session-Token'] = token;
  let response: Response;
  try {
    response = await fetch(`${serverUrl}${route}`, { method: 'POST', headers, body: JSON.stringify(body) });
  } catch (error) {
    throw new Error(options.mapConnectionErrors === false ? errorText(error) : connectionFailureText(error, serverUrl));
  }
  try {
    return JSON.parse(await response.text()) as Envelope;
  } catch (error) {
    throw new Error(errorText(error));
  }
}
