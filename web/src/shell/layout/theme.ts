export const FONT_TOKEN = 'var(--font-family, "Vazirmatn FD", "Vazirmatn", sans-serif)';
export const FONT_CHOICES = ['Vazirmatn FD', 'Vazirmatn'] as const;
