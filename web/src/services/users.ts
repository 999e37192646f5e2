// Users, roles and their permissions, the administrator's recovery codes and
// the per-user activity report.
import type {
  Permission,
  RecoveryCodesInfo,
  Role,
  RolePermissionInput,
  UpdateUserInput,
  User,
  UserActivity,
  UserInput,
} from '../transport/commands.gen';
import { invokeCommand } from '../transport/commandClient';

export type {
  Permission,
  RecoveryCodesInfo,
  Role,
  RolePermissionInput,
  UpdateUserInput,
  User,
  UserActivity,
  UserInput,
};

export const getUsers = () => invokeCommand('get_users');
export const createUser = (payload: UserInput) => invokeCommand('create_user', { payload });
export const updateUser = (payload: UpdateUserInput) => invokeCommand('update_user', { payload });
export const deleteUser = (userId: number) => invokeCommand('delete_user', { userId });
export const getRoles = () => invokeCommand('get_roles');
export const getPermissions = () => invokeCommand('get_permissions');
export const getRolePermissionIds = (roleId: number) => invokeCommand('get_role_permission_ids', { roleId });
export const setRolePermissions = (payload: RolePermissionInput) => invokeCommand('set_role_permissions', { payload });
export const generateAdminRecoveryCodes = () => invokeCommand('generate_admin_recovery_codes');
export const getAdminRecoveryCodesInfo = () => invokeCommand('get_admin_recovery_codes_info');
export const getActivityReport = () => invokeCommand('get_activity_report');
