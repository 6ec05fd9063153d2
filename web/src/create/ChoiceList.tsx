/** A small set of exclusive choices, each with a title and a line of explanation, as radio
 * buttons that arrow keys move between. */
import type { ReactNode } from 'react';

import { classNames } from '../kit/class_names';

export interface Choice<T extends string> {
  value: T;
  title: string;
  note?: string;
  icon?: ReactNode;
}

export interface ChoiceListProps<T extends string> {
  label: string;
  value: T;
  choices: Choice<T>[];
  onChange(value: T): void;
  disabled?: boolean;
  /** Side by side (the room type) instead of one under the other. */
  row?: boolean;
}

export function ChoiceList<T extends string>({ label, value, choices, onChange, disabled, row }: ChoiceListProps<T>) {
  return (
    <fieldset className={classNames('hv-choices', row && 'hv-choices-row')} disabled={disabled}>
      <legend className="hv-field-label">{label}</legend>
      {choices.map((choice) => (
        <label key={choice.value} className={classNames('hv-choice', choice.value === value && 'hv-choice-on')}>
          <input
            type="radio"
            className="hv-choice-input"
            checked={choice.value === value}
            onChange={() => onChange(choice.value)}
          />
          {choice.icon && <span className="hv-choice-icon">{choice.icon}</span>}
          <span className="hv-choice-text">
            <span className="hv-choice-title">{choice.title}</span>
            {choice.note && <span className="hv-choice-note">{choice.note}</span>}
          </span>
        </label>
      ))}
    </fieldset>
  );
}
