import { isLanguage, type Language } from '../i18n/languages';
import { THEME_KEY, isThemeName, type ThemeName } from '../theme/themes';
import { accountKey, readValue, writeValue } from './local_value';
import { PREFERENCES_KEY, withDefaults, type Preferences } from './preferences';

/** The global account-data event that carries the settings that follow the user. */
export const SYNCED_SETTINGS_TYPE = 'org.halvorsine.settings';
export const MESSAGE_LAYOUT_KEY = 'hv_message_layout';

export type MessageLayout = 'modern' | 'classic' | 'compact';

/** The preference fields that travel with the account. */
export const SYNCED_PREFERENCE_FIELDS = [
  'typingIndicators',
  'sendReadReceipts',
  'prettifyLinks',
  'markdown',
  'showRoomAvatars',
  'showPresenceDots',
  'colorUsernames',
  'mediaVisibility',
  'chatFontSize',
  'chatDensity',
  'uiDensity',
  'themedAppIcon',
] as const satisfies readonly (keyof Preferences)[];

export interface SyncedSettings {
  theme?: ThemeName;
  messageLayout?: MessageLayout;
  language?: string;
  preferences: Partial<Preferences>;
}

const DENSITIES = ['compact', 'default', 'spacious'];

function validField(field: (typeof SYNCED_PREFERENCE_FIELDS)[number], value: unknown): boolean {
  switch (field) {
    case 'mediaVisibility':
      return ['always', 'private', 'never'].includes(value as string);
    case 'chatFontSize':
      return Number.isInteger(value) && (value as number) >= 8 && (value as number) <= 48;
    case 'chatDensity':
    case 'uiDensity':
      return DENSITIES.includes(value as string);
    default:
      return typeof value === 'boolean';
  }
}

/** The valid part of the synced content; anything else is ignored. */
export function validateSyncedSettings(content: unknown): SyncedSettings {
  const settings: SyncedSettings = { preferences: {} };
  if (typeof content !== 'object' || content === null || Array.isArray(content)) return settings;
  const record = content as Record<string, unknown>;
  if (isThemeName(record.theme)) settings.theme = record.theme;
  if (['classic', 'modern', 'compact'].includes(record.messageLayout as string)) {
    settings.messageLayout = record.messageLayout as MessageLayout;
  }
  if (typeof record.language === 'string' && record.language.trim() !== '') settings.language = record.language;
  for (const field of SYNCED_PREFERENCE_FIELDS) {
    if (validField(field, record[field])) (settings.preferences as Record<string, unknown>)[field] = record[field];
  }
  return settings;
}

/** Applies synced values locally: theme, layout, the language when it is one of ours, and the
 * synced preference fields merged into the local record. */
export function applySyncedSettings(settings: SyncedSettings, setLanguage: (language: Language) => void): void {
  if (settings.theme) writeValue(THEME_KEY, settings.theme);
  if (settings.messageLayout) writeValue(MESSAGE_LAYOUT_KEY, settings.messageLayout);
  if (isLanguage(settings.language)) setLanguage(settings.language);
  if (Object.keys(settings.preferences).length > 0) {
    writeValue(PREFERENCES_KEY, { ...withDefaults(readValue(PREFERENCES_KEY, null)), ...settings.preferences });
  }
}

/** The synced values as one flat record, keyed as in the event's content. */
export function flattenSynced(settings: SyncedSettings): Record<string, unknown> {
  const flat: Record<string, unknown> = { ...settings.preferences };
  if (settings.theme !== undefined) flat.theme = settings.theme;
  if (settings.messageLayout !== undefined) flat.messageLayout = settings.messageLayout;
  if (settings.language !== undefined) flat.language = settings.language;
  return flat;
}

/** Where this device keeps, per account, the synced values it last took up or wrote. */
export const SYNCED_SEEN_KEY = 'hv_synced_settings_seen';

export function readSeenSettings(userId: string): Record<string, unknown> {
  const seen = readValue<unknown>(accountKey(SYNCED_SEEN_KEY, userId), null);
  return typeof seen === 'object' && seen !== null && !Array.isArray(seen) ? (seen as Record<string, unknown>) : {};
}

export function rememberSeenSettings(userId: string, values: Record<string, unknown>): void {
  writeValue(accountKey(SYNCED_SEEN_KEY, userId), values);
}

/** Only the values that changed since this device last saw the settings: a value it already
 * took up is no news, and applying it again would undo a change made here that has not been
 * written yet (a window closed within the write delay). */
export function newsOnly(settings: SyncedSettings, seen: Record<string, unknown>): SyncedSettings {
  const differs = (key: string, value: unknown) => seen[key] !== value;
  const news: SyncedSettings = { preferences: {} };
  if (settings.theme !== undefined && differs('theme', settings.theme)) news.theme = settings.theme;
  if (settings.messageLayout !== undefined && differs('messageLayout', settings.messageLayout)) {
    news.messageLayout = settings.messageLayout;
  }
  if (settings.language !== undefined && differs('language', settings.language)) news.language = settings.language;
  for (const [field, value] of Object.entries(settings.preferences)) {
    if (differs(field, value)) (news.preferences as Record<string, unknown>)[field] = value;
  }
  return news;
}
