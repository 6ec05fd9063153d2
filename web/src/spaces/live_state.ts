/** The live room and space state the spaces, link and search views read, in one place: the
 * room list, the joined spaces and the space graph of the signed-in client, from the page's
 * client state bridge. */
import { atom, useAtomValue } from 'jotai';
import { useMemo } from 'react';

import { rawRoomsAtRestAtom, roomsAtom, roomsLoadedAtom, spaceGraphAtom, spacesAtom } from '../state/rooms';
import type { RoomSummary, SpaceNode, SpaceSummary } from './records';

export { useAllSpaces } from '../hooks/all_spaces';

/** Every room of the list, knocked rooms and rooms left since the page loaded left out. */
export function useLiveRooms(): RoomSummary[] {
  return useAtomValue(roomsAtom);
}

const NO_ROOMS = atom<RoomSummary[]>([]);

/** The rooms while `active` (a dialog is open), none otherwise: a closed dialog is not drawn
 * again for every message. */
export function useLiveRoomsWhile(active: boolean): RoomSummary[] {
  return useAtomValue(active ? roomsAtom : NO_ROOMS);
}

/** The room list by room id, knocked rooms included (they show as requested). Not drawn again
 * when a message only moves a room's last activity, which no space view shows. */
export function useRoomsById(): Map<string, RoomSummary> {
  const raw = useAtomValue(rawRoomsAtRestAtom);
  return useMemo(() => new Map(raw.map((room) => [room.id, room])), [raw]);
}

/** Whether the client has loaded (its load state left "loading"). */
export function useRoomsLoaded(): boolean {
  return useAtomValue(roomsLoadedAtom);
}

/** The joined top-level spaces, in the core's order. */
export function useTopLevelSpaces(): SpaceSummary[] {
  return useAtomValue(spacesAtom);
}

/** The space graph: per joined room its child links and canonical parent. */
export function useSpaceGraph(): SpaceNode[] {
  return useAtomValue(spaceGraphAtom);
}
