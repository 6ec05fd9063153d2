/** The search field at the top of a picker, focused when the picker opens. */
import type { KeyboardEvent } from 'react';

import { IconSearch } from '../kit/icons';

export interface PickerSearchProps {
  value: string;
  label: string;
  onChange(value: string): void;
  onKeyDown?(event: KeyboardEvent<HTMLInputElement>): void;
}

export function PickerSearch({ value, label, onChange, onKeyDown }: PickerSearchProps) {
  return (
    <label className="hv-ep-search">
      <IconSearch size={16} aria-hidden="true" />
      <input autoFocus type="search" value={value} placeholder={label} aria-label={label} onChange={(event) => onChange(event.target.value)} onKeyDown={onKeyDown} />
    </label>
  );
}
