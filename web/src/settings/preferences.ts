import { useCallback } from 'react';

import { useGlobalValue } from './local_value';

/** The local preferences record; a missing field reads as its default. */
export interface Preferences {
  typingIndicators: boolean;
  notificationSounds: boolean;
  notificationBanners: boolean;
  sendReadReceipts: boolean;
  prettifyLinks: boolean;
  markdown: boolean;
  showRoomAvatars: boolean;
  showPresenceDots: boolean;
  colorUsernames: boolean;
  autoplayGifs: boolean;
  mediaVisibility: 'always' | 'private' | 'never';
  reducedMotion: 'system' | 'on' | 'off';
  chatFontSize: number;
  chatDensity: 'compact' | 'default' | 'spacious';
  uiDensity: 'compact' | 'default' | 'spacious';
  uiScale: 'auto' | 'desktop' | 'touch';
  reducedMotionApplied: 'system' | 'on' | 'off' | null;
  themedAppIcon: boolean;
  excludeInsecureSessions: boolean;
  pushToTalk: boolean;
}

export const PREFERENCES_KEY = 'hv_preferences';

export const DEFAULT_PREFERENCES: Readonly<Preferences> = {
  typingIndicators: true,
  notificationSounds: true,
  notificationBanners: false,
  sendReadReceipts: true,
  prettifyLinks: false,
  markdown: true,
  showRoomAvatars: true,
  showPresenceDots: true,
  colorUsernames: true,
  autoplayGifs: false,
  mediaVisibility: 'always',
  reducedMotion: 'system',
  chatFontSize: 15,
  chatDensity: 'default',
  uiDensity: 'default',
  uiScale: 'auto',
  reducedMotionApplied: null,
  themedAppIcon: false,
  excludeInsecureSessions: false,
  pushToTalk: false,
};

/** The stored record over the defaults (anything but an object reads as nothing stored). */
export function withDefaults(stored: unknown): Preferences {
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return { ...DEFAULT_PREFERENCES };
  return { ...DEFAULT_PREFERENCES, ...(stored as Partial<Preferences>) };
}

/** The preferences and a setter that merges changed fields into them. */
export function usePreferences(): [Preferences, (change: Partial<Preferences>) => void] {
  const [stored, setStored] = useGlobalValue<unknown>(PREFERENCES_KEY, null);
  const preferences = withDefaults(stored);
  const update = useCallback(
    (change: Partial<Preferences>) => setStored({ ...withDefaults(stored), ...change }),
    [stored, setStored],
  );
  return [preferences, update];
}
