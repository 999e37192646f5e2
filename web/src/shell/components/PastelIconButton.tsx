import Button, { type ButtonProps } from 'antd/es/button';
import Tooltip from 'antd/es/tooltip';
import type { ReactNode } from 'react';

export type PastelVariant = 'delete' | 'edit' | 'blue' | 'orange' | 'green';

const VARIANTS: Record<PastelVariant, { background: string; borderColor: string; color: string }> = {
  delete: { background: '#fff1f0', borderColor: '#ffccc7', color: '#a8071a' },
  edit: { background: '#f6ffed', borderColor: '#b7eb8f', color: '#237804' },
  blue: { background: '#e6f4ff', borderColor: '#91caff', color: '#0958d9' },
  orange: { background: '#fff7e6', borderColor: '#ffd591', color: '#d46b08' },
  green: { background: '#e6fffb', borderColor: '#87e8de', color: '#08979c' },
};

type Props = Omit<ButtonProps, 'title' | 'variant'> & {
  variant?: PastelVariant | string;
  title?: string;
  tooltip?: ReactNode;
  icon: ReactNode;
};

export function PastelIconButton({ variant = 'edit', title, tooltip, icon, style, ...rest }: Props) {
  const colours = VARIANTS[variant as PastelVariant] ?? VARIANTS.edit;
  const button = (
    <Button
      {...rest}
      aria-label={title}
      icon={icon}
      style={{ width: 25, height: 25, minWidth: 25, padding: 0, borderRadius: 9, ...colours, ...style }}
    />
  );
  const tip = tooltip ?? title;
  return tip ? <Tooltip title={tip}>{button}</Tooltip> : button;
}

export default PastelIconButton;
