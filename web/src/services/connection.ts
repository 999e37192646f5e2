// Which installations use the shared database right now: each one beats a
// heartbeat under its own id and the server counts the live ones.
import { invokeCommand } from '../transport/commandClient';

export type ConnectionStatus = { databasePath: string; fileExists: boolean; activeUsers: number };

export async function getConnectionStatus(): Promise<ConnectionStatus> {
  const reply = await invokeCommand('get_connection_status');
  return { databasePath: reply.database_path, fileExists: reply.file_exists, activeUsers: reply.active_users };
}

/** Beats once; answers the number of live installations. */
export async function updateConnectionHeartbeat(clientId: string, deviceName: string): Promise<number> {
  return invokeCommand('update_connection_heartbeat', { clientId, deviceName });
}

export async function removeConnectionSession(clientId: string): Promise<void> {
  await invokeCommand('remove_connection_session', { clientId });
}
