/** Room summaries for the room list's tests. */
import type { RoomSummary } from '../state/room_records';

export function room(id: string, extra: Partial<RoomSummary> = {}): RoomSummary {
  return {
    id,
    name: id.replace(/^!/, '').replace(/:.*/, ''),
    isDirect: false,
    isInvite: false,
    isSpace: false,
    isVoice: false,
    isTombstoned: false,
    isKnocked: false,
    isFavourite: false,
    unreadNotifications: 0,
    unreadMentions: 0,
    markedUnread: false,
    memberCount: 2,
    ...extra,
  };
}
