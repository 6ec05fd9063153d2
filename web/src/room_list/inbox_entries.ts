/** The inbox's two lists: pending invites, and the unread mentions of every room. */
import { atom } from 'jotai';

import type { InviteInfo, RoomSummary, UnreadMention } from '../state/room_records';

/** Whether the inbox is open. */
export const inboxOpenAtom = atom(false);

export type InviteKind = 'space' | 'dm' | 'room';

export interface InviteEntry {
  room: RoomSummary;
  kind: InviteKind;
  inviterName: string | null;
  timestamp: number;
}

export interface MentionEntry {
  room: RoomSummary;
  mention: UnreadMention;
}

export const MENTION_LIMIT = 50;

export function inviteKind(room: Pick<RoomSummary, 'isSpace' | 'isDirect'>): InviteKind {
  return room.isSpace ? 'space' : room.isDirect ? 'dm' : 'room';
}

/** Every invite, newest first, with what is known of who sent it. */
export function inviteEntries(
  rooms: readonly RoomSummary[],
  infos: ReadonlyMap<string, InviteInfo | undefined>,
): InviteEntry[] {
  return rooms
    .filter((room) => room.isInvite)
    .map((room) => {
      const info = infos.get(room.id);
      return {
        room,
        kind: inviteKind(room),
        inviterName: info?.inviterName || info?.inviterId || null,
        timestamp: info?.timestamp ?? room.lastActivity ?? 0,
      };
    })
    .sort((a, b) => b.timestamp - a.timestamp);
}

/** Rooms whose mentions the inbox lists. */
export function mentionRooms(rooms: readonly RoomSummary[]): RoomSummary[] {
  return rooms.filter((room) => !room.isInvite && !room.isSpace && !room.isTombstoned && room.unreadMentions > 0);
}

/** The mentions of all rooms, newest first, at most fifty. */
export function mentionEntries(perRoom: readonly { room: RoomSummary; mentions: readonly UnreadMention[] }[]): MentionEntry[] {
  return perRoom
    .flatMap(({ room, mentions }) => mentions.map((mention) => ({ room, mention })))
    .sort((a, b) => b.mention.timestamp - a.mention.timestamp)
    .slice(0, MENTION_LIMIT);
}

/** A counter as a tab shows it. */
export function countText(count: number): string {
  return count > 99 ? '99+' : String(count);
}
