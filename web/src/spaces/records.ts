/** The room and space records the core sends, as the spaces, links and search views read them. */

export interface RoomSummary {
  id: string;
  name: string | null;
  avatarUrl: string | null;
  topic?: string | null;
  canonicalAlias?: string | null;
  isDirect: boolean;
  isInvite: boolean;
  isSpace: boolean;
  isVoice: boolean;
  isTombstoned: boolean;
  isKnocked?: boolean;
  isFavourite?: boolean;
  unreadNotifications: number;
  unreadMentions: number;
  markedUnread: boolean;
  lastActivity?: number | null;
  dmUserId?: string | null;
  dmUserName?: string | null;
  dmUserAvatar?: string | null;
  memberCount?: number;
}

/** One joined space of the space lists. */
export interface SpaceSummary {
  id: string;
  name: string;
  avatarUrl?: string | null;
  childrenCount?: number;
  memberCount?: number;
  topic?: string | null;
}

/** One child link of a space in the graph. */
export interface SpaceLink {
  roomId: string;
  order?: string | null;
  suggested: boolean;
  timestamp: number;
  via: string[];
}

/** One joined room of the space graph with its child links (none for an ordinary room). */
export interface SpaceNode {
  spaceId: string;
  children: SpaceLink[];
  canonicalParent?: string | null;
}

/** One room or space inside a space, as the server's hierarchy reports it. */
export interface SpaceChild {
  id: string;
  name: string;
  topic?: string | null;
  avatarUrl?: string | null;
  canonicalAlias?: string | null;
  memberCount: number;
  isSpace: boolean;
  joined: boolean;
  invited?: boolean;
  knocked?: boolean;
  via: string[];
  suggested: boolean;
  joinRule?: string | null;
  worldReadable?: boolean;
  childrenCount?: number;
}

export interface SpaceHierarchy {
  space: SpaceChild | null;
  children: SpaceChild[];
  /** False when the core stopped reading before the end. */
  complete: boolean;
}
