/** Searching the pickers' categories: case-insensitive, trimmed, over labels, tags, shortcodes
 * and pack names. Within a category, items whose name begins with the query come first. */
import type { EmojiGroup, StandardEmoji } from './emoji_catalog';
import type { PackCategory, PackImage } from './packs';

export function normaliseQuery(query: string): string {
  return query.trim().toLowerCase();
}

/** Prefix matches before the rest, otherwise in their given order. */
function ranked<T>(items: readonly T[], names: (item: T) => string[], query: string): T[] {
  const starts = (item: T) => names(item).some((name) => name.toLowerCase().startsWith(query));
  return [...items.filter(starts), ...items.filter((item) => !starts(item))];
}

function emojiNames(emoji: StandardEmoji): string[] {
  return [emoji.label, ...emoji.shortcodes, ...emoji.tags];
}

export function matchesEmoji(emoji: StandardEmoji, query: string): boolean {
  return emojiNames(emoji).some((name) => name.toLowerCase().includes(query));
}

/** Standard groups holding only matches; empty groups are left out. */
export function searchGroups(groups: readonly EmojiGroup[], query: string): EmojiGroup[] {
  const wanted = normaliseQuery(query);
  if (!wanted) return [...groups];
  return groups
    .map((group) => ({ ...group, emojis: ranked(group.emojis.filter((emoji) => matchesEmoji(emoji, wanted)), emojiNames, wanted) }))
    .filter((group) => group.emojis.length > 0);
}

/** Pack categories holding the images whose shortcode, or whose pack name, contains the query. */
export function searchPacks(categories: readonly PackCategory[], query: string): PackCategory[] {
  const wanted = normaliseQuery(query);
  if (!wanted) return [...categories];
  return categories
    .map((category) => {
      const packMatches = category.name.toLowerCase().includes(wanted);
      const images = category.images.filter((image) => packMatches || image.shortcode.toLowerCase().includes(wanted));
      return { ...category, images: ranked(images, (image: PackImage) => [image.shortcode], wanted) };
    })
    .filter((category) => category.images.length > 0);
}
