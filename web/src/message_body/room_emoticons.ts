/** Where a room keeps its image packs: room state of the stable type and of the older
 * room-emotes type, read together per state key. */

export const PACK_TYPE = 'm.room.image_pack';
export const LEGACY_PACK_TYPE = 'im.ponies.room_emotes';

/** [state key, content] pairs, as the core answers them. */
export type StatePairs = readonly (readonly [string, unknown])[];
