import { setLanguage } from '../i18n/i18n';
import type { HalvorClient } from '../rpc';
import { SYNCED_SETTINGS_TYPE, applySyncedSettings, validateSyncedSettings } from '../settings/synced_settings';

/** Starts the interface in the account's synced look before the first sync, from the copy the
 * core keeps; a failure reads as nothing. */
export async function applyCachedSettings(client: HalvorClient): Promise<void> {
  let content: unknown = null;
  try {
    content = await client.cachedAccountData(SYNCED_SETTINGS_TYPE);
  } catch {
    return;
  }
  if (content !== null) applySyncedSettings(validateSyncedSettings(content), setLanguage);
}
