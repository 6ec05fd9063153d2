/** Which page of the user settings dialog is open, or null while it is closed. Other views open
 * the dialog at a page of their choice (the keyboard help at "keybinds", the title bar's
 * encryption warning at "encryption" or "sessions"). */
import { atom, useSetAtom } from 'jotai';

import type { SettingsPageId } from './settings_pages';

export const userSettingsOpenAtom = atom<SettingsPageId | null>(null);

/** Opens the dialog at the given page ("account" unless told). */
export function useOpenUserSettings(): (page?: SettingsPageId) => void {
  const setOpen = useSetAtom(userSettingsOpenAtom);
  return (page = 'account') => setOpen(page);
}
