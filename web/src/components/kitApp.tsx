// The kit's message, notice and question boxes with their marks quiet: the
// kit draws them with icons that a screen reader would read out by their
// English names ("check-circle") before the box's own Persian words, and it
// has no setting for the marks of its messages and notices.
import App from 'antd/es/app';
import type { ArgsProps, JointContent, MessageInstance, NoticeType } from 'antd/es/message/interface';
import type { ArgsProps as NoticeArgs, NotificationInstance } from 'antd/es/notification/interface';
import { useComponentConfig } from 'antd/es/config-provider/context';
import useMessageStyle from 'antd/es/message/style';
import { isValidElement, useEffect, useMemo, useState, type ReactNode } from 'react';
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

// The kit makes a message's style sheet the first time one is shown, some
// tens of milliseconds on the page's thread. Drawn while the page is idle,
// this makes the same sheet (same theme, same class names) beforehand, so that
// the message after a step the user waits on draws at once.
function MessageStyle() {
  const prefixCls = useComponentConfig('message').getPrefixCls('message');
  useMessageStyle(prefixCls, `${prefixCls}-css-var`);
  return null;
}

const whenIdle = (run: () => void): (() => void) => {
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(run, { timeout: 2000 });
    return () => window.cancelIdleCallback(id);
  }
  const id = window.setTimeout(run, 200);
  return () => window.clearTimeout(id);
};

/** Makes the kit's message styles once the page is next idle; draws nothing. */
export function KitMessageStyles() {
  const [ready, setReady] = useState(false);
  useEffect(() => whenIdle(() => setReady(true)), []);
  return ready ? <MessageStyle /> : null;
}
