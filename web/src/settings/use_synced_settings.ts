import { useAtomValue } from 'jotai';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';

import { setLanguage } from '../i18n/i18n';
import type { HalvorClient } from '../rpc';
import { roomsLoadedAtom } from '../state/rooms';
import { THEME_KEY, resolveTheme } from '../theme/themes';
import { readValue, useGlobalValue } from './local_value';
import { PREFERENCES_KEY, usePreferences, withDefaults } from './preferences';
import {
  MESSAGE_LAYOUT_KEY,
  SYNCED_SETTINGS_TYPE,
  applySyncedSettings,
  readSeenSettings,
  rememberSeenSettings,
  type MessageLayout,
} from './synced_settings';
import { SyncedSettingsFollower, desiredSettings } from './synced_settings_follower';

export const DEFAULT_MESSAGE_LAYOUT: MessageLayout = 'modern';

/** This device's synced values as they are stored now. */
function storedDesired(language: string) {
  return desiredSettings(
    resolveTheme(readValue<unknown>(THEME_KEY, null)),
    readValue<string>(MESSAGE_LAYOUT_KEY, DEFAULT_MESSAGE_LAYOUT),
    language,
    withDefaults(readValue<unknown>(PREFERENCES_KEY, null)),
  );
}

/** Follows the account's synced settings once the room list has loaded, and writes this
 * device's changes back to them. */
export function useSyncedSettings(client: HalvorClient): void {
  const loaded = useAtomValue(roomsLoadedAtom);
  const { i18n } = useTranslation();
  const language = useRef(i18n.language);
  language.current = i18n.language;
  const follower = useRef<SyncedSettingsFollower | null>(null);
  const userId = client.userId<string>();

  useEffect(() => {
    if (!loaded) return;
    const made = new SyncedSettingsFollower({
      desired: () => storedDesired(language.current),
      apply: (settings) => applySyncedSettings(settings, setLanguage),
      write: (content) => client.setAccountData(SYNCED_SETTINGS_TYPE, content),
      seen: () => readSeenSettings(userId),
      remember: (values) => rememberSeenSettings(userId, values),
    });
    follower.current = made;
    const subscription = client.watchAccountData(SYNCED_SETTINGS_TYPE, (content: unknown) => made.receive(content));
    return () => {
      subscription.cancel();
      made.dispose();
      follower.current = null;
    };
  }, [client, userId, loaded]);

  // Subscribing re-renders on every local change; the signature tells a real one apart.
  useGlobalValue<unknown>(THEME_KEY, null);
  useGlobalValue<unknown>(MESSAGE_LAYOUT_KEY, DEFAULT_MESSAGE_LAYOUT);
  usePreferences();
  const signature = JSON.stringify(storedDesired(i18n.language));
  useEffect(() => {
    follower.current?.localChanged();
  }, [signature]);
}
