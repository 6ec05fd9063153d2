/** The custom emoji of a room: the images of its image packs (room state of the stable type
 * and of the older room-emotes type, read together per state key) that may be used inline,
 * by shortcode. */

export const PACK_TYPE = 'm.room.image_pack';
export const LEGACY_PACK_TYPE = 'im.ponies.room_emotes';

/** [state key, content] pairs, as the core answers them. */
export type StatePairs = readonly (readonly [string, unknown])[];

type Fields = Record<string, unknown>;

const asObject = (value: unknown): Fields | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : null;

function usageOf(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const known = value.filter((usage) => usage === 'emoticon' || usage === 'sticker');
  return known.length > 0 ? known : null;
}

/** Shortcode → `mxc://` address of every image usable as an emoticon. The older type is read
 * first; within a pack the first event with an image of a shortcode wins, and across packs the
 * first pack. An image without its own usage takes its pack's; a pack without one allows both. */
export function roomEmoticons(legacy: StatePairs, stable: StatePairs): ReadonlyMap<string, string> {
  const contents = new Map<string, Fields[]>();
  for (const [stateKey, content] of [...legacy, ...stable]) {
    const fields = asObject(content);
    if (!fields) continue;
    contents.set(stateKey, [...(contents.get(stateKey) ?? []), fields]);
  }
  const emoticons = new Map<string, string>();
  for (const events of contents.values()) {
    const packUsage = events.map((event) => usageOf(asObject(event.pack)?.usage)).find((usage) => usage !== null) ?? ['emoticon', 'sticker'];
    const seen = new Set<string>();
    for (const event of events) {
      for (const [shortcode, value] of Object.entries(asObject(event.images) ?? {})) {
        const image = asObject(value);
        if (seen.has(shortcode) || typeof image?.url !== 'string') continue;
        seen.add(shortcode);
        const usage = usageOf(image.usage) ?? packUsage;
        if (usage.includes('emoticon') && image.url.startsWith('mxc://') && !emoticons.has(shortcode)) emoticons.set(shortcode, image.url);
      }
    }
  }
  return emoticons;
}
