/** Keeps the layout state in step with the route, before painting, and remembers the last
 * place of each sidebar view. */
import { useAtomValue, useStore } from 'jotai';
import { useEffect, useLayoutEffect } from 'react';
import { useLocation } from 'react-router';

import { useOwnUserId } from '../hooks/use_client';
import {
  LAST_ROOMS_KEY,
  layoutAtom,
  layoutForRoute,
  persistLayout,
  rememberPlace,
  type LastRooms,
  type RoomPlace,
  type NavigationState,
} from '../room_list/navigation';
import { accountKey, readValue, writeValue } from '../settings/local_value';
import { useRoomSummaryPart } from '../hooks/core_queries';
import { roomsInSpacesAtom, spaceGraphAtom } from '../state/rooms';
import type { RoomSummary } from '../state/room_records';

/** Where the open room belongs: a message into it changes none of it. */
const placeOf = (room: RoomSummary | undefined): RoomPlace | undefined =>
  room && {
    id: room.id,
    isInvite: room.isInvite,
    isTombstoned: room.isTombstoned,
    isDirect: room.isDirect,
    isSpace: room.isSpace,
  };

export function useRouteLayout(): void {
  const location = useLocation();
  const store = useStore();
  const userId = useOwnUserId();
  const layout = useAtomValue(layoutAtom);
  const room = useRoomSummaryPart(layout.currentRoomId, placeOf);
  const inSpace = useAtomValue(roomsInSpacesAtom);
  const graph = useAtomValue(spaceGraphAtom);

  useLayoutEffect(() => {
    const next = layoutForRoute(
      location.pathname,
      location.state as NavigationState | null,
      store.get(layoutAtom),
      store.get(spaceGraphAtom),
    );
    store.set(layoutAtom, next);
    if (userId) persistLayout(next, userId);
  }, [location.pathname, location.state, store, userId]);

  useEffect(() => {
    if (!userId) return;
    const key = accountKey(LAST_ROOMS_KEY, userId);
    const last = readValue<LastRooms>(key, {});
    const next = rememberPlace(last, layout, location.pathname, room, inSpace, graph);
    if (next !== last) writeValue(key, next);
  }, [layout, location.pathname, room, inSpace, graph, userId]);
}
