export const FONT_TOKEN = 'var(--font-family, "Vazirmatn FD", "Vazirmatn", sans-serif)';
export const FONT_CHOICES = ['Vazirmatn FD', 'Vazirmatn'] as const;

// The kit's default blue and red reach only about 4.1:1 (light) and 3.5:1
// (dark) as text or under white text, below the 4.5:1 that text needs. These
// seeds are the kit's own neighbouring shades that reach it: a deeper blue and
// red in the light theme; in the dark theme (whose algorithm darkens a seed) a
// lighter blue and red for text and outlines, while filled buttons keep the
// default blue under their white text and draw dark text on the light red, and
// the chosen menu entry is white on its blue.
export const LIGHT_COLOURS = { colorPrimary: '#0958d9', colorLink: '#0958d9', colorError: '#cf1322' } as const;
export const DARK_COLOURS = { colorPrimary: '#69b1ff', colorLink: '#69b1ff', colorError: '#ff7875' } as const;
export const DARK_COMPONENTS = {
  Button: { colorPrimary: '#1677ff', colorError: '#ffa39e', algorithm: true, dangerColor: 'rgba(0, 0, 0, 0.88)' },
  Menu: { itemSelectedColor: '#ffffff' },
} as const;
