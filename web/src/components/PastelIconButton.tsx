import { LoadingOutlined } from './icons';
import Button, { type ButtonProps } from 'antd/es/button';
import Tooltip from 'antd/es/tooltip';
import type { MouseEvent, ReactNode } from 'react';
import { TIP_ATTRIBUTE, useSharedPopups } from './SharedPopups';

export type PastelVariant = 'delete' | 'edit' | 'blue' | 'orange' | 'green';

// The colours are the style sheet's --pastel-* variables, which the dark
// theme sets to dark tints of the same hues.
const pastel = (name: string) => ({
  background: `var(--pastel-${name}-bg)`,
  borderColor: `var(--pastel-${name}-border)`,
  color: `var(--pastel-${name}-text)`,
});
const VARIANTS: Record<PastelVariant, { background: string; borderColor: string; color: string }> = {
  delete: pastel('delete'),
  edit: pastel('edit'),
  blue: pastel('blue'),
  orange: pastel('orange'),
  green: pastel('green'),
};

// .pastel-row-button in the style sheet takes the same colours.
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
  /** The tooltip's text when it says more than the button's name. */
  tooltip?: string;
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
  tooltip = title,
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
      {...(shared ? { [TIP_ATTRIBUTE]: tooltip } : null)}
      onClick={loading ? undefined : onClick}
    >
      {loading ? <LoadingOutlined /> : icon}
    </button>
  );
  return shared ? button : <Tooltip title={tooltip}>{button}</Tooltip>;
}
