/** The name a dialog shows for the space it was opened for: from the joined spaces, else the
 * room list, else the id. */
import { useAllSpaces } from '../hooks/all_spaces';
import { useRoomSummary } from '../hooks/core_queries';
import { roomName } from '../state/room_records';

export function useSpaceName(spaceId: string | null): string {
  const spaces = useAllSpaces();
  const room = useRoomSummary(spaceId);
  if (!spaceId) return '';
  return spaces.find((space) => space.id === spaceId)?.name || (room ? roomName(room) : spaceId);
}
