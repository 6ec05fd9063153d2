/** The live room list as the spaces, link and search views read it: one shared subscription of
 * the whole list (up to 5,000 rooms), folded from the core's diff batches. */
import { useMemo } from 'react';

import { applyListDiff, type ListDiff } from '../rpc';
import type { HalvorClient } from '../rpc';
import { perClient, SharedLive, useShared } from '../state/spaces';
import type { RoomSummary } from './records';

export const ROOM_LIST_PAGE_SIZE = 5000;

export const roomListOf = perClient(
  (client) =>
    new SharedLive<RoomSummary[]>([], (update) => {
      const subscription = client.watchRooms<ListDiff<RoomSummary>[]>(ROOM_LIST_PAGE_SIZE, (diffs) =>
        update((list) => applyListDiff(list, Array.isArray(diffs) ? diffs : [])),
      );
      return () => subscription.cancel();
    }),
);

/** Every room of the list, knocked rooms left out. */
export function useRoomList(client: HalvorClient): RoomSummary[] {
  const list = useShared(roomListOf(client));
  return useMemo(() => list.filter((room) => !room.isKnocked), [list]);
}

/** The room list by room id, knocked rooms included (they show as requested). */
export function useRoomsById(client: HalvorClient): Map<string, RoomSummary> {
  const list = useShared(roomListOf(client));
  return useMemo(() => new Map(list.map((room) => [room.id, room])), [list]);
}
