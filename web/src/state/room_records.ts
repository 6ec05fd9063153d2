/** The records of the rooms domain as the core sends them. */

export type NotificationMode = 'all' | 'mentions' | 'mute';

export interface RoomSummary {
  id: string;
  name?: string | null;
  topic?: string | null;
  avatarUrl?: string | null;
  canonicalAlias?: string | null;
  isDirect: boolean;
  isInvite: boolean;
  isSpace: boolean;
  isVoice: boolean;
  isTombstoned: boolean;
  isEncrypted?: boolean;
  isKnocked: boolean;
  isFavourite: boolean;
  unreadNotifications: number;
  unreadMentions: number;
  markedUnread: boolean;
  lastActivity?: number | null;
  dmUserId?: string | null;
  dmUserName?: string | null;
  dmUserAvatar?: string | null;
  memberCount: number;
  notificationMode?: NotificationMode | null;
  callParticipants?: string[];
}

export interface SpaceSummary {
  id: string;
  name: string;
  avatarUrl?: string | null;
  memberCount: number;
  topic?: string | null;
}

export interface SpaceLink {
  roomId: string;
  via: string[];
  suggested: boolean;
  order?: string | null;
  timestamp: number;
}

export interface SpaceNode {
  spaceId: string;
  children: SpaceLink[];
  canonicalParent?: string | null;
}

/** The scope of home sections. */
export const HOME_SCOPE = 'home-space';

export interface RoomSection {
  tag: string;
  name: string;
  /** The space the section belongs to, or "home-space". */
  spaceId: string;
  aboveRooms: boolean;
}

export interface StateChange {
  roomId: string;
  eventType: string;
  stateKey: string;
}

export interface InviteInfo {
  inviterId: string;
  inviterName?: string | null;
  inviterAvatar?: string | null;
  timestamp?: number | null;
}

export interface UnreadMention {
  eventId: string;
  sender: string;
  senderName?: string | null;
  timestamp: number;
}

/** The content of a room's `m.tag` account data: tag name → tag info. */
export interface RoomTagContent {
  tags?: Record<string, { order?: unknown } | null | undefined>;
}

/** The room's display name: its name, else for a direct chat the partner, else its id. */
export function roomName(room: Pick<RoomSummary, 'id' | 'name' | 'dmUserName' | 'dmUserId' | 'isDirect'>): string {
  if (room.name) return room.name;
  if (room.isDirect) return partnerName(room);
  return room.id;
}

/** The partner of a direct chat: the display name, else the localpart of the id. */
export function partnerName(room: Pick<RoomSummary, 'id' | 'dmUserName' | 'dmUserId'>): string {
  if (room.dmUserName) return room.dmUserName;
  if (room.dmUserId) return localpart(room.dmUserId);
  return room.id;
}

export function localpart(userId: string): string {
  const colon = userId.indexOf(':');
  return userId.slice(userId.startsWith('@') ? 1 : 0, colon < 0 ? undefined : colon);
}

/** Unread count: the notifications, or 1 for a room marked unread without any. */
export function unreadCount(room: Pick<RoomSummary, 'unreadNotifications' | 'markedUnread'>): number {
  const count = room.unreadNotifications ?? 0;
  return count === 0 && room.markedUnread ? 1 : count;
}

export function hasMention(room: Pick<RoomSummary, 'unreadMentions'>): boolean {
  return (room.unreadMentions ?? 0) > 0;
}
