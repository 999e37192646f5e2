import theme from 'antd/es/theme';
import { useLayoutEffect } from 'react';

// The theme's colours as CSS variables on the document, so plain elements
// (notes, previews, footers) follow the light and the dark theme alike.
// Written from the kit's tokens of the theme in force; nothing else sets them.
export const THEME_VARIABLES = {
  '--orv-text': 'colorText',
  '--orv-text-secondary': 'colorTextSecondary',
  '--orv-bg-container': 'colorBgContainer',
  '--orv-bg-elevated': 'colorBgElevated',
  '--orv-bg-layout': 'colorBgLayout',
  '--orv-fill': 'colorFillQuaternary',
  '--orv-fill-strong': 'colorFillSecondary',
  '--orv-border-secondary': 'colorBorderSecondary',
  '--orv-primary': 'colorPrimary',
  '--orv-primary-bg': 'colorPrimaryBg',
  '--orv-primary-border': 'colorPrimaryBorder',
  '--orv-primary-text': 'colorPrimaryText',
} as const;

export function ThemeVariables({ dark }: { dark: boolean }) {
  const { token } = theme.useToken();
  useLayoutEffect(() => {
    const style = document.documentElement.style;
    for (const [name, key] of Object.entries(THEME_VARIABLES)) style.setProperty(name, String(token[key]));
    // a warning as text: the kit's warning yellow is too pale on white, so the light theme takes its deepest gold
    style.setProperty('--orv-warning-text', dark ? token.colorWarningText : token.gold9);
  }, [token, dark]);
  return null;
}
