/** How a directory entry shows: its title, its letter colour and its member count. */

export interface PublicRoom {
  id: string;
  alias?: string | null;
  name?: string | null;
  topic?: string | null;
  avatarUrl?: string | null;
  memberCount: number;
  isSpace: boolean;
  joinRule?: string | null;
}

export interface PublicRoomsPage {
  rooms: PublicRoom[];
  next?: string | null;
  total?: number | null;
}

export type DirectoryFilter = 'all' | 'rooms' | 'spaces';

export function cardTitle(room: PublicRoom): string {
  return room.name || room.alias || room.id;
}

/** The hue of the letter avatar: the first character's code point × 137.508, modulo 360. */
export function letterColour(title: string): string {
  const code = title.codePointAt(0) ?? 0;
  const hue = Math.round((code * 137.508) % 360);
  return `hsl(${hue}, 55%, 42%)`;
}

/** "999", "1.0k", "12.5k": from 1000 in thousands with one decimal. */
export function memberCountText(count: number): string {
  if (count < 1000) return String(count);
  return `${(count / 1000).toFixed(1)}k`;
}

/** The entries the filter keeps. */
export function filterRooms(rooms: readonly PublicRoom[], filter: DirectoryFilter, featured: boolean): PublicRoom[] {
  if (featured || filter === 'spaces') return rooms.filter((room) => room.isSpace);
  if (filter === 'rooms') return rooms.filter((room) => !room.isSpace);
  return [...rooms];
}

/** The via servers of one join attempt: the server of the alias or id, unless it is the own. */
export function joinAttempts(room: PublicRoom, ownServer: string): { target: string; via: string[] | null }[] {
  const attempts: { target: string; via: string[] | null }[] = [];
  for (const target of [room.alias, room.id]) {
    if (!target) continue;
    const colon = target.indexOf(':');
    const server = colon < 0 ? '' : target.slice(colon + 1);
    attempts.push({ target, via: server && server.toLowerCase() !== ownServer.toLowerCase() ? [server] : null });
  }
  return attempts;
}
