// Users, roles and permissions for the administrator's page.
import * as users from '../services/users';
import type {
  Permission,
  RecoveryCodesInfo,
  Role,
  RolePermissionInput,
  UpdateUserInput,
  User,
  UserActivity,
  UserInput,
} from '../services/users';
import { listStore, type LoadState } from './listStore';

type UsersState = LoadState & {
  users: User[];
  roles: Role[];
  allPermissions: Permission[];
  activityReport: UserActivity[];
  fetchUsers: () => Promise<User[]>;
  createUser: (payload: UserInput) => Promise<number>;
  updateUser: (payload: UpdateUserInput) => Promise<void>;
  deleteUser: (userId: number) => Promise<void>;
  fetchRolesPermissions: () => Promise<void>;
  getRolePermissionIds: (roleId: number) => Promise<number[]>;
  setRolePermissions: (payload: RolePermissionInput) => Promise<void>;
  generateAdminRecoveryCodes: () => Promise<string[]>;
  getAdminRecoveryCodesInfo: () => Promise<RecoveryCodesInfo>;
  fetchActivityReport: () => Promise<UserActivity[]>;
};

const listOf = <T>(value: T[] | null | undefined): T[] => (Array.isArray(value) ? value : []);

export const useUsersStore = listStore<UsersState>(({ list, read }) => {
  const userList = list('users', users.getUsers);
  // The roles and the permissions they can be given are read together.
  const rolesAndPermissions = read(
    () => Promise.all([users.getRoles(), users.getPermissions()]),
    ([roles, permissions]) => ({ roles: listOf(roles), allPermissions: listOf(permissions) }),
  );
  const activity = list('activityReport', users.getActivityReport);
  return {
    users: [],
    roles: [],
    allPermissions: [],
    activityReport: [],
    fetchUsers: userList.fetch,
    createUser: userList.write(users.createUser),
    updateUser: userList.write(users.updateUser),
    deleteUser: userList.write(users.deleteUser),
    fetchRolesPermissions: rolesAndPermissions.fetch,
    getRolePermissionIds: async (roleId) => listOf(await users.getRolePermissionIds(roleId)),
    setRolePermissions: async (payload) => {
      await users.setRolePermissions(payload);
    },
    generateAdminRecoveryCodes: async () => listOf(await users.generateAdminRecoveryCodes()),
    getAdminRecoveryCodesInfo: async () => {
      try {
        const info = await users.getAdminRecoveryCodesInfo();
        return { unused_count: Number(info?.unused_count) || 0, has_codes: info?.has_codes === true };
      } catch {
        return { unused_count: 0, has_codes: false };
      }
    },
    fetchActivityReport: activity.fetch,
  };
});
