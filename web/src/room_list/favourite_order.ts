/** Favourite order: the numeric `order` of a room's `m.favourite` tag, between 0 and 1. */
import type { RoomTagContent } from '../state/room_records';

export const FAVOURITE_TAG = 'm.favourite';
export const LOW_PRIORITY_TAG = 'm.lowpriority';

/** The room's favourite order; values that are not finite or lie outside 0 to 1 count as none. */
export function favouriteOrderOf(content: RoomTagContent | undefined): number | undefined {
  const order = content?.tags?.[FAVOURITE_TAG]?.order;
  return typeof order === 'number' && Number.isFinite(order) && order >= 0 && order <= 1 ? order : undefined;
}

/** The orders for a new order of n favourites: room i gets (i + 1) / (n + 1); only those that
 * change. */
export function favouriteWrites(
  ids: readonly string[],
  current: ReadonlyMap<string, number | undefined>,
): Map<string, number> {
  const writes = new Map<string, number>();
  ids.forEach((id, i) => {
    const order = (i + 1) / (ids.length + 1);
    if (current.get(id) !== order) writes.set(id, order);
  });
  return writes;
}
