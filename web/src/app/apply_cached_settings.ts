import { setLanguage } from '../i18n/i18n';
import type { HalvorClient } from '../rpc';
import {
  SYNCED_SETTINGS_TYPE,
  applySyncedSettings,
  flattenSynced,
  newsOnly,
  readSeenSettings,
  rememberSeenSettings,
  validateSyncedSettings,
} from '../settings/synced_settings';

/** Starts the interface in the account's synced look before the first sync, from the copy the
 * core keeps; a failure reads as nothing. Values this device took up before are not applied
 * again, so a change made here that was not written yet survives a restart. */
export async function applyCachedSettings(client: HalvorClient): Promise<void> {
  let content: unknown = null;
  try {
    content = await client.cachedAccountData(SYNCED_SETTINGS_TYPE);
  } catch {
    return;
  }
  if (content === null) return;
  const userId = client.userId<string>();
  const settings = validateSyncedSettings(content);
  applySyncedSettings(newsOnly(settings, readSeenSettings(userId)), setLanguage);
  rememberSeenSettings(userId, flattenSynced(settings));
}
