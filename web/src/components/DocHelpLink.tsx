import { QuestionCircleOutlined } from './icons';
import Button, { type ButtonProps } from 'antd/es/button';
import Tooltip from 'antd/es/tooltip';
import type { CSSProperties } from 'react';
import { openExternal } from '../transport/commandClient';
import { DOCS_CATEGORY_URL } from '../formatting/constants';
import { helpUrl } from './help';

type Props = {
  slug?: string;
  href?: string;
  label?: string;
  size?: ButtonProps['size'];
  type?: ButtonProps['type'];
  block?: boolean;
  iconOnly?: boolean;
  style?: CSSProperties;
  className?: string;
};

export function DocHelpLink({
  slug,
  href,
  label = 'راهنما',
  size = 'small',
  type = 'link',
  block,
  iconOnly,
  style,
  className,
}: Props) {
  const target = href || (slug ? helpUrl(slug) : DOCS_CATEGORY_URL);
  const open = async () => {
    const url = target.trim();
    if (!url) return;
    try {
      await openExternal(url);
    } catch {
      window.open(url, '_blank', 'noopener,noreferrer');
    }
  };
  return (
    <Tooltip title={`${label} — مشاهده در سایت`}>
      <Button
        type={type}
        size={size}
        block={block}
        style={style}
        className={className}
        icon={<QuestionCircleOutlined />}
        aria-label={iconOnly ? label : undefined}
        onClick={open}
      >
        {iconOnly ? null : label}
      </Button>
    </Tooltip>
  );
}

export default DocHelpLink;
