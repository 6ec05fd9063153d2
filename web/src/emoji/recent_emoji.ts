/** The recently used emoji, synced in account data: newest first, each with its use count. */

export const RECENT_EMOJI_TYPE = 'm.recent_emoji';
export const RECENT_LIMIT = 30;

export interface RecentEmoji {
  /** The character, or the shortcode between colons for a pack image. */
  emoji: string;
  label?: string;
  /** The pack image's `mxc://` address. */
  url?: string;
  total: number;
}

/** The list of the account-data content; malformed entries are left out. */
export function readRecent(content: unknown): RecentEmoji[] {
  const list = (content as { recent_emoji?: unknown } | null | undefined)?.recent_emoji;
  if (!Array.isArray(list)) return [];
  const out: RecentEmoji[] = [];
  for (const item of list) {
    if (typeof item !== 'object' || item === null) continue;
    const { emoji, label, url, total } = item as Record<string, unknown>;
    if (typeof emoji !== 'string' || emoji === '' || out.some((known) => known.emoji === emoji)) continue;
    out.push({
      emoji,
      ...(typeof label === 'string' ? { label } : {}),
      ...(typeof url === 'string' && url.startsWith('mxc://') ? { url } : {}),
      total: typeof total === 'number' && Number.isFinite(total) && total > 0 ? Math.floor(total) : 1,
    });
  }
  return out.slice(0, RECENT_LIMIT);
}

/** The item moved to the front with its count raised by one; the list cut to its limit. */
export function recordRecent(list: readonly RecentEmoji[], item: Omit<RecentEmoji, 'total'>): RecentEmoji[] {
  const previous = list.find((known) => known.emoji === item.emoji);
  const next = { ...item, total: (previous?.total ?? 0) + 1 };
  return [next, ...list.filter((known) => known.emoji !== item.emoji)].slice(0, RECENT_LIMIT);
}

export function recentContent(list: readonly RecentEmoji[]): { recent_emoji: RecentEmoji[] } {
  return { recent_emoji: [...list] };
}
