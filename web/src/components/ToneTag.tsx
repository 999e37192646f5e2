import Tag from 'antd/es/tag';
import theme from 'antd/es/theme';
import type { GlobalToken } from 'antd/es/theme/interface';
import { useMemo, type CSSProperties, type ReactNode } from 'react';
import { isDarkToken } from './FormSection';
import { usePlainTags } from './PlainTag';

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

const isPalette = (color: string) => (PALETTES as readonly string[]).includes(color);

function toneStyle(token: GlobalToken, color: string): CSSProperties {
  const shade = (n: number) => String(token[`${color}${n}` as keyof GlobalToken]);
  return { color: shade(isDarkToken(token) ? 8 : 9), background: shade(1), borderColor: shade(3) };
}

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
  if (!isPalette(color))
    return (
      <Tag className={className} icon={icon}>
        {children}
      </Tag>
    );
  const style = toneStyle(token, color);
  return (
    <Tag className={className} style={style} icon={icon}>
      {children}
    </Tag>
  );
}

export type ToneTags = {
  /** A tag of `color` as ToneTag draws it, as a plain span; with an `icon` before its text as the kit places one. */
  tag: (color: string, text: ReactNode, key?: string, icon?: ReactNode) => ReactNode;
  /** The kit's tag styles: placed once beside the tags (they draw nothing). */
  styles: ReactNode;
};

/**
 * ToneTag's look for the rows of long tables: the theme and the kit's tag
 * classes are resolved once for the table, and each tag is a span with the
 * same classes and colours, where a ToneTag each resolves them itself.
 */
export function useToneTags(): ToneTags {
  const { token } = theme.useToken();
  const plain = usePlainTags();
  const { base } = plain;
  const tag = useMemo(() => {
    const styles = new Map<string, CSSProperties>();
    return (color: string, text: ReactNode, key?: string, icon?: ReactNode) => {
      const content = icon ? (
        <>
          {icon}
          <span>{text}</span>
        </>
      ) : (
        text
      );
      if (!isPalette(color))
        return (
          <span key={key} className={base}>
            {content}
          </span>
        );
      let style = styles.get(color);
      if (!style) styles.set(color, (style = toneStyle(token, color)));
      return (
        <span key={key} className={base} style={style}>
          {content}
        </span>
      );
    };
  }, [token, base]);
  return { tag, styles: plain.styles };
}
