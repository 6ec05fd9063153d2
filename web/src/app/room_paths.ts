/** The addresses of rooms: "/space/", "/dm/" or "/r/" and the URI-encoded room id. */
import type { RoomSummary } from '../state/room_records';

export function roomPath(room: Pick<RoomSummary, 'id' | 'isSpace' | 'isDirect'>): string {
  const kind = room.isSpace ? 'space' : room.isDirect ? 'dm' : 'r';
  return `/${kind}/${encodeURIComponent(room.id)}`;
}

export function spacePath(spaceId: string): string {
  return `/space/${encodeURIComponent(spaceId)}`;
}
