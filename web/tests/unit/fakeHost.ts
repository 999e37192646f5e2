// A scripted desktop host for unit tests: it speaks the window-mode bridge protocol.
import { initHostBridge, resetHostBridgeForTests } from '../../src/transport/hostBridge';
import { useSessionStore } from '../../src/stores/sessionStore';

export type HostMessage = {
  id: number;
  op: string;
  cmd?: string;
  args?: Record<string, unknown>;
  [k: string]: unknown;
};
export type CommandHandler = (cmd: string, args: Record<string, unknown>) => unknown;

/** Installs a window-mode host whose commands are answered by `handler`; returns the messages posted. */
export function installFakeHost(handler: CommandHandler, ops: Record<string, (m: HostMessage) => unknown> = {}) {
  resetHostBridgeForTests();
  const messages: HostMessage[] = [];
  window.webkit = {
    messageHandlers: {
      orvandimax: {
        postMessage(text: string) {
          const message = JSON.parse(text) as HostMessage;
          messages.push(message);
          void (async () => {
            await Promise.resolve();
            try {
              const value =
                message.op === 'invoke'
                  ? await handler(message.cmd ?? '', message.args ?? {})
                  : await ops[message.op]?.(message);
              window.__orvandimaxHost!.resolve(message.id, true, value ?? null);
            } catch (error) {
              window.__orvandimaxHost!.resolve(
                message.id,
                false,
                error instanceof Error ? error.message : String(error),
              );
            }
          })();
        },
      },
    },
  };
  delete window.__orvandimaxHost;
  initHostBridge();
  return messages;
}

export function removeFakeHost() {
  delete window.webkit;
  delete window.__orvandimaxHost;
  resetHostBridgeForTests();
}

/** A settings table behind get_setting / set_setting. */
export function settingsTable(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const writes: [string, string][] = [];
  const handle = (cmd: string, args: Record<string, unknown>) => {
    if (cmd === 'get_setting') return values.get(String(args.key)) ?? null;
    if (cmd === 'set_setting') {
      values.set(String(args.key), String(args.value));
      writes.push([String(args.key), String(args.value)]);
      return null;
    }
    return undefined;
  };
  return { values, writes, handle };
}

export function jsonResponse(status: number, body: unknown): Response {
  return new Response(typeof body === 'string' ? body : JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

/** Signs a user into the page's session: the administrator, unless roles are given. */
export function signInForTests(permissions: string[] = [], roles: string[] = ['admin']) {
  const session = { id: 1, username: 'user', full_name: null, is_active: true, roles, role_ids: [] };
  useSessionStore.setState({ session, permissions });
}

export function signOutForTests() {
  useSessionStore.setState({ session: null, permissions: [] });
}
