import type { ReactNode } from 'react';

export type FormSectionTone = 'main' | 'pay' | 'party' | 'desc';

const TONES: Record<FormSectionTone, { background: string; border: string; iconBox: string; color: string; title: string }> = {
  main: { background: '#f2f7ff', border: '#1677ff2e', iconBox: '#1677ff1f', color: '#1677ff', title: '#1677ff' },
  pay: { background: '#f2fbf5', border: '#52c41a33', iconBox: '#52c41a24', color: '#3f9c1f', title: '#3f9c1f' },
  party: { background: '#fffaf0', border: '#faad1440', iconBox: '#faad1429', color: '#d48806', title: '#d48806' },
  desc: { background: '#fafafa', border: '#00000012', iconBox: '#0000000d', color: '#595959', title: '#595959' },
};

type Props = {
  tone?: FormSectionTone;
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
};

/** A bordered section of a form; its content lays out on the four-column form grid. */
export function FormSection({ tone = 'main', icon, title, description, children }: Props) {
  const t = TONES[tone] ?? TONES.main;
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
          {description ? <div style={{ fontSize: 11.5, color: '#8c8c8c' }}>{description}</div> : null}
        </div>
      </div>
      <div className="form-grid">{children}</div>
    </section>
  );
}

export default FormSection;
