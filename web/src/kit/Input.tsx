import { useId, useState, type InputHTMLAttributes, type ReactNode, type TextareaHTMLAttributes } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from './class_names';
import { IconEye, IconEyeOff } from './icons';

interface FieldFrameProps {
  id: string;
  label?: ReactNode;
  helper?: ReactNode;
  error?: ReactNode;
  children: ReactNode;
}

/** Label, control, and below it the error in place of the helper text. */
function FieldFrame({ id, label, helper, error, children }: FieldFrameProps) {
  const note = error ?? helper;
  return (
    <div className={classNames('hv-field', error ? 'hv-field-invalid' : null)}>
      {label != null && (
        <label className="hv-field-label" htmlFor={id}>
          {label}
        </label>
      )}
      {children}
      {note != null && (
        <div id={`${id}-note`} className={error ? 'hv-field-error' : 'hv-field-helper'} role={error ? 'alert' : undefined}>
          {note}
        </div>
      )}
    </div>
  );
}

export interface InputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'size'> {
  label?: ReactNode;
  helper?: ReactNode;
  error?: ReactNode;
  leadingIcon?: ReactNode;
  /** For passwords: a toggle between hidden and plain text. */
  showPasswordToggle?: boolean;
}

export function Input({ label, helper, error, leadingIcon, showPasswordToggle, id, type = 'text', className, ...rest }: InputProps) {
  const { t } = useTranslation();
  const ownId = useId();
  const fieldId = id ?? ownId;
  const [plain, setPlain] = useState(false);
  const shownType = showPasswordToggle && plain ? 'text' : type;
  return (
    <FieldFrame id={fieldId} label={label} helper={helper} error={error}>
      <div className="hv-input-box">
        {leadingIcon != null && <span className="hv-input-icon">{leadingIcon}</span>}
        <input
          id={fieldId}
          type={shownType}
          aria-invalid={error ? true : undefined}
          aria-describedby={error != null || helper != null ? `${fieldId}-note` : undefined}
          {...rest}
          className={classNames('hv-input', className)}
        />
        {showPasswordToggle && (
          <button
            type="button"
            tabIndex={-1}
            className="hv-input-toggle"
            aria-label={plain ? t('common.hide') : t('common.show')}
            onClick={() => setPlain((value) => !value)}
          >
            {plain ? <IconEyeOff size={18} /> : <IconEye size={18} />}
          </button>
        )}
      </div>
    </FieldFrame>
  );
}

export interface TextAreaProps extends TextareaHTMLAttributes<HTMLTextAreaElement> {
  label?: ReactNode;
  helper?: ReactNode;
  error?: ReactNode;
}

export function TextArea({ label, helper, error, id, className, ...rest }: TextAreaProps) {
  const ownId = useId();
  const fieldId = id ?? ownId;
  return (
    <FieldFrame id={fieldId} label={label} helper={helper} error={error}>
      <textarea
        id={fieldId}
        aria-invalid={error ? true : undefined}
        aria-describedby={error != null || helper != null ? `${fieldId}-note` : undefined}
        {...rest}
        className={classNames('hv-input', 'hv-textarea', className)}
      />
    </FieldFrame>
  );
}
