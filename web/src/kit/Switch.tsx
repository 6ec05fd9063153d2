import type { ReactNode } from 'react';

import { classNames } from './class_names';

export interface SwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  size?: 'sm' | 'md';
  disabled?: boolean;
  label?: string;
  id?: string;
}

/** An on/off control. */
export function Switch({ checked, onChange, size = 'md', disabled, label, id }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      id={id}
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      className={classNames('hv-switch', `hv-switch-${size}`, checked && 'hv-switch-on')}
      onClick={() => onChange(!checked)}
    >
      <span className="hv-switch-thumb" />
    </button>
  );
}

export interface SettingsRowProps {
  label: ReactNode;
  note?: ReactNode;
  children: ReactNode;
}

/** A settings line: label and note on one side, the control on the other. */
export function SettingsRow({ label, note, children }: SettingsRowProps) {
  return (
    <div className="hv-settings-row">
      <div className="hv-settings-row-text">
        <div className="hv-settings-row-label">{label}</div>
        {note != null && <div className="hv-settings-row-note">{note}</div>}
      </div>
      <div className="hv-settings-row-control">{children}</div>
    </div>
  );
}
