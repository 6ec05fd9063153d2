import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from './class_names';
import { Spinner } from './Spinner';
import { Tooltip } from './Tooltip';

export type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'ghost';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: 'sm' | 'md' | 'lg';
  fullWidth?: boolean;
  /** Disabled, with a spinner and the loading text (or its own label). */
  loading?: boolean;
  keepLabelWhileLoading?: boolean;
  tooltip?: ReactNode;
}

export function Button({
  variant = 'primary',
  size = 'md',
  fullWidth,
  loading,
  keepLabelWhileLoading,
  tooltip,
  disabled,
  className,
  children,
  type = 'button',
  ...rest
}: ButtonProps) {
  const { t } = useTranslation();
  const button = (
    <button
      type={type}
      {...rest}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      className={classNames('hv-button', `hv-button-${variant}`, `hv-button-${size}`, fullWidth && 'hv-button-full', className)}
    >
      {loading ? (
        <>
          <Spinner size={size === 'sm' ? 14 : 16} />
          <span>{keepLabelWhileLoading ? children : t('common.loading')}</span>
        </>
      ) : (
        children
      )}
    </button>
  );
  return tooltip ? <Tooltip content={tooltip}>{button}</Tooltip> : button;
}
