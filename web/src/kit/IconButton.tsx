import type { ButtonHTMLAttributes, ReactNode } from 'react';

import { classNames } from './class_names';
import { Tooltip } from './Tooltip';

export interface IconButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  /** What the button does, for assistive technology (and the tooltip unless one is given). */
  label: string;
  size?: 'xs' | 'sm' | 'md' | 'lg';
  active?: boolean;
  danger?: boolean;
  bordered?: boolean;
  tooltip?: ReactNode | false;
  children: ReactNode;
}

export function IconButton({
  label,
  size = 'md',
  active,
  danger,
  bordered,
  tooltip,
  className,
  type = 'button',
  children,
  ...rest
}: IconButtonProps) {
  const button = (
    <button
      type={type}
      aria-label={label}
      aria-pressed={active === undefined ? undefined : active}
      {...rest}
      className={classNames(
        'hv-icon-button',
        `hv-icon-button-${size}`,
        active && 'hv-icon-button-active',
        danger && 'hv-icon-button-danger',
        bordered && 'hv-icon-button-bordered',
        className,
      )}
    >
      {children}
    </button>
  );
  if (tooltip === false) return button;
  return <Tooltip content={tooltip ?? label}>{button}</Tooltip>;
}
