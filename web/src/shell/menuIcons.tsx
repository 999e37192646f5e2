import AccountBookOutlined from '@ant-design/icons/AccountBookOutlined';
import BankOutlined from '@ant-design/icons/BankOutlined';
import CalendarOutlined from '@ant-design/icons/CalendarOutlined';
import CreditCardOutlined from '@ant-design/icons/CreditCardOutlined';
import DashboardOutlined from '@ant-design/icons/DashboardOutlined';
import DollarOutlined from '@ant-design/icons/DollarOutlined';
import FileOutlined from '@ant-design/icons/FileOutlined';
import FundOutlined from '@ant-design/icons/FundOutlined';
import MessageOutlined from '@ant-design/icons/MessageOutlined';
import NotificationOutlined from '@ant-design/icons/NotificationOutlined';
import SettingOutlined from '@ant-design/icons/SettingOutlined';
import ShopOutlined from '@ant-design/icons/ShopOutlined';
import TeamOutlined from '@ant-design/icons/TeamOutlined';
import UserOutlined from '@ant-design/icons/UserOutlined';
import WalletOutlined from '@ant-design/icons/WalletOutlined';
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
