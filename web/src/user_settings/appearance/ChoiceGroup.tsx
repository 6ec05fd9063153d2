import { useId, type KeyboardEvent } from 'react';

import { classNames } from '../../kit/class_names';

export interface Choice<T extends string> {
  value: T;
  label: string;
}

/** A row of mutually exclusive choices (a radio group): arrow keys move the choice. */
export function ChoiceGroup<T extends string>({
  label,
  value,
  choices,
  onChange,
}: {
  label: string;
  value: T;
  choices: readonly Choice<T>[];
  onChange(value: T): void;
}) {
  const name = useId();
  const step = (event: KeyboardEvent, index: number) => {
    const delta = event.key === 'ArrowRight' || event.key === 'ArrowDown' ? 1 : event.key === 'ArrowLeft' || event.key === 'ArrowUp' ? -1 : 0;
    if (delta === 0) return;
    event.preventDefault();
    const next = choices[(index + delta + choices.length) % choices.length];
    onChange(next.value);
    const group = event.currentTarget.parentElement;
    (group?.querySelector(`[data-value="${next.value}"]`) as HTMLElement | null)?.focus();
  };
  return (
    <div className="hv-appearance-choices" role="radiogroup" aria-label={label} id={name}>
      {choices.map((choice, index) => (
        <button
          key={choice.value}
          type="button"
          role="radio"
          data-value={choice.value}
          aria-checked={choice.value === value}
          tabIndex={choice.value === value ? 0 : -1}
          className={classNames('hv-appearance-choice', choice.value === value && 'hv-appearance-choice-on')}
          onClick={() => onChange(choice.value)}
          onKeyDown={(event) => step(event, index)}
        >
          {choice.label}
        </button>
      ))}
    </div>
  );
}
