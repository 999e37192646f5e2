import theme from 'antd/es/theme';
import type { GlobalToken } from 'antd/es/theme/interface';
import type { ReactNode } from 'react';

export type FormSectionTone = 'main' | 'pay' | 'party' | 'desc';

type ToneColours = { background: string; border: string; iconBox: string; color: string; title: string };

// Each tone comes from the theme's own palette, so a section stays readable in the dark theme too.
function toneColours(tone: FormSectionTone, t: GlobalToken): ToneColours {
  if (tone === 'pay') {
    return { background: t.colorSuccessBg, border: t.colorSuccessBorder, iconBox: t.colorSuccessBgHover, color: t.colorSuccessText, title: t.colorSuccessText };
  }
  if (tone === 'party') {
    return { background: t.colorWarningBg, border: t.colorWarningBorder, iconBox: t.colorWarningBgHover, color: t.colorWarningText, title: t.colorWarningText };
  }
  if (tone === 'desc') {
    return { background: t.colorFillQuaternary, border: t.colorBorderSecondary, iconBox: t.colorFillSecondary, color: t.colorTextSecondary, title: t.colorText };
  }
  return { background: t.colorPrimaryBg, border: t.colorPrimaryBorder, iconBox: t.colorPrimaryBgHover, color: t.colorPrimaryText, title: t.colorPrimaryText };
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
    <section className="form-section" style={{ background: t.background, border: `1px solid ${t.border}`, borderRadius: 12, padding: 12 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 10 }}>
        <span
          style={{
            width: 26, height: 26, borderRadius: 8, background: t.iconBox, color: t.color,
            display: 'inline-flex', alignItems: 'center', justifyContent: 'center', flex: 'none',
          }}
        >
          {icon}
        </span>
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
