// Which installations use the shared database right now: each one beats a
// heartbeat under its own id and the server counts the live ones.
import { invokeOutsideContract } from '../shell/transport/commandClient';

export type ConnectionStatus = { databasePath: string; fileExists: boolean; activeUsers: number };

export async function getConnectionStatus(): Promise<ConnectionStatus> {
  const reply = ((await invokeOutsideContract('get_connection_status')) ?? {}) as Record<string, unknown>;
  return {
    databasePath: typeof reply.database_path === 'string' ? reply.database_path : '',
    fileExists: !!reply.file_exists,
    activeUsers: Number(reply.active_users) || 0,
  };
}

/** Beats once; answers the number of live installations. */
export async function updateConnectionHeartbeat(clientId: string, deviceName: string): Promise<number> {
  return Number(await invokeOutsideContract('update_connection_heartbeat', { clientId, deviceName })) || 0;
}

export async function removeConnectionSession(clientId: string): Promise<void> {
  await invokeOutsideContract('remove_connection_session', { clientId });
}
