// The screens built so far, by name. A route, and the menu row that leads to it,
// exists only when its screen is listed here. Each screen is its own chunk,
// fetched the first time it is opened, so the first paint waits for none.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { ScreenName } from '../shell/routes';

export const SCREENS: Partial<Record<ScreenName, LazyExoticComponent<ComponentType>>> = {
  ProductList: lazy(() => import('./products/ProductList')),
  ProductForm: lazy(() => import('./products/ProductForm')),
  Settings: lazy(() => import('./settings/SettingsPage')),
  UsersRolesPage: lazy(() => import('./users/UsersRolesPage')),
};
