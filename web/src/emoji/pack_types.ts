/** Where image packs live: room state of the stable type and of the older room-emotes type,
 * the personal pack and the favourite (enabled) rooms in account data, stable and older. */
import type { QueryClient } from '@tanstack/react-query';

export { LEGACY_PACK_TYPE, PACK_TYPE } from '../message_body/room_emoticons';

export const PERSONAL_PACK_TYPE = 'im.ponies.user_emotes';
export const FAVOURITE_PACKS_TYPE = 'm.image_pack.rooms';
export const LEGACY_FAVOURITE_PACKS_TYPE = 'im.ponies.emote_rooms';

/** State types whose change makes the gathered packs stale. */
export const PACK_STATE_TYPES: ReadonlySet<string> = new Set(['m.room.image_pack', 'im.ponies.room_emotes', 'm.space.parent']);

/** The cached reads of packs, dropped together after a pack is saved or changes elsewhere. */
export const PACK_QUERY_ROOTS = ['emojiPacks', 'roomPacks'] as const;

export function dropPackQueries(queries: QueryClient): void {
  for (const root of PACK_QUERY_ROOTS) void queries.invalidateQueries({ queryKey: [root] });
}
