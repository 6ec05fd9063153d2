/** The places the finders (global search, room picker) can go to: every joined room, direct
 * chat and space, with their order of activity, the prefix filter and the name matching. */
import type { RoomSummary, SpaceSummary } from '../spaces/records';
import { localpart, unreadCount } from '../state/room_records';

export type TargetKind = 'dm' | 'room' | 'space';

export interface SwitchTarget {
  roomId: string;
  name: string;
  kind: TargetKind;
  isVoice: boolean;
  avatarMxc: string | null;
  unread: number;
  highlight: boolean;
  lastActiveTs: number;
}

export const UNKNOWN_NAME = '(unknown)';

function roomTarget(room: RoomSummary): SwitchTarget {
  const dm = room.isDirect;
  const name = dm
    ? room.dmUserName || (room.dmUserId ? localpart(room.dmUserId) : '') || room.name || UNKNOWN_NAME
    : room.name || UNKNOWN_NAME;
  return {
    roomId: room.id,
    name,
    kind: dm ? 'dm' : 'room',
    isVoice: room.isVoice,
    avatarMxc: (dm ? room.dmUserAvatar : room.avatarUrl) ?? null,
    unread: unreadCount(room),
    highlight: room.unreadMentions > 0,
    lastActiveTs: typeof room.lastActivity === 'number' ? room.lastActivity : 0,
  };
}

function spaceTarget(space: SpaceSummary): SwitchTarget {
  return {
    roomId: space.id,
    name: space.name || UNKNOWN_NAME,
    kind: 'space',
    isVoice: false,
    avatarMxc: space.avatarUrl ?? null,
    unread: 0,
    highlight: false,
    lastActiveTs: 0,
  };
}

/** The targets: rooms and direct chats of the room list (no invitations, no spaces, no
 * replaced rooms), then every joined space. */
export function switchTargets(rooms: readonly RoomSummary[], spaces: readonly SpaceSummary[]): SwitchTarget[] {
  const out = rooms.filter((room) => !room.isInvite && !room.isSpace && !room.isTombstoned).map(roomTarget);
  const seen = new Set(out.map((target) => target.roomId));
  for (const space of spaces) if (!seen.has(space.id)) out.push(spaceTarget(space));
  return out;
}

/** Mentions first, then more unread, then more recent activity. */
export function compareActivity(a: SwitchTarget, b: SwitchTarget): number {
  if (a.highlight !== b.highlight) return a.highlight ? -1 : 1;
  if (a.unread !== b.unread) return b.unread - a.unread;
  return b.lastActiveTs - a.lastActiveTs;
}

export function byActivity(targets: readonly SwitchTarget[]): SwitchTarget[] {
  return [...targets].sort(compareActivity);
}

const PREFIXES: Record<string, TargetKind> = { '#': 'room', '@': 'dm', '*': 'space' };

export interface ParsedQuery {
  /** The kind a prefix asks for, or null without one. */
  kind: TargetKind | null;
  /** The rest, trimmed and lower-cased. */
  text: string;
}

export function parseQuery(raw: string): ParsedQuery {
  const kind = PREFIXES[raw.charAt(0)] ?? null;
  return { kind, text: (kind ? raw.slice(1) : raw).trim().toLowerCase() };
}

/** The targets whose name contains the query (lower-cased); names that begin with it first,
 * then by activity. An empty query keeps every target, by activity. */
export function matchTargets(targets: readonly SwitchTarget[], text: string): SwitchTarget[] {
  const matching = text === '' ? [...targets] : targets.filter((target) => target.name.toLowerCase().includes(text));
  return matching.sort((a, b) => {
    if (text !== '') {
      const aStarts = a.name.toLowerCase().startsWith(text);
      if (aStarts !== b.name.toLowerCase().startsWith(text)) return aStarts ? -1 : 1;
    }
    return compareActivity(a, b);
  });
}

/** The targets sorted by name in the page's language. */
export function byName(targets: readonly SwitchTarget[]): SwitchTarget[] {
  return [...targets].sort((a, b) => a.name.localeCompare(b.name));
}

/** A text cut into plain and marked pieces: every case-insensitive occurrence of the query,
 * left to right without overlaps, is marked. An empty query marks nothing. */
export function markQuery(text: string, query: string): { text: string; marked: boolean }[] {
  const needle = query.toLowerCase();
  if (needle === '') return [{ text, marked: false }];
  const haystack = text.toLowerCase();
  const pieces: { text: string; marked: boolean }[] = [];
  let from = 0;
  for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) {
    if (at > from) pieces.push({ text: text.slice(from, at), marked: false });
    pieces.push({ text: text.slice(at, at + needle.length), marked: true });
    from = at + needle.length;
  }
  if (from < text.length) pieces.push({ text: text.slice(from), marked: false });
  return pieces;
}

export const SNIPPET_LEAD = 30;
export const SNIPPET_LENGTH = 140;

/** A message body shortened around the first match: whitespace runs become one blank, the text
 * starts 30 characters before the match ("..." in front when cut) and is 140 characters long. */
export function messageSnippet(body: string, query: string): string {
  const flat = body.replace(/\s+/g, ' ');
  const at = query === '' ? -1 : flat.toLowerCase().indexOf(query.toLowerCase());
  const start = at > SNIPPET_LEAD ? at - SNIPPET_LEAD : 0;
  return (start > 0 ? '...' : '') + flat.slice(start, start + SNIPPET_LENGTH);
}

/** Moves a highlight by a step within `count` rows, held at both ends. */
export function moveHighlight(index: number, step: number, count: number): number {
  if (count <= 0) return 0;
  return Math.min(count - 1, Math.max(0, index + step));
}
