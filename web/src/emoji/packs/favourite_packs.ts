/** The favourite packs: rooms' packs the user enabled for every room, kept in account data
 * under two types (`rooms`: room id → state key → {}). Read merged, written to both. */

export type FavouriteId = string;

export function favouriteId(roomId: string, stateKey: string): FavouriteId {
  return `${roomId}/${stateKey}`;
}

function roomsOf(content: unknown): Record<string, Record<string, unknown>> {
  const rooms = (content as { rooms?: unknown } | null | undefined)?.rooms;
  return typeof rooms === 'object' && rooms !== null && !Array.isArray(rooms) ? (rooms as Record<string, Record<string, unknown>>) : {};
}

/** The older document first, then the stable one's entries per room added over it. */
export function readFavouritePacks(legacy: unknown, stable: unknown): Map<string, Set<string>> {
  const out = new Map<string, Set<string>>();
  for (const content of [legacy, stable]) {
    for (const [roomId, keys] of Object.entries(roomsOf(content))) {
      if (typeof keys !== 'object' || keys === null || Array.isArray(keys)) continue;
      const set = out.get(roomId) ?? new Set<string>();
      for (const stateKey of Object.keys(keys)) set.add(stateKey);
      out.set(roomId, set);
    }
  }
  return out;
}

export function favouritePacksContent(favourites: ReadonlyMap<string, ReadonlySet<string>>): { rooms: Record<string, Record<string, Record<string, never>>> } {
  const rooms: Record<string, Record<string, Record<string, never>>> = {};
  for (const [roomId, keys] of favourites) {
    if (keys.size === 0) continue;
    rooms[roomId] = Object.fromEntries([...keys].map((stateKey) => [stateKey, {}]));
  }
  return { rooms };
}

/** The favourites with one pack switched on or off. */
export function toggleFavouritePack(favourites: ReadonlyMap<string, ReadonlySet<string>>, roomId: string, stateKey: string): Map<string, Set<string>> {
  const out = new Map([...favourites].map(([room, keys]) => [room, new Set(keys)]));
  const keys = out.get(roomId) ?? new Set<string>();
  if (keys.has(stateKey)) keys.delete(stateKey);
  else keys.add(stateKey);
  out.set(roomId, keys);
  return out;
}
