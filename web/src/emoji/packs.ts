/** The image packs a room may use, as the core gathers them (the personal pack, the room's
 * own, its parent spaces' and the packs of rooms the user enabled), turned into what the
 * pickers offer: emoji categories, sticker groups and the custom emoji by shortcode. */

export interface PackImage {
  shortcode: string;
  url: string;
  body: string | null;
  emoticon: boolean;
  sticker: boolean;
}

export interface EmojiPack {
  id: string;
  name: string;
  avatarUrl: string | null;
  roomId: string | null;
  images: PackImage[];
}

/** One picker category of pack images. */
export interface PackCategory {
  id: string;
  name: string;
  avatarUrl: string | null;
  images: PackImage[];
}

/** Only `mxc://` images are offered: an outside address would have every reader fetch it. */
export function isMediaAddress(url: unknown): url is string {
  return typeof url === 'string' && /^mxc:\/\/[^/]+\/[^/]+/.test(url);
}

const byShortcode = (a: PackImage, b: PackImage) => a.shortcode.localeCompare(b.shortcode);

/** Images of one use, grouped by pack name (packs sorted by name, images by shortcode); within
 * a group the first image of a shortcode wins. */
export function packCategories(packs: readonly EmojiPack[], use: 'emoticon' | 'sticker'): PackCategory[] {
  const groups = new Map<string, PackCategory>();
  for (const pack of packs) {
    for (const image of pack.images) {
      if (!image[use] || !isMediaAddress(image.url)) continue;
      const group = groups.get(pack.name) ?? { id: `pack-${pack.name}`, name: pack.name, avatarUrl: pack.avatarUrl, images: [] };
      if (!group.images.some((known) => known.shortcode === image.shortcode)) group.images.push(image);
      groups.set(pack.name, group);
    }
  }
  return [...groups.values()]
    .map((group) => ({ ...group, images: [...group.images].sort(byShortcode) }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** The order in which packs claim a shortcode: the enabled rooms' packs, the personal pack,
 * the room's own packs, then the parent spaces' (in the order the core found them). */
function claimOrder(packs: readonly EmojiPack[], roomId: string | null, enabled: ReadonlySet<string>): EmojiPack[] {
  const rank = (pack: EmojiPack) => {
    if (pack.id === 'user') return 1;
    if (roomId !== null && pack.roomId === roomId) return 2;
    if (enabled.has(pack.id)) return 0;
    return 3;
  };
  return packs.map((pack, index) => ({ pack, index })).sort((a, b) => rank(a.pack) - rank(b.pack) || a.index - b.index).map(({ pack }) => pack);
}

/** Shortcode → `mxc://` address of every custom emoji, the first pack in claim order winning. */
export function customEmoji(packs: readonly EmojiPack[], roomId: string | null, enabled: ReadonlySet<string>): Map<string, string> {
  const found = new Map<string, string>();
  for (const pack of claimOrder(packs, roomId, enabled)) {
    for (const image of pack.images) {
      if (image.emoticon && isMediaAddress(image.url) && !found.has(image.shortcode)) found.set(image.shortcode, image.url);
    }
  }
  return found;
}

/** The enabled packs of the favourites document: room id + "/" + state key. */
export function enabledPackIds(...contents: unknown[]): Set<string> {
  const ids = new Set<string>();
  for (const content of contents) {
    const rooms = (content as { rooms?: unknown } | null | undefined)?.rooms;
    if (typeof rooms !== 'object' || rooms === null) continue;
    for (const [roomId, keys] of Object.entries(rooms)) {
      if (typeof keys !== 'object' || keys === null) continue;
      for (const stateKey of Object.keys(keys)) ids.add(`${roomId}/${stateKey}`);
    }
  }
  return ids;
}
