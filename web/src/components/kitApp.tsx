// The kit's message, notice and question boxes with their marks quiet: the
// kit draws them with icons that a screen reader would read out by their
// English names ("check-circle") before the box's own Persian words, and it
// has no setting for the marks of its messages and notices.
import App from 'antd/es/app';
import type { ArgsProps, JointContent, MessageInstance, NoticeType } from 'antd/es/message/interface';
import type { ArgsProps as NoticeArgs, NotificationInstance } from 'antd/es/notification/interface';
import { ConfigContext } from 'antd/es/config-provider';
import useBadgeStyle from 'antd/es/badge/style';
import useButtonStyle from 'antd/es/button/style';
import useDropdownStyle from 'antd/es/dropdown/style';
import useInputStyle, { useSharedStyle as useInputSharedStyle } from 'antd/es/input/style';
import useLayoutStyle from 'antd/es/layout/style';
import useSiderStyle from 'antd/es/layout/style/sider';
import useMenuStyle from 'antd/es/menu/style';
import useMessageStyle from 'antd/es/message/style';
import usePopoverStyle from 'antd/es/popover/style';
import useSpaceStyle from 'antd/es/space/style';
import useTooltipStyle from 'antd/es/tooltip/style';
import useWaveStyle from 'antd/es/_util/wave/style';
import {
  isValidElement,
  lazy,
  Suspense,
  useContext,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from 'react';
import { whenIdle } from './idle';
import {
  CheckCircleFilled,
  CloseCircleFilled,
  ExclamationCircleFilled,
  InfoCircleFilled,
  LoadingOutlined,
} from './icons';

const MARKS: Record<NoticeType, ReactNode> = {
  success: <CheckCircleFilled />,
  error: <CloseCircleFilled />,
  warning: <ExclamationCircleFilled />,
  info: <InfoCircleFilled />,
  loading: <LoadingOutlined />,
};

const isArgs = (content: JointContent): content is ArgsProps =>
  typeof content === 'object' && content !== null && !isValidElement(content) && 'content' in content;

function quietMessages(api: MessageInstance): MessageInstance {
  const open = (args: ArgsProps) =>
    api.open(args.icon === undefined && args.type ? { ...args, icon: MARKS[args.type] } : args);
  const typed =
    (type: NoticeType) => (content: JointContent, duration?: number | VoidFunction, onClose?: VoidFunction) => {
      const args: ArgsProps = isArgs(content) ? { ...content } : { content };
      // the kit's own forms: (content, onClose) and (content, duration, onClose)
      if (typeof duration === 'function') args.onClose ??= duration;
      else if (duration !== undefined) args.duration ??= duration;
      if (onClose) args.onClose ??= onClose;
      return open({ ...args, type });
    };
  return {
    ...api,
    open,
    success: typed('success'),
    error: typed('error'),
    warning: typed('warning'),
    info: typed('info'),
    loading: typed('loading'),
  };
}

function quietNotices(api: NotificationInstance): NotificationInstance {
  // A notice with a mark of its own loses the kit's colour class for its type; it is given back.
  const typed = (type: 'success' | 'error' | 'warning' | 'info') => (args: NoticeArgs) =>
    api[type](
      args.icon === undefined
        ? { ...args, icon: MARKS[type], classNames: { icon: `ant-notification-notice-icon-${type}` } }
        : args,
    );
  return {
    ...api,
    success: typed('success'),
    error: typed('error'),
    warning: typed('warning'),
    info: typed('info'),
  };
}

/** The kit's message, notice and question boxes of the page's root, their marks quiet. */
export function useKitApp() {
  const { message, notification, modal } = App.useApp();
  return useMemo(
    () => ({ message: quietMessages(message), notification: quietNotices(notification), modal }),
    [message, notification, modal],
  );
}

// The kit makes each component's style sheet the first time one is drawn:
// for the shell's menu, buttons, header and the sign-in message some tens of
// milliseconds on the page's thread, right when the user waits for the screen
// after signing in. Drawn while the page is idle, these make the same sheets
// (same theme, same class names) beforehand; kept drawn, the sheets are not
// dropped when the sign-in screen goes, and a later message or a screen drawn
// again makes none either. Each row calls the kit's own style hook as the
// component does: its class prefix, and whether it passes its variables' class.
type StyleHook = (prefixCls: string, rootCls?: string) => unknown;
const KIT_STYLES: [name: string, use: StyleHook, rootCls: boolean][] = [
  ['message', useMessageStyle, true],
  ['layout', useLayoutStyle, false],
  ['layout-sider', useSiderStyle, false],
  ['menu', useMenuStyle as StyleHook, true],
  ['tooltip', useTooltipStyle as StyleHook, true],
  ['btn', useButtonStyle, false],
  ['wave', useWaveStyle, false],
  ['input', useInputSharedStyle, false],
  ['input', useInputStyle, true],
  ['space', useSpaceStyle, false],
  ['badge', useBadgeStyle, false],
  ['popover', usePopoverStyle, false],
  ['popover', useTooltipStyle as StyleHook, true],
  ['dropdown', useDropdownStyle, true],
];

function KitStyle({ name, use, rootCls }: { name: string; use: StyleHook; rootCls: boolean }) {
  const prefixCls = useContext(ConfigContext).getPrefixCls(name);
  use(prefixCls, rootCls ? `${prefixCls}-css-var` : undefined);
  return null;
}

/** Makes the shell's kit styles once the page is next idle, and keeps them; draws nothing. */
export function KitStylesAhead() {
  const [ready, setReady] = useState(false);
  useEffect(() => whenIdle(() => setReady(true)), []);
  if (!ready) return null;
  return (
    <>
      {KIT_STYLES.map(([name, use, rootCls], i) => (
        <KitStyle key={i} name={name} use={use} rootCls={rootCls} />
      ))}
    </>
  );
}

// The screens' sheets are a chunk of their own, fetched once they are wanted:
// the shell's own start does not wait for them.
const KitScreenStyles = lazy(() => import('./kitScreenStyles'));

// Whether the screens' sheets are wanted, kept apart from the shell's state:
// the shell drawn again for it drew the screen under it again as well.
let screenStylesWanted = false;
const wantedListeners = new Set<() => void>();
const subscribeWanted = (listener: () => void) => {
  wantedListeners.add(listener);
  return () => wantedListeners.delete(listener);
};

/** Asks for the screens' kit sheets: from the page's next idle moment on, they are made. */
export function wantScreenStyles(): () => void {
  return whenIdle(() => {
    if (screenStylesWanted) return;
    screenStylesWanted = true;
    for (const listener of wantedListeners) listener();
  });
}

/**
 * Once wantScreenStyles has asked for them, makes the kit sheets of the
 * screens' tables, choice boxes, tags, cards and tabs while the page is idle,
 * and keeps them; draws nothing.
 */
export function KitStylesLater() {
  const wanted = useSyncExternalStore(subscribeWanted, () => screenStylesWanted);
  if (!wanted) return null;
  return (
    <Suspense fallback={null}>
      <KitScreenStyles />
    </Suspense>
  );
}
