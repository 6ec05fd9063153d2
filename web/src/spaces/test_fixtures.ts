/** Small records for the tests of the spaces, links and search views. */
import type { SwitchTarget } from '../search/switch_targets';
import type { SpaceChild, SpaceLink } from './records';

/** A joined ordinary room named after its id's local part. */
export { room as testRoom } from '../room_list/test_rooms';

export function testLink(roomId: string, extra: Partial<SpaceLink> = {}): SpaceLink {
  return { roomId, suggested: false, timestamp: 0, via: ['s.org'], ...extra };
}

export function testChild(id: string, extra: Partial<SpaceChild> = {}): SpaceChild {
  return { id, name: id, memberCount: 1, isSpace: false, joined: false, via: ['s.org'], suggested: false, ...extra };
}

export function testTarget(roomId: string, kind: SwitchTarget['kind'], extra: Partial<SwitchTarget> = {}): SwitchTarget {
  return { roomId, name: roomId, kind, isVoice: false, avatarMxc: null, unread: 0, highlight: false, lastActiveTs: 0, ...extra };
}
