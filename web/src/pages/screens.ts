// The screens built so far, by name. A route, and the menu row that leads to it,
// exists only when its screen is listed here.
import type { ComponentType } from 'react';
import type { ScreenName } from '../shell/routes';
import { SettingsPage } from './settings/SettingsPage';
import { UsersRolesPage } from './users/UsersRolesPage';

export const SCREENS: Partial<Record<ScreenName, ComponentType>> = {
  Settings: SettingsPage,
  UsersRolesPage,
};
