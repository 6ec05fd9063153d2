/** The live room and space state the spaces, link and search views read, in one place: the
 * room list, the joined spaces and the space graph of the signed-in client. */
import { useMemo } from 'react';

import { useClient } from '../app/client_context';
import { applyListDiff, type ListDiff } from '../rpc';
import { allSpacesOf, perClient, SharedLive, spaceGraphOf, topLevelSpacesOf, useShared } from '../state/spaces';
import type { RoomSummary, SpaceNode, SpaceSummary } from './records';

export const ROOM_LIST_PAGE_SIZE = 5000;

const roomListOf = perClient(
  (client) =>
    new SharedLive<RoomSummary[]>([], (update) => {
      const subscription = client.watchRooms<ListDiff<RoomSummary>[]>(ROOM_LIST_PAGE_SIZE, (diffs) =>
        update((list) => applyListDiff(list, Array.isArray(diffs) ? diffs : [])),
      );
      return () => subscription.cancel();
    }),
);

/** Every room of the list, knocked rooms left out. */
export function useLiveRooms(): RoomSummary[] {
  const list = useShared(roomListOf(useClient()));
  return useMemo(() => list.filter((room) => !room.isKnocked), [list]);
}

/** The room list by room id, knocked rooms included (they show as requested). */
export function useRoomsById(): Map<string, RoomSummary> {
  const list = useShared(roomListOf(useClient()));
  return useMemo(() => new Map(list.map((room) => [room.id, room])), [list]);
}

/** Whether the room list has arrived. */
export function useRoomsLoaded(): boolean {
  const live = roomListOf(useClient());
  useShared(live);
  return live.loaded;
}

/** The joined top-level spaces, in the core's order. */
export function useTopLevelSpaces(): SpaceSummary[] {
  return useShared(topLevelSpacesOf(useClient()));
}

/** Every joined space, sub-spaces included. */
export function useAllSpaces(): SpaceSummary[] {
  return useShared(allSpacesOf(useClient()));
}

/** The space graph: per joined room its child links and canonical parent. */
export function useSpaceGraph(): SpaceNode[] {
  return useShared(spaceGraphOf(useClient())).graph;
}
