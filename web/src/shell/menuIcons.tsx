import {
  AccountBookOutlined,
  BankOutlined,
  CalendarOutlined,
  CreditCardOutlined,
  DashboardOutlined,
  DollarOutlined,
  FileOutlined,
  FundOutlined,
  MessageOutlined,
  NotificationOutlined,
  SettingOutlined,
  ShopOutlined,
  TeamOutlined,
  UserOutlined,
  WalletOutlined,
} from '../components/icons';
import type { ReactNode } from 'react';
import type { MenuIcon } from '../routes';

export const MENU_ICONS: Record<MenuIcon, ReactNode> = {
  dashboard: <DashboardOutlined />,
  file: <FileOutlined />,
  shop: <ShopOutlined />,
  team: <TeamOutlined />,
  dollar: <DollarOutlined />,
  wallet: <WalletOutlined />,
  creditCard: <CreditCardOutlined />,
  bank: <BankOutlined />,
  calendar: <CalendarOutlined />,
  accountBook: <AccountBookOutlined />,
  fund: <FundOutlined />,
  message: <MessageOutlined />,
  notification: <NotificationOutlined />,
  setting: <SettingOutlined />,
  user: <UserOutlined />,
};
