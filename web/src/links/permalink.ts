/** Reading and writing Matrix permalinks (`https://matrix.to/#/…`) and `matrix:` URIs. Links are
 * untrusted text: a reader answers a target only for the forms below and nothing otherwise, and
 * never decides on its own to navigate anywhere. */

/** The host the Matrix standard uses for permalinks. */
export const PERMALINK_HOST = 'matrix.to';
const PERMALINK_BASE = `https://${PERMALINK_HOST}/#/`;

export type PermalinkTarget =
  | { kind: 'user'; userId: string }
  | { kind: 'room'; roomIdOrAlias: string; eventId: string | null; viaServers: string[] };

export interface RoomAddress {
  roomIdOrAlias: string;
  viaServers: string[];
}

/** URI-decodes a part; a part that does not decode stays as it is. */
function decodePart(part: string): string {
  try {
    return decodeURIComponent(part);
  } catch {
    return part;
  }
}

/** The non-empty `via` values of a query text, in order. */
function viaOf(query: string): string[] {
  try {
    return new URLSearchParams(query).getAll('via').filter((value) => value !== '');
  } catch {
    return [];
  }
}

function isRoomSigil(text: string): boolean {
  return text.startsWith('!') || text.startsWith('#');
}

/** A room alias names its server; a room id does in older room versions only, the newer ones
 * being an opaque hash after the "!". */
function isRoomIdentifier(text: string): boolean {
  return text.startsWith('#') ? text.includes(':') : text.startsWith('!') && text.length > 1;
}

/** The target of a permalink's fragment ("#/!room:server/$event?via=…", with or without the
 * leading "#" and "/"), or null. */
export function parsePermalinkFragment(fragment: string): PermalinkTarget | null {
  let rest = fragment;
  if (rest.startsWith('#')) rest = rest.slice(1);
  if (rest.startsWith('/')) rest = rest.slice(1);
  if (rest === '') return null;
  const question = rest.indexOf('?');
  const path = question < 0 ? rest : rest.slice(0, question);
  const query = question < 0 ? '' : rest.slice(question + 1);
  const [first = '', second = ''] = path.split('/').slice(0, 2).map(decodePart);
  if (first.startsWith('@') && first.includes(':')) return { kind: 'user', userId: first };
  if (isRoomIdentifier(first)) {
    return {
      kind: 'room',
      roomIdOrAlias: first,
      eventId: second.startsWith('$') ? second : null,
      viaServers: viaOf(query),
    };
  }
  return null;
}

/** Whether the address is an absolute https or http address on the permalink host or one of
 * its subdomains; answers the parsed address when it is. */
function permalinkAddress(address: string): URL | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  const host = url.hostname.toLowerCase();
  if (host !== PERMALINK_HOST && !host.endsWith(`.${PERMALINK_HOST}`)) return null;
  return url;
}

/** Whether an address is a permalink at all (its host is the permalink host). */
export function isPermalink(address: string): boolean {
  return permalinkAddress(address) !== null;
}

/** The target of an absolute permalink address, or null for any other address. */
export function parsePermalinkUrl(address: string): PermalinkTarget | null {
  const url = permalinkAddress(address);
  return url ? parsePermalinkFragment(url.hash) : null;
}

/** The sigil a `matrix:` URI's type segment stands for. */
const MATRIX_URI_TYPES: Record<string, string> = { r: '#', roomid: '!', u: '@', e: '$' };

/** A `matrix:` URI ("matrix:r/alias:server", "matrix:roomid/id:server/e/event?via=…",
 * "matrix:u/user:server") as a target, or null. The identifiers come back with their sigils. */
export function parseMatrixUri(text: string): PermalinkTarget | null {
  if (!text.toLowerCase().startsWith('matrix:')) return null;
  const body = text.slice('matrix:'.length).replace(/#.*$/, '');
  const question = body.indexOf('?');
  const path = question < 0 ? body : body.slice(0, question);
  const query = question < 0 ? '' : body.slice(question + 1);
  const parts = path.split('/').map(decodePart);
  const [type = '', id = '', eventType = '', event = ''] = parts;
  const sigil = MATRIX_URI_TYPES[type];
  if (!sigil || sigil === '$' || id === '') return null;
  const identifier = sigil + id;
  if (sigil !== '@' && !isRoomIdentifier(identifier)) return null;
  if (sigil === '@' && !id.includes(':')) return null;
  if (sigil === '@') return parts.length === 2 ? { kind: 'user', userId: identifier } : null;
  const eventId = MATRIX_URI_TYPES[eventType] === '$' && event !== '' ? `$${event}` : null;
  return { kind: 'room', roomIdOrAlias: identifier, eventId, viaServers: viaOf(query) };
}

/** A room address as a user typed it: a room id or alias, a permalink, a "#/…" fragment or a
 * `matrix:` URI. Null when it is none of these or names no room. */
export function parseRoomAddress(typed: string): RoomAddress | null {
  const text = typed.trim();
  if (text === '') return null;
  if (text.toLowerCase().startsWith('matrix:')) {
    const target = parseMatrixUri(text);
    return target?.kind === 'room' ? { roomIdOrAlias: target.roomIdOrAlias, viaServers: target.viaServers } : null;
  }
  let path: string | null = null;
  if (permalinkAddress(text)) {
    path = new URL(text).hash.replace(/^#\/?/, '');
  } else if (isAbsoluteAddress(text)) {
    return null;
  } else if (text.startsWith('#/')) {
    path = text.slice(2);
  }
  if (path === null) return isRoomSigil(text) ? { roomIdOrAlias: text, viaServers: [] } : null;
  const question = path.indexOf('?');
  const query = question < 0 ? '' : path.slice(question + 1);
  const identifier = decodePart((question < 0 ? path : path.slice(0, question)).split('/')[0].trim());
  if (!isRoomSigil(identifier)) return null;
  return { roomIdOrAlias: identifier, viaServers: viaOf(query) };
}

function isAbsoluteAddress(text: string): boolean {
  if (!/^[a-z][a-z0-9+.-]*:\/\//i.test(text)) return false;
  try {
    new URL(text);
    return true;
  } catch {
    return false;
  }
}

/** The server part of an id: everything after its first ":". */
function serverOf(id: string): string {
  const colon = id.indexOf(':');
  return colon < 0 ? '' : id.slice(colon + 1);
}

function permalinkOf(identifier: string): string {
  return PERMALINK_BASE + encodeURIComponent(identifier);
}

function viaQuery(roomId: string): string {
  return roomId.startsWith('!') && serverOf(roomId) ? `?via=${encodeURIComponent(serverOf(roomId))}` : '';
}

/** A room's permalink: its canonical alias, else its id with the id's server as via. */
export function roomLink(room: { id: string; canonicalAlias?: string | null }): string {
  if (room.canonicalAlias) return permalinkOf(room.canonicalAlias);
  return permalinkOf(room.id) + viaQuery(room.id);
}

/** An event's permalink, with the room id's server as via. */
export function eventLink(roomId: string, eventId: string): string {
  return `${permalinkOf(roomId)}/${encodeURIComponent(eventId)}${viaQuery(roomId)}`;
}

export function userLink(userId: string): string {
  return permalinkOf(userId);
}

/** The via servers to join a room by its id or alias: the id's server, unless it is the own
 * server (then none). */
export function viaFor(roomIdOrAlias: string, ownServer: string): string[] {
  if (!isRoomSigil(roomIdOrAlias)) return [];
  const server = serverOf(roomIdOrAlias).toLowerCase();
  if (server === '' || server === ownServer.toLowerCase()) return [];
  return [server];
}
