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
  type NavigationState,
} from '../room_list/navigation';
import { accountKey, readValue, writeValue } from '../settings/local_value';
import { roomsByIdAtom, roomsInSpacesAtom, spaceGraphAtom } from '../state/rooms';

export function useRouteLayout(): void {
  const location = useLocation();
  const store = useStore();
  const userId = useOwnUserId();
  const layout = useAtomValue(layoutAtom);
  const rooms = useAtomValue(roomsByIdAtom);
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
    const room = layout.currentRoomId ? rooms.get(layout.currentRoomId) : undefined;
    const next = rememberPlace(last, layout, location.pathname, room, inSpace, graph);
    if (next !== last) writeValue(key, next);
  }, [layout, location.pathname, rooms, inSpace, graph, userId]);
}
