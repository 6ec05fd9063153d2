/** The pages of the user settings dialog, in the order the navigation lists them. */

export type SettingsPageId =
  | 'account'
  | 'privacy'
  | 'emojis-stickers'
  | 'notifications'
  | 'appearance'
  | 'accessibility'
  | 'keybinds'
  | 'language'
  | 'sessions'
  | 'encryption'
  | 'developer'
  | 'about';

interface PageEntry {
  id: SettingsPageId;
  titleKey: string;
  /** A divider goes above this page in the navigation. */
  dividerBefore?: boolean;
}

export const SETTINGS_PAGES = [
  { id: 'account', titleKey: 'settings.account.title' },
  { id: 'privacy', titleKey: 'settings.privacy.title' },
  { id: 'emojis-stickers', titleKey: 'settings.emojisStickers.title' },
  { id: 'notifications', titleKey: 'settings.notifications.title' },
  { id: 'appearance', titleKey: 'settings.appearance.title', dividerBefore: true },
  { id: 'accessibility', titleKey: 'settings.accessibility.title' },
  { id: 'keybinds', titleKey: 'settings.keybinds.title' },
  { id: 'language', titleKey: 'settings.language.title' },
  { id: 'sessions', titleKey: 'settings.sessions.title', dividerBefore: true },
  { id: 'encryption', titleKey: 'settings.encryption.title' },
  { id: 'developer', titleKey: 'settings.developer.title' },
  { id: 'about', titleKey: 'settings.about.title' },
] as const satisfies readonly PageEntry[];

export type SettingsPage = (typeof SETTINGS_PAGES)[number];

/** The pages shown on this device: keyboard shortcuts only where there is a fine pointer (a
 * device with nothing but touch input has no keyboard to bind). */
export function visibleSettingsPages(hasFinePointer: boolean): SettingsPage[] {
  return SETTINGS_PAGES.filter((page) => page.id !== 'keybinds' || hasFinePointer);
}

/** Whether the device has a fine pointer (a mouse or a trackpad). */
export function deviceHasFinePointer(): boolean {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return true;
  return window.matchMedia('(any-pointer: fine)').matches || !window.matchMedia('(pointer: coarse)').matches;
}
