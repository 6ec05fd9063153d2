/** The editable shortcuts as stored: one text per action over the platform's defaults. */
import { useCallback } from 'react';

import { defaultKeybinds, formatKeybind, KEYBINDS_KEY, parseKeybind, type KeybindAction } from '../../app/keybind';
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

/** The shortcuts with `text` given to `action`. One shortcut does one thing: another action that
 * had the same keys loses them (it could never fire, the first match wins). */
export function assignKeybind(keybinds: Keybinds, action: KeybindAction, text: string): Keybinds {
  const next = { ...keybinds, [action]: text };
  const wanted = formatKeybind(parseKeybind(text));
  if (wanted === '') return next;
  for (const other of Object.keys(next) as KeybindAction[])
    if (other !== action && formatKeybind(parseKeybind(next[other])) === wanted) next[other] = '';
  return next;
}

export function useKeybinds(): [Keybinds, (action: KeybindAction, text: string) => void] {
  const apple = isApplePlatform();
  const [stored, setStored] = useGlobalValue<unknown>(KEYBINDS_KEY, null);
  const keybinds = keybindsWithDefaults(stored, apple);
  const setKeybind = useCallback(
    (action: KeybindAction, text: string) => setStored(assignKeybind(keybindsWithDefaults(stored, apple), action, text)),
    [stored, setStored, apple],
  );
  return [keybinds, setKeybind];
}
