// The page's icons. The kit names each of its icons in English ("plus",
// "delete") for screen readers, and a button or menu item that shows one is
// then read with that word before its Persian one. Here every icon is
// decorative unless it is given a Persian `label`: one that is the only
// content of a control, or that says something no word beside it says.
// Screens take their icons from this module only (a lint rule holds it), and
// the kit draws its own icons in the same quiet form through KIT_ICONS.
import type { ConfigProviderProps } from 'antd/es/config-provider';
import type { AbstractNode, IconDefinition } from '@ant-design/icons-svg/es/types';
import BankDefinition from '@ant-design/icons-svg/es/asn/BankOutlined';
import CheckCircleFilledDefinition from '@ant-design/icons-svg/es/asn/CheckCircleFilled';
import CloseCircleFilledDefinition from '@ant-design/icons-svg/es/asn/CloseCircleFilled';
import DeleteDefinition from '@ant-design/icons-svg/es/asn/DeleteOutlined';
import DollarDefinition from '@ant-design/icons-svg/es/asn/DollarOutlined';
import EditDefinition from '@ant-design/icons-svg/es/asn/EditOutlined';
import EyeDefinition from '@ant-design/icons-svg/es/asn/EyeOutlined';
import FileExcelDefinition from '@ant-design/icons-svg/es/asn/FileExcelOutlined';
import FileTextDefinition from '@ant-design/icons-svg/es/asn/FileTextOutlined';
import ReadDefinition from '@ant-design/icons-svg/es/asn/ReadOutlined';
import WalletDefinition from '@ant-design/icons-svg/es/asn/WalletOutlined';
import { createElement, type ComponentProps, type ReactElement } from 'react';
import KitAccountBookOutlined from '@ant-design/icons/AccountBookOutlined';
import KitArrowDownOutlined from '@ant-design/icons/ArrowDownOutlined';
import KitArrowRightOutlined from '@ant-design/icons/ArrowRightOutlined';
import KitArrowUpOutlined from '@ant-design/icons/ArrowUpOutlined';
import KitBankOutlined from '@ant-design/icons/BankOutlined';
import KitBarChartOutlined from '@ant-design/icons/BarChartOutlined';
import KitBellOutlined from '@ant-design/icons/BellOutlined';
import KitBookOutlined from '@ant-design/icons/BookOutlined';
import KitCalendarOutlined from '@ant-design/icons/CalendarOutlined';
import KitCarOutlined from '@ant-design/icons/CarOutlined';
import KitCaretDownOutlined from '@ant-design/icons/CaretDownOutlined';
import KitCaretUpOutlined from '@ant-design/icons/CaretUpOutlined';
import KitCheckCircleFilled from '@ant-design/icons/CheckCircleFilled';
import KitCheckCircleOutlined from '@ant-design/icons/CheckCircleOutlined';
import KitCheckOutlined from '@ant-design/icons/CheckOutlined';
import KitClearOutlined from '@ant-design/icons/ClearOutlined';
import KitClockCircleOutlined from '@ant-design/icons/ClockCircleOutlined';
import KitCloseCircleFilled from '@ant-design/icons/CloseCircleFilled';
import KitCloseCircleOutlined from '@ant-design/icons/CloseCircleOutlined';
import KitCloseOutlined from '@ant-design/icons/CloseOutlined';
import KitCopyOutlined from '@ant-design/icons/CopyOutlined';
import KitCreditCardOutlined from '@ant-design/icons/CreditCardOutlined';
import KitCustomerServiceOutlined from '@ant-design/icons/CustomerServiceOutlined';
import KitDashboardOutlined from '@ant-design/icons/DashboardOutlined';
import KitDatabaseOutlined from '@ant-design/icons/DatabaseOutlined';
import KitDeleteOutlined from '@ant-design/icons/DeleteOutlined';
import KitDollarOutlined from '@ant-design/icons/DollarOutlined';
import KitDownOutlined from '@ant-design/icons/DownOutlined';
import KitEditOutlined from '@ant-design/icons/EditOutlined';
import KitEllipsisOutlined from '@ant-design/icons/EllipsisOutlined';
import KitEnvironmentOutlined from '@ant-design/icons/EnvironmentOutlined';
import KitExclamationCircleFilled from '@ant-design/icons/ExclamationCircleFilled';
import KitExclamationCircleOutlined from '@ant-design/icons/ExclamationCircleOutlined';
import KitEyeInvisibleOutlined from '@ant-design/icons/EyeInvisibleOutlined';
import KitEyeOutlined from '@ant-design/icons/EyeOutlined';
import KitFileDoneOutlined from '@ant-design/icons/FileDoneOutlined';
import KitFileExcelOutlined from '@ant-design/icons/FileExcelOutlined';
import KitFileOutlined from '@ant-design/icons/FileOutlined';
import KitFileTextOutlined from '@ant-design/icons/FileTextOutlined';
import KitFilterFilled from '@ant-design/icons/FilterFilled';
import KitFundOutlined from '@ant-design/icons/FundOutlined';
import KitHomeOutlined from '@ant-design/icons/HomeOutlined';
import KitInboxOutlined from '@ant-design/icons/InboxOutlined';
import KitInfoCircleFilled from '@ant-design/icons/InfoCircleFilled';
import KitInfoCircleOutlined from '@ant-design/icons/InfoCircleOutlined';
import KitKeyOutlined from '@ant-design/icons/KeyOutlined';
import KitLeftOutlined from '@ant-design/icons/LeftOutlined';
import KitLoadingOutlined from '@ant-design/icons/LoadingOutlined';
import KitLockOutlined from '@ant-design/icons/LockOutlined';
import KitMenuFoldOutlined from '@ant-design/icons/MenuFoldOutlined';
import KitMenuUnfoldOutlined from '@ant-design/icons/MenuUnfoldOutlined';
import KitMessageOutlined from '@ant-design/icons/MessageOutlined';
import KitMoonOutlined from '@ant-design/icons/MoonOutlined';
import KitNotificationOutlined from '@ant-design/icons/NotificationOutlined';
import KitNumberOutlined from '@ant-design/icons/NumberOutlined';
import KitPlusOutlined from '@ant-design/icons/PlusOutlined';
import KitPrinterOutlined from '@ant-design/icons/PrinterOutlined';
import KitQuestionCircleOutlined from '@ant-design/icons/QuestionCircleOutlined';
import KitReadOutlined from '@ant-design/icons/ReadOutlined';
import KitReloadOutlined from '@ant-design/icons/ReloadOutlined';
import KitRightOutlined from '@ant-design/icons/RightOutlined';
import KitSafetyCertificateOutlined from '@ant-design/icons/SafetyCertificateOutlined';
import KitSafetyOutlined from '@ant-design/icons/SafetyOutlined';
import KitSearchOutlined from '@ant-design/icons/SearchOutlined';
import KitSettingOutlined from '@ant-design/icons/SettingOutlined';
import KitShopOutlined from '@ant-design/icons/ShopOutlined';
import KitShoppingCartOutlined from '@ant-design/icons/ShoppingCartOutlined';
import KitShoppingOutlined from '@ant-design/icons/ShoppingOutlined';
import KitStarFilled from '@ant-design/icons/StarFilled';
import KitStarOutlined from '@ant-design/icons/StarOutlined';
import KitSunOutlined from '@ant-design/icons/SunOutlined';
import KitSyncOutlined from '@ant-design/icons/SyncOutlined';
import KitTagOutlined from '@ant-design/icons/TagOutlined';
import KitTagsOutlined from '@ant-design/icons/TagsOutlined';
import KitTeamOutlined from '@ant-design/icons/TeamOutlined';
import KitThunderboltOutlined from '@ant-design/icons/ThunderboltOutlined';
import KitToolOutlined from '@ant-design/icons/ToolOutlined';
import KitUnorderedListOutlined from '@ant-design/icons/UnorderedListOutlined';
import KitUpOutlined from '@ant-design/icons/UpOutlined';
import KitUserOutlined from '@ant-design/icons/UserOutlined';
import KitWalletOutlined from '@ant-design/icons/WalletOutlined';
import KitWarningOutlined from '@ant-design/icons/WarningOutlined';
import KitZoomInOutlined from '@ant-design/icons/ZoomInOutlined';
import KitZoomOutOutlined from '@ant-design/icons/ZoomOutOutlined';

type KitIcon = typeof KitPlusOutlined;
export type IconProps = Omit<ComponentProps<KitIcon>, 'aria-label' | 'aria-hidden' | 'role'> & {
  /** What a screen reader says for the icon; without it the icon is hidden from it. */
  label?: string;
};

function heard(Kit: KitIcon) {
  return function Icon({ label, ...rest }: IconProps) {
    return label ? <Kit {...rest} aria-label={label} /> : <Kit {...rest} aria-hidden />;
  };
}

export const AccountBookOutlined = /* @__PURE__ */ heard(KitAccountBookOutlined);
export const ArrowDownOutlined = /* @__PURE__ */ heard(KitArrowDownOutlined);
export const ArrowRightOutlined = /* @__PURE__ */ heard(KitArrowRightOutlined);
export const ArrowUpOutlined = /* @__PURE__ */ heard(KitArrowUpOutlined);
export const BankOutlined = /* @__PURE__ */ heard(KitBankOutlined);
export const BarChartOutlined = /* @__PURE__ */ heard(KitBarChartOutlined);
export const BellOutlined = /* @__PURE__ */ heard(KitBellOutlined);
export const BookOutlined = /* @__PURE__ */ heard(KitBookOutlined);
export const CalendarOutlined = /* @__PURE__ */ heard(KitCalendarOutlined);
export const CarOutlined = /* @__PURE__ */ heard(KitCarOutlined);
export const CaretDownOutlined = /* @__PURE__ */ heard(KitCaretDownOutlined);
export const CaretUpOutlined = /* @__PURE__ */ heard(KitCaretUpOutlined);
export const CheckCircleFilled = /* @__PURE__ */ heard(KitCheckCircleFilled);
export const CheckCircleOutlined = /* @__PURE__ */ heard(KitCheckCircleOutlined);
export const CheckOutlined = /* @__PURE__ */ heard(KitCheckOutlined);
export const ClearOutlined = /* @__PURE__ */ heard(KitClearOutlined);
export const ClockCircleOutlined = /* @__PURE__ */ heard(KitClockCircleOutlined);
export const CloseCircleFilled = /* @__PURE__ */ heard(KitCloseCircleFilled);
export const CloseCircleOutlined = /* @__PURE__ */ heard(KitCloseCircleOutlined);
export const CloseOutlined = /* @__PURE__ */ heard(KitCloseOutlined);
export const CopyOutlined = /* @__PURE__ */ heard(KitCopyOutlined);
export const CreditCardOutlined = /* @__PURE__ */ heard(KitCreditCardOutlined);
export const CustomerServiceOutlined = /* @__PURE__ */ heard(KitCustomerServiceOutlined);
export const DashboardOutlined = /* @__PURE__ */ heard(KitDashboardOutlined);
export const DatabaseOutlined = /* @__PURE__ */ heard(KitDatabaseOutlined);
export const DeleteOutlined = /* @__PURE__ */ heard(KitDeleteOutlined);
export const DollarOutlined = /* @__PURE__ */ heard(KitDollarOutlined);
export const DownOutlined = /* @__PURE__ */ heard(KitDownOutlined);
export const EditOutlined = /* @__PURE__ */ heard(KitEditOutlined);
export const EllipsisOutlined = /* @__PURE__ */ heard(KitEllipsisOutlined);
export const EnvironmentOutlined = /* @__PURE__ */ heard(KitEnvironmentOutlined);
export const ExclamationCircleFilled = /* @__PURE__ */ heard(KitExclamationCircleFilled);
export const ExclamationCircleOutlined = /* @__PURE__ */ heard(KitExclamationCircleOutlined);
export const EyeInvisibleOutlined = /* @__PURE__ */ heard(KitEyeInvisibleOutlined);
export const EyeOutlined = /* @__PURE__ */ heard(KitEyeOutlined);
export const FileDoneOutlined = /* @__PURE__ */ heard(KitFileDoneOutlined);
export const FileExcelOutlined = /* @__PURE__ */ heard(KitFileExcelOutlined);
export const FileOutlined = /* @__PURE__ */ heard(KitFileOutlined);
export const FileTextOutlined = /* @__PURE__ */ heard(KitFileTextOutlined);
export const FilterFilled = /* @__PURE__ */ heard(KitFilterFilled);
export const FundOutlined = /* @__PURE__ */ heard(KitFundOutlined);
export const HomeOutlined = /* @__PURE__ */ heard(KitHomeOutlined);
export const InboxOutlined = /* @__PURE__ */ heard(KitInboxOutlined);
export const InfoCircleFilled = /* @__PURE__ */ heard(KitInfoCircleFilled);
export const InfoCircleOutlined = /* @__PURE__ */ heard(KitInfoCircleOutlined);
export const KeyOutlined = /* @__PURE__ */ heard(KitKeyOutlined);
export const LeftOutlined = /* @__PURE__ */ heard(KitLeftOutlined);
export const LoadingOutlined = /* @__PURE__ */ heard(KitLoadingOutlined);
export const LockOutlined = /* @__PURE__ */ heard(KitLockOutlined);
export const MenuFoldOutlined = /* @__PURE__ */ heard(KitMenuFoldOutlined);
export const MenuUnfoldOutlined = /* @__PURE__ */ heard(KitMenuUnfoldOutlined);
export const MessageOutlined = /* @__PURE__ */ heard(KitMessageOutlined);
export const MoonOutlined = /* @__PURE__ */ heard(KitMoonOutlined);
export const NotificationOutlined = /* @__PURE__ */ heard(KitNotificationOutlined);
export const NumberOutlined = /* @__PURE__ */ heard(KitNumberOutlined);
export const PlusOutlined = /* @__PURE__ */ heard(KitPlusOutlined);
export const PrinterOutlined = /* @__PURE__ */ heard(KitPrinterOutlined);
export const QuestionCircleOutlined = /* @__PURE__ */ heard(KitQuestionCircleOutlined);
export const ReadOutlined = /* @__PURE__ */ heard(KitReadOutlined);
export const ReloadOutlined = /* @__PURE__ */ heard(KitReloadOutlined);
export const RightOutlined = /* @__PURE__ */ heard(KitRightOutlined);
export const SafetyCertificateOutlined = /* @__PURE__ */ heard(KitSafetyCertificateOutlined);
export const SafetyOutlined = /* @__PURE__ */ heard(KitSafetyOutlined);
export const SearchOutlined = /* @__PURE__ */ heard(KitSearchOutlined);
export const SettingOutlined = /* @__PURE__ */ heard(KitSettingOutlined);
export const ShopOutlined = /* @__PURE__ */ heard(KitShopOutlined);
export const ShoppingCartOutlined = /* @__PURE__ */ heard(KitShoppingCartOutlined);
export const ShoppingOutlined = /* @__PURE__ */ heard(KitShoppingOutlined);
export const StarFilled = /* @__PURE__ */ heard(KitStarFilled);
export const StarOutlined = /* @__PURE__ */ heard(KitStarOutlined);
export const SunOutlined = /* @__PURE__ */ heard(KitSunOutlined);
export const SyncOutlined = /* @__PURE__ */ heard(KitSyncOutlined);
export const TagOutlined = /* @__PURE__ */ heard(KitTagOutlined);
export const TagsOutlined = /* @__PURE__ */ heard(KitTagsOutlined);
export const TeamOutlined = /* @__PURE__ */ heard(KitTeamOutlined);
export const ThunderboltOutlined = /* @__PURE__ */ heard(KitThunderboltOutlined);
export const ToolOutlined = /* @__PURE__ */ heard(KitToolOutlined);
export const UnorderedListOutlined = /* @__PURE__ */ heard(KitUnorderedListOutlined);
export const UpOutlined = /* @__PURE__ */ heard(KitUpOutlined);
export const UserOutlined = /* @__PURE__ */ heard(KitUserOutlined);
export const WalletOutlined = /* @__PURE__ */ heard(KitWalletOutlined);
export const WarningOutlined = /* @__PURE__ */ heard(KitWarningOutlined);
export const ZoomInOutlined = /* @__PURE__ */ heard(KitZoomInOutlined);
export const ZoomOutOutlined = /* @__PURE__ */ heard(KitZoomOutOutlined);

/**
 * The kit's own icons, quiet, for the page's root ConfigProvider: the spinner
 * of a busy button, the help mark beside a field's label (which would
 * otherwise end the field's name) and the marks of the message boxes and the question dialogs.
 */
export const KIT_ICONS = {
  button: { loadingIcon: <LoadingOutlined /> },
  form: { tooltip: { icon: <QuestionCircleOutlined /> } },
  alert: {
    successIcon: <CheckCircleFilled />,
    infoIcon: <InfoCircleFilled />,
    warningIcon: <ExclamationCircleFilled />,
    errorIcon: <CloseCircleFilled />,
  },
  modal: {
    successIcon: <CheckCircleFilled />,
    infoIcon: <InfoCircleFilled />,
    warningIcon: <ExclamationCircleFilled />,
    errorIcon: <CloseCircleFilled />,
  },
} satisfies ConfigProviderProps;

// The definition's attributes by React's names, as the kit's component names them.
function reactAttrs(attrs: AbstractNode['attrs']): Record<string, string> {
  return Object.fromEntries(
    Object.entries(attrs).map(([k, v]) => [
      k === 'class' ? 'className' : k.replace(/-(.)/g, (_, c: string) => c.toUpperCase()),
      v,
    ]),
  );
}

function plainNode(node: AbstractNode, key: string): ReactElement {
  return createElement(
    node.tag,
    { key, ...reactAttrs(node.attrs) },
    ...(node.children ?? []).map((child, i) => plainNode(child, `${key}-${i}`)),
  );
}

// The kit draws each icon through two components, a theme look-up and an
// effect that looks its style sheet up among the page's styles on every
// mount; the six icon buttons of each row of a long table made that the most
// of the row's own time. A plain icon is the same markup made once as an
// element, quiet, which every row then shows as it is. Its look is the kit's
// .anticon style, which the kit's icons elsewhere on the page (the menu's,
// the toolbar's) have already put on the page.
/** A one-colour kit icon as a plain, decorative element: the markup the kit's component draws. */
export function plainIcon(definition: IconDefinition): ReactElement {
  return (
    <span role="img" aria-label={definition.name} aria-hidden="true" className={`anticon anticon-${definition.name}`}>
      {plainSvg(definition)}
    </span>
  );
}

/**
 * The svg alone of a plain icon, for a box that centres it itself (the plain
 * row buttons, whose flex box lays it out as the kit's icon box did): one
 * element fewer for each button of every row.
 */
export function plainSvg({ name, icon }: IconDefinition): ReactElement {
  if (typeof icon === 'function') throw new Error(`two-tone icon ${name} has no plain form`);
  const svg = icon.children ?? [];
  return (
    <svg {...reactAttrs(icon.attrs)} data-icon={name} width="1em" height="1em" fill="currentColor" aria-hidden="true">
      {svg.map((child, i) => plainNode(child, `${name}-${i}`))}
    </svg>
  );
}

/** Plain forms of the icons of long tables' row buttons and bars (see plainIcon). */
export const PLAIN_ICONS = {
  bank: plainIcon(BankDefinition),
  checkCircleFilled: plainIcon(CheckCircleFilledDefinition),
  closeCircleFilled: plainIcon(CloseCircleFilledDefinition),
  delete: plainIcon(DeleteDefinition),
  dollar: plainIcon(DollarDefinition),
  edit: plainIcon(EditDefinition),
  eye: plainIcon(EyeDefinition),
  fileExcel: plainIcon(FileExcelDefinition),
  fileText: plainIcon(FileTextDefinition),
  read: plainIcon(ReadDefinition),
  wallet: plainIcon(WalletDefinition),
};

/** The svgs alone of the contact list's row buttons' icons (see plainSvg). */
export const PLAIN_SVGS = {
  delete: plainSvg(DeleteDefinition),
  dollar: plainSvg(DollarDefinition),
  edit: plainSvg(EditDefinition),
  fileExcel: plainSvg(FileExcelDefinition),
  read: plainSvg(ReadDefinition),
  wallet: plainSvg(WalletDefinition),
};
