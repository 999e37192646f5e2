import theme from 'antd/es/theme';
import type { GlobalToken } from 'antd/es/theme/interface';
import type { ReactNode } from 'react';

export type FormSectionTone = 'main' | 'pay' | 'party' | 'desc';

type ToneColours = { background: string; border: string; iconBox: string; color: string; title: string };

const PALETTES = { main: 'blue', pay: 'green', party: 'gold' } as const;

/** Whether the tokens are those of a dark theme (its container is dark). */
export function isDarkToken(t: GlobalToken): boolean {
  return parseInt(t.colorBgContainer.replace('#', '').slice(0, 2), 16) < 128;
}

// Each tone comes from one of the theme's palettes: its palest shade behind
// (the darkest in the dark theme) and, for the heading, a shade that keeps
// 4.5:1 on it (the darkest in the light theme, a light one in the dark).
function toneColours(tone: FormSectionTone, t: GlobalToken): ToneColours {
  if (tone === 'desc') {
    return {
      background: t.colorFillQuaternary,
      border: t.colorBorderSecondary,
      iconBox: t.colorFillSecondary,
      color: t.colorTextSecondary,
      title: t.colorText,
    };
  }
  const p = PALETTES[tone];
  const shade = (n: number) => String(t[`${p}${n}` as keyof GlobalToken]);
  const strong = shade(isDarkToken(t) ? 8 : 9);
  return { background: shade(1), border: shade(3), iconBox: shade(2), color: strong, title: strong };
}

type Props = {
  tone?: FormSectionTone;
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
};

/** A bordered section of a form; its content lays out on the four-column form grid. */
export function FormSection({ tone = 'main', icon, title, description, children }: Props) {
  const { token } = theme.useToken();
  const t = toneColours(tone, token);
  return (
    <section
      className="form-section"
      style={{ background: t.background, border: `1px solid ${t.border}`, borderRadius: 12, padding: 12 }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 10 }}>
        {/* A section without an icon shows no empty box in its place. */}
        {icon ? (
          <span
            style={{
              width: 26,
              height: 26,
              borderRadius: 8,
              background: t.iconBox,
              color: t.color,
              display: 'inline-flex',
              alignItems: 'center',
              justifyContent: 'center',
              flex: 'none',
            }}
          >
            {icon}
          </span>
        ) : null}
        <div>
          <div style={{ fontSize: 13.5, fontWeight: 700, color: t.title }}>{title}</div>
          {description ? <div style={{ fontSize: 11.5, color: token.colorTextSecondary }}>{description}</div> : null}
        </div>
      </div>
      <div className="form-grid">{children}</div>
    </section>
  );
}

export default FormSection;
