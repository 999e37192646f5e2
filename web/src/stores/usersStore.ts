// Users, roles and permissions for the administrator's page.
import { create } from 'zustand';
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

type UsersState = {
  users: User[];
  roles: Role[];
  allPermissions: Permission[];
  activityReport: UserActivity[];
  fetchUsers: () => Promise<void>;
  createUser: (payload: UserInput) => Promise<number>;
  updateUser: (payload: UpdateUserInput) => Promise<void>;
  deleteUser: (userId: number) => Promise<void>;
  fetchRolesPermissions: () => Promise<void>;
  getRolePermissionIds: (roleId: number) => Promise<number[]>;
  setRolePermissions: (payload: RolePermissionInput) => Promise<void>;
  generateAdminRecoveryCodes: () => Promise<string[]>;
  getAdminRecoveryCodesInfo: () => Promise<RecoveryCodesInfo>;
  fetchActivityReport: () => Promise<void>;
};

const list = <T>(value: T[] | null | undefined): T[] => (Array.isArray(value) ? value : []);

export const useUsersStore = create<UsersState>()((set, get) => ({
  users: [],
  roles: [],
  allPermissions: [],
  activityReport: [],

  async fetchUsers() {
    set({ users: list(await users.getUsers()) });
  },

  async createUser(payload) {
    const id = await users.createUser(payload);
    await get().fetchUsers();
    return id;
  },

  async updateUser(payload) {
    await users.updateUser(payload);
    await get().fetchUsers();
  },

  async deleteUser(userId) {
    await users.deleteUser(userId);
    await get().fetchUsers();
  },

  async fetchRolesPermissions() {
    const [roles, permissions] = await Promise.all([users.getRoles(), users.getPermissions()]);
    set({ roles: list(roles), allPermissions: list(permissions) });
  },

  async getRolePermissionIds(roleId) {
    return list(await users.getRolePermissionIds(roleId));
  },

  async setRolePermissions(payload) {
    await users.setRolePermissions(payload);
  },

  async generateAdminRecoveryCodes() {
    return list(await users.generateAdminRecoveryCodes());
  },

  async getAdminRecoveryCodesInfo() {
    try {
      const info = await users.getAdminRecoveryCodesInfo();
      return { unused_count: Number(info?.unused_count) || 0, has_codes: info?.has_codes === true };
    } catch {
      return { unused_count: 0, has_codes: false };
    }
  },

  async fetchActivityReport() {
    set({ activityReport: list(await users.getActivityReport()) });
  },
}));
