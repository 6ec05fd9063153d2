/** Small records for the tests of the spaces, links and search views. */
import type { SwitchTarget } from '../search/switch_targets';
import type { RoomSummary, SpaceChild, SpaceLink } from './records';

/** A joined ordinary room named after its id's local part. */
export function testRoom(id: string, extra: Partial<RoomSummary> = {}): RoomSummary {
  return {
    id,
    name: id.slice(1, id.indexOf(':')),
    avatarUrl: null,
    isDirect: false,
    isInvite: false,
    isSpace: false,
    isVoice: false,
    isTombstoned: false,
    unreadNotifications: 0,
    unreadMentions: 0,
    markedUnread: false,
    ...extra,
  };
}

export function testLink(roomId: string, extra: Partial<SpaceLink> = {}): SpaceLink {
  return { roomId, suggested: false, timestamp: 0, via: ['s.org'], ...extra };
}

export function testChild(id: string, extra: Partial<SpaceChild> = {}): SpaceChild {
  return { id, name: id, memberCount: 1, isSpace: false, joined: false, via: ['s.org'], suggested: false, ...extra };
}

export function testTarget(roomId: string, kind: SwitchTarget['kind'], extra: Partial<SwitchTarget> = {}): SwitchTarget {
  return { roomId, name: roomId, kind, isVoice: false, avatarMxc: null, unread: 0, highlight: false, lastActiveTs: 0, ...extra };
}
