/** The page's address of a room: "/space/", "/dm/" or "/r/" and the encoded id, by whether the
 * room is a space, a direct chat or neither. */
export type RoomPathKind = 'space' | 'dm' | 'room';

export function roomPath(roomId: string, kind: RoomPathKind): string {
  const prefix = kind === 'space' ? '/space/' : kind === 'dm' ? '/dm/' : '/r/';
  return prefix + encodeURIComponent(roomId);
}
