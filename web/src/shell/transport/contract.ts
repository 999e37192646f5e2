// The page's side of the command contract: every command the native table
// has, its argument keys and types and its reply type.
//
// Stand-in until the contract generated from the native command table lands:
// the records and commands the page calls today, written as the generator
// writes them (`key?:` for a field that may be left out, `T | null` for one
// that may be empty).

export interface User { id: number; username: string; full_name?: string | null; is_active: boolean; roles: Array<string>; role_ids: Array<number> }
export interface SessionInfo { user: User | null; permissions: Array<string> }
export interface LoginInput { username: string; password: string }
export interface UserInput { username: string; full_name?: string | null; password: string; role_ids: Array<number> }
export interface UpdateUserInput { id: number; username: string; full_name?: string | null; is_active: boolean; role_ids: Array<number>; password?: string | null }
export interface RecoveryCodesInfo { unused_count: number; has_codes: boolean }
export interface ResetAdminWithRecoveryCodeInput { recovery_code: string; new_password: string }
export interface UserActivity {
  username: string; full_name?: string | null; invoice_count: number; invoice_total: number; product_count: number;
  contact_count: number; recent_invoice_count: number; recent_invoice_total: number; proforma_count: number; converted_count: number;
}
export interface Role { id: number; name: string; title: string }
export interface Permission { id: number; key: string; title: string }
export interface RolePermissionInput { role_id: number; permission_ids: Array<number> }

export interface Commands {
  login: { args: { payload: LoginInput }; reply: SessionInfo };
  logout: { args: Record<string, never>; reply: null };
  get_session_info: { args: Record<string, never>; reply: SessionInfo };
  bootstrap_admin: { args: { password: string }; reply: null };
  is_admin_password_default: { args: Record<string, never>; reply: boolean };
  generate_admin_recovery_codes: { args: Record<string, never>; reply: Array<string> };
  get_admin_recovery_codes_info: { args: Record<string, never>; reply: RecoveryCodesInfo };
  reset_admin_password_with_recovery_code: { args: { payload: ResetAdminWithRecoveryCodeInput }; reply: null };
  get_users: { args: Record<string, never>; reply: Array<User> };
  create_user: { args: { payload: UserInput }; reply: number };
  update_user: { args: { payload: UpdateUserInput }; reply: null };
  delete_user: { args: { userId: number }; reply: null };
  get_activity_report: { args: Record<string, never>; reply: Array<UserActivity> };
  get_roles: { args: Record<string, never>; reply: Array<Role> };
  get_permissions: { args: Record<string, never>; reply: Array<Permission> };
  get_role_permission_ids: { args: { roleId: number }; reply: Array<number> };
  set_role_permissions: { args: { payload: RolePermissionInput }; reply: null };
  get_setting: { args: { key: string }; reply: string | null };
  set_setting: { args: { key: string; value: string }; reply: null };
  get_network_mode: { args: Record<string, never>; reply: string };
  set_network_mode: { args: { mode: string }; reply: null };
  get_server_port: { args: Record<string, never>; reply: number };
  set_server_port: { args: { port: number }; reply: null };
  get_server_lan_urls: { args: Record<string, never>; reply: Array<string> };
  pick_image_file: { args: Record<string, never>; reply: string | null };
  force_exit: { args: Record<string, never>; reply: null };
  get_products: { args: Record<string, never>; reply: Array<unknown> };
}

export const LOCAL_ONLY_COMMANDS: readonly string[] = [
  'pick_image_file', 'get_network_mode', 'set_network_mode', 'get_server_port', 'set_server_port', 'get_server_lan_urls',
  'force_exit',
];
