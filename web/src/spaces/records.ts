/** The space records the spaces views read: the hierarchy of a space, with the room and space
 * records of the rooms domain. */

export type { RoomSummary, SpaceLink, SpaceNode, SpaceSummary } from '../state/room_records';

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
