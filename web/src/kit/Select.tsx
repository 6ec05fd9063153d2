import { useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';

import { classNames } from './class_names';
import { IconCheck, IconChevronDown } from './icons';
import { Popover } from './Popover';

export interface SelectOption<T extends string> {
  value: T;
  label: ReactNode;
  disabled?: boolean;
}

export interface SelectProps<T extends string> {
  value: T;
  options: readonly SelectOption<T>[];
  onChange: (value: T) => void;
  surface?: 'field' | 'pill';
  label?: string;
  disabled?: boolean;
  id?: string;
}

/** The next enabled option from `from` in the direction, wrapping around; from nothing, the
 * first (down) or last (up) enabled one. */
export function stepHighlight(
  options: readonly { disabled?: boolean }[],
  from: number | null,
  direction: 1 | -1,
): number | null {
  const count = options.length;
  let index = from === null ? (direction === 1 ? -1 : count) : from;
  for (let step = 0; step < count; step++) {
    index = (index + direction + count) % count;
    if (!options[index].disabled) return index;
  }
  return null;
}

function edgeOption(options: readonly { disabled?: boolean }[], last: boolean): number | null {
  return stepHighlight(options, null, last ? -1 : 1);
}

/** A choice of one value: a button that opens a list box. */
export function Select<T extends string>({ value, options, onChange, surface = 'field', label, disabled, id }: SelectProps<T>) {
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState<number | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const listId = useId();
  const selected = options.findIndex((option) => option.value === value);

  const openList = () => {
    setHighlight(selected >= 0 && !options[selected].disabled ? selected : null);
    setOpen(true);
    requestAnimationFrame(() => list.current?.focus());
  };
  const close = (refocus: boolean) => {
    setOpen(false);
    setHighlight(null);
    if (refocus) button.current?.focus();
  };
  const choose = (index: number) => {
    const option = options[index];
    if (!option || option.disabled) return;
    onChange(option.value);
    close(true);
  };

  const onButtonKey = (event: KeyboardEvent) => {
    if (['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(event.key)) {
      event.preventDefault();
      openList();
    }
  };

  const onListKey = (event: KeyboardEvent) => {
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        setHighlight(stepHighlight(options, highlight, 1));
        return;
      case 'ArrowUp':
        event.preventDefault();
        setHighlight(stepHighlight(options, highlight, -1));
        return;
      case 'Home':
        event.preventDefault();
        setHighlight(edgeOption(options, false));
        return;
      case 'End':
        event.preventDefault();
        setHighlight(edgeOption(options, true));
        return;
      case 'Enter':
      case ' ':
        event.preventDefault();
        if (highlight === null) close(true);
        else choose(highlight);
        return;
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        close(true);
        return;
      case 'Tab':
        close(false);
        return;
    }
  };

  const current = selected >= 0 ? options[selected].label : null;
  return (
    <>
      <button
        ref={button}
        id={id}
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-label={label}
        disabled={disabled}
        className={classNames('hv-select', `hv-select-${surface}`)}
        onClick={() => (open ? close(true) : openList())}
        onKeyDown={onButtonKey}
      >
        <span className="hv-select-value">{current}</span>
        <IconChevronDown size={16} aria-hidden="true" />
      </button>
      <Popover anchor={button.current} open={open} onClose={() => close(false)} role="presentation" matchWidth maxHeight={320}>
        <ul
          ref={list}
          id={listId}
          role="listbox"
          tabIndex={-1}
          aria-label={label}
          aria-activedescendant={highlight !== null ? `${listId}-${highlight}` : undefined}
          className="hv-select-list"
          onKeyDown={onListKey}
        >
          {options.map((option, index) => (
            <li
              key={option.value}
              id={`${listId}-${index}`}
              role="option"
              aria-selected={index === selected}
              aria-disabled={option.disabled || undefined}
              className={classNames(
                'hv-select-option',
                index === highlight && 'hv-select-option-highlighted',
                option.disabled && 'hv-select-option-disabled',
              )}
              onPointerEnter={() => !option.disabled && setHighlight(index)}
              onClick={() => choose(index)}
            >
              <span>{option.label}</span>
              {index === selected && <IconCheck size={16} aria-hidden="true" />}
            </li>
          ))}
        </ul>
      </Popover>
    </>
  );
}
