/** The editable shortcuts as stored: one text per action over the platform's defaults. */
import { useCallback } from 'react';

import { defaultKeybinds, KEYBINDS_KEY, type KeybindAction } from '../../app/keybind';
import { platformOf } from '../../desktop/platform';
import { useGlobalValue } from '../../settings/local_value';

export type Keybinds = Record<KeybindAction, string>;

export function isApplePlatform(): boolean {
  return typeof navigator !== 'undefined' && platformOf(navigator.userAgent) === 'darwin';
}

/** The stored texts over the defaults; a stored entry that is not text reads as its default. */
export function keybindsWithDefaults(stored: unknown, apple: boolean): Keybinds {
  const result = defaultKeybinds(apple);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return result;
  for (const action of Object.keys(result) as KeybindAction[]) {
    const text = (stored as Record<string, unknown>)[action];
    if (typeof text === 'string') result[action] = text;
  }
  return result;
}

export function useKeybinds(): [Keybinds, (action: KeybindAction, text: string) => void] {
  const apple = isApplePlatform();
  const [stored, setStored] = useGlobalValue<unknown>(KEYBINDS_KEY, null);
  const keybinds = keybindsWithDefaults(stored, apple);
  const setKeybind = useCallback(
    (action: KeybindAction, text: string) => setStored({ ...keybindsWithDefaults(stored, apple), [action]: text }),
    [stored, setStored, apple],
  );
  return [keybinds, setKeybind];
}
