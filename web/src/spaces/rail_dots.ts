/** The live badges of Home, Direct Messages and each space: the unread and mention dots of their
 * rooms and whether the user's own call is in one of them. Shared by the spaces bar and the
 * narrow window's tab bar. */
import { useAtomValue } from 'jotai';
import { useMemo } from 'react';

import { useCallState } from '../calls/call_context';
import { roomsInSpacesAtom } from '../state/rooms';
import { useRoomsById, useSpaceGraph } from './live_state';
import { directDot, homeDot, spaceDot, type Dot } from './rail_items';

export interface RailDots {
  home: Dot;
  direct: Dot;
  of(spaceId: string): Dot;
}

export function useRailDots(): RailDots {
  const rooms = useRoomsById();
  const graph = useSpaceGraph();
  const inSpaces = useAtomValue(roomsInSpacesAtom);
  const callRoomId = useCallState().roomId;
  return useMemo(
    () => ({
      home: homeDot(rooms, inSpaces, callRoomId),
      direct: directDot(rooms, callRoomId),
      of: (spaceId: string) => spaceDot(spaceId, graph, rooms, callRoomId),
    }),
    [rooms, graph, inSpaces, callRoomId],
  );
}
