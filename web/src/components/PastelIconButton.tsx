import LoadingOutlined from '@ant-design/icons/LoadingOutlined';
import Button, { type ButtonProps } from 'antd/es/button';
import Tooltip from 'antd/es/tooltip';
import type { MouseEvent, ReactNode } from 'react';
import { TIP_ATTRIBUTE, useSharedPopups } from './SharedPopups';

export type PastelVariant = 'delete' | 'edit' | 'blue' | 'orange' | 'green';

const VARIANTS: Record<PastelVariant, { background: string; borderColor: string; color: string }> = {
  delete: { background: '#fff1f0', borderColor: '#ffccc7', color: '#a8071a' },
  edit: { background: '#f6ffed', borderColor: '#b7eb8f', color: '#237804' },
  blue: { background: '#e6f4ff', borderColor: '#91caff', color: '#0958d9' },
  orange: { background: '#fff7e6', borderColor: '#ffd591', color: '#d46b08' },
  green: { background: '#e6fffb', borderColor: '#87e8de', color: '#08979c' },
};

// The colours are those of .pastel-row-button in the style sheet as well.
// One style object per variant, so a table of these buttons hands React the
// same object on every render instead of a fresh one per button.
const STYLES = Object.fromEntries(
  Object.entries(VARIANTS).map(([k, colours]) => [
    k,
    { width: 25, height: 25, minWidth: 25, padding: 0, borderRadius: 9, ...colours },
  ]),
) as Record<PastelVariant, NonNullable<ButtonProps['style']>>;

type Props = Omit<ButtonProps, 'title' | 'variant'> & {
  variant?: PastelVariant | string;
  title?: string;
  tooltip?: ReactNode;
  icon: ReactNode;
};

/**
 * A small square icon button in one of the pastel colours, its text shown as
 * a tooltip. Inside `SharedPopups` (the rows of a long table) a text tooltip
 * is the shared one, named on the button, rather than one mounted per button.
 */
export function PastelIconButton({ variant = 'edit', title, tooltip, icon, style, ...rest }: Props) {
  const shared = useSharedPopups();
  const colours = STYLES[variant as PastelVariant] ?? STYLES.edit;
  const tip = tooltip ?? title;
  const sharedTip = shared !== null && typeof tip === 'string';
  const button = (
    <Button
      {...rest}
      {...(sharedTip ? { [TIP_ATTRIBUTE]: tip } : null)}
      aria-label={title}
      icon={icon}
      style={style ? { ...colours, ...style } : colours}
    />
  );
  return tip && !sharedTip ? <Tooltip title={tip}>{button}</Tooltip> : button;
}

export default PastelIconButton;

type RowButtonProps = {
  variant?: PastelVariant;
  title: string;
  icon: ReactNode;
  loading?: boolean;
  disabled?: boolean;
  onClick?: (e: MouseEvent<HTMLButtonElement>) => void;
};

/**
 * The same square pastel button as a plain element, for the rows of long
 * tables: the kit's button brings its own theme look-up, click wave and style
 * registration to each of the several buttons of every row, which costs more
 * than the rest of the row together. Its look comes from the style sheet
 * (.pastel-row-button). While busy it shows a turning icon and takes no click.
 */
export function PastelRowButton({
  variant = 'edit',
  title,
  icon,
  loading = false,
  disabled = false,
  onClick,
}: RowButtonProps) {
  const shared = useSharedPopups();
  const button = (
    <button
      type="button"
      className={`pastel-row-button pastel-${VARIANTS[variant] ? variant : 'edit'}`}
      aria-label={title}
      aria-busy={loading || undefined}
      disabled={disabled}
      {...(shared ? { [TIP_ATTRIBUTE]: title } : null)}
      onClick={loading ? undefined : onClick}
    >
      {loading ? <LoadingOutlined /> : icon}
    </button>
  );
  return shared ? button : <Tooltip title={title}>{button}</Tooltip>;
}
