/** Media a person chose to hide, by entry key: kept per account, at most 500 keys, the oldest
 * dropped first. */
export const HIDDEN_MEDIA_KEY = 'hv_hidden_media';
export const HIDDEN_MEDIA_LIMIT = 500;

export type HiddenMedia = Record<string, true>;

export function withHidden(hidden: HiddenMedia, keys: readonly string[]): HiddenMedia {
  const next: HiddenMedia = { ...hidden };
  for (const key of keys) {
    delete next[key];
    next[key] = true;
  }
  const all = Object.keys(next);
  for (const key of all.slice(0, Math.max(0, all.length - HIDDEN_MEDIA_LIMIT))) delete next[key];
  return next;
}

export function withoutHidden(hidden: HiddenMedia, keys: readonly string[]): HiddenMedia {
  const next: HiddenMedia = { ...hidden };
  for (const key of keys) delete next[key];
  return next;
}

export type MediaVisibility = 'always' | 'private' | 'never';

/** Whether the rule covers media in a room: "private" shows in direct chats and rooms that are
 * not public, and covers in public rooms, spaces and rooms not loaded yet. */
export function visibilityCovers(rule: MediaVisibility, room: { isDirect: boolean; isSpace: boolean; isPublic: boolean } | null): boolean {
  if (rule === 'always') return false;
  if (rule === 'never') return true;
  if (!room) return true;
  if (room.isDirect) return false;
  return room.isSpace || room.isPublic;
}
