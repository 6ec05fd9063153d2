/** The shortcuts the page always has, for the keybinds page's reference list. "Mod" is the
 * platform modifier (Ctrl, or Command on Apple platforms). */

import type { ParseKeys } from 'i18next';

type KeybindText = ParseKeys;

export interface FixedShortcut {
  labelKey: KeybindText;
  /** Alternatives, each a list of keys pressed together. */
  keys: readonly (readonly string[])[];
}

export interface ShortcutGroup {
  titleKey: KeybindText;
  shortcuts: readonly FixedShortcut[];
}

const k = (labelKey: KeybindText, ...keys: string[][]): FixedShortcut => ({ labelKey, keys });

export const FIXED_SHORTCUTS: readonly ShortcutGroup[] = [
  {
    titleKey: 'settings.keybinds.groupGeneral',
    shortcuts: [
      k('settings.keybinds.searchGlobal', ['Mod', 'K']),
      k('settings.keybinds.searchInRoom', ['Mod', 'F']),
      k('settings.keybinds.openInbox', ['Mod', 'I']),
      k('settings.keybinds.openPinned', ['Mod', 'P']),
      k('settings.keybinds.createJoinSpace', ['Mod', 'Shift', 'N']),
      k('settings.keybinds.showHelp', ['Mod', '/']),
    ],
  },
  {
    titleKey: 'settings.keybinds.groupNavigation',
    shortcuts: [
      k('settings.keybinds.navigateRooms', ['Alt', '↑'], ['Alt', '↓']),
      k('settings.keybinds.navigateSpaces', ['Mod', 'Alt', '↑'], ['Mod', 'Alt', '↓']),
    ],
  },
  {
    titleKey: 'settings.keybinds.groupComposer',
    shortcuts: [
      k('settings.keybinds.close', ['Esc']),
      k('settings.keybinds.send', ['Enter']),
      k('settings.keybinds.newLine', ['Shift', 'Enter']),
      k('settings.keybinds.bold', ['Mod', 'B']),
      k('settings.keybinds.italic', ['Mod', 'I']),
      k('settings.keybinds.strikethrough', ['Mod', 'Shift', 'S']),
      k('settings.keybinds.inlineCode', ['Mod', 'E']),
      k('settings.keybinds.editMessage', ['↑'], ['↓']),
      k('settings.keybinds.emojiPicker', ['Mod', ';']),
      k('settings.keybinds.acceptSuggestion', ['Tab']),
    ],
  },
];

const APPLE_KEYS: Record<string, string> = { Mod: '⌘', Alt: '⌥', Shift: '⇧' };
const OTHER_KEYS: Record<string, string> = { Mod: 'Ctrl' };

/** A key's name as the platform writes it. */
export function platformKeyName(key: string, apple: boolean): string {
  return (apple ? APPLE_KEYS : OTHER_KEYS)[key] ?? key;
}
