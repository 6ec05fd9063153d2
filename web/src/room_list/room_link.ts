/** The shareable address of a room: its canonical alias, else its id with its server as via. */
import type { RoomSummary } from '../state/room_records';

export function roomPermalink(room: Pick<RoomSummary, 'id' | 'canonicalAlias'>): string {
  if (room.canonicalAlias) return `https://matrix.to/#/${encodeURIComponent(room.canonicalAlias)}`;
  const server = room.id.slice(room.id.indexOf(':') + 1);
  const via = server && room.id.includes(':') ? `?via=${encodeURIComponent(server)}` : '';
  return `https://matrix.to/#/${encodeURIComponent(room.id)}${via}`;
}
