// Signing in and out, the session, and the administrator's first start and
// recovery. On a client installation signing in goes to the server's own
// routes, which answer in the same envelope as its command route.
import type { LoginInput, ResetAdminWithRecoveryCodeInput, SessionInfo } from '../transport/commands.gen';
import { invokeCommand, postServerRoute } from '../transport/commandClient';

export type { LoginInput, ResetAdminWithRecoveryCodeInput, SessionInfo };

export const getSessionInfo = () => invokeCommand('get_session_info');
export const login = (payload: LoginInput) => invokeCommand('login', { payload });
export const logout = () => invokeCommand('logout');
export const bootstrapAdmin = (password: string) => invokeCommand('bootstrap_admin', { password });
export const isAdminPasswordDefault = () => invokeCommand('is_admin_password_default');
export const resetAdminPasswordWithRecoveryCode = (payload: ResetAdminWithRecoveryCodeInput) =>
  invokeCommand('reset_admin_password_with_recovery_code', { payload });

export type ServerLogin = { token?: string; session?: SessionInfo };

/** Signs in on the server installation; fails with the server's refusal text. */
export async function loginOnServer(input: LoginInput): Promise<ServerLogin> {
  const reply = await postServerRoute('/api/auth/login', { ...input });
  if (reply?.success !== true) throw new Error(typeof reply?.error === 'string' ? reply.error : '');
  return (reply.data ?? {}) as ServerLogin;
}

export async function logoutOnServer(): Promise<void> {
  await postServerRoute('/api/auth/logout', {}, { withToken: true });
}

/** The server's recovery route; `fallback` is the text of a refusal that names none. */
export async function resetOnServer(input: ResetAdminWithRecoveryCodeInput, fallback: string): Promise<void> {
  const reply = await postServerRoute(
    '/api/auth/reset-with-recovery-code',
    { ...input },
    { mapConnectionErrors: false },
  );
  if (reply?.success !== true) throw new Error((typeof reply?.error === 'string' && reply.error) || fallback);
}
