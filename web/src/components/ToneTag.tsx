import Tag from 'antd/es/tag';
import theme from 'antd/es/theme';
import type { GlobalToken } from 'antd/es/theme/interface';
import type { ReactNode } from 'react';
import { isDarkToken } from './FormSection';

const PALETTES = [
  'blue',
  'green',
  'red',
  'cyan',
  'gold',
  'purple',
  'orange',
  'magenta',
  'volcano',
  'geekblue',
  'lime',
] as const;
export type TagTone = (typeof PALETTES)[number] | 'default';

/**
 * A tag in one of the theme's palettes whose text keeps 4.5:1 on its own
 * background in both themes (the kit's preset tags fall to about 3.4:1 in
 * the dark theme): the palest shade behind, the darkest (light theme) or a
 * light one (dark theme) for the text.
 */
export function ToneTag({
  color,
  children,
  className,
  icon,
}: {
  color: string;
  children: ReactNode;
  className?: string;
  icon?: ReactNode;
}) {
  const { token } = theme.useToken();
  if (!(PALETTES as readonly string[]).includes(color))
    return (
      <Tag className={className} icon={icon}>
        {children}
      </Tag>
    );
  const shade = (n: number) => String(token[`${color}${n}` as keyof GlobalToken]);
  const style = { color: shade(isDarkToken(token) ? 8 : 9), background: shade(1), borderColor: shade(3) };
  return (
    <Tag className={className} style={style} icon={icon}>
      {children}
    </Tag>
  );
}
