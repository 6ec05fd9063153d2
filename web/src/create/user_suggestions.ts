/** The candidates of the user autocomplete: recent invitees and direct-chat partners, filtered
 * as the user types, then the user directory's answers. */
import type { RoomSummary } from '../state/room_records';
import type { RecentInvitee } from './recent_invites';

export interface UserSuggestion {
  userId: string;
  displayName: string | null;
  avatarMxc: string | null;
  source: 'recent' | 'directory';
}

/** What a typed full user id must look like to be taken as it is. */
export const USER_ID_PATTERN = /^@[^:\s]+:\S+$/;

export const RECENT_SHOWN_WHILE_TYPING = 3;
export const RECENT_SHOWN_EMPTY = 20;

function localpart(userId: string): string {
  const colon = userId.indexOf(':');
  return colon < 0 ? userId.slice(1) : userId.slice(1, colon);
}

/** The recent invitees, then the partners of direct chats (the user left out), each once. */
export function recentCandidates(
  recent: readonly RecentInvitee[],
  rooms: readonly RoomSummary[],
  ownUserId: string,
): UserSuggestion[] {
  const seen = new Set<string>([ownUserId]);
  const out: UserSuggestion[] = [];
  for (const entry of recent) {
    if (seen.has(entry.userId)) continue;
    seen.add(entry.userId);
    out.push({ userId: entry.userId, displayName: entry.displayName, avatarMxc: entry.avatarMxc, source: 'recent' });
  }
  for (const room of rooms) {
    const partner = room.isDirect ? room.dmUserId : null;
    if (!partner || seen.has(partner)) continue;
    seen.add(partner);
    out.push({
      userId: partner,
      displayName: room.dmUserName || localpart(partner),
      avatarMxc: room.dmUserAvatar ?? null,
      source: 'recent',
    });
  }
  return out;
}

/** The candidates whose name or id holds the typed text (case-insensitive). */
export function filterCandidates(candidates: readonly UserSuggestion[], typed: string): UserSuggestion[] {
  const needle = typed.trim().toLowerCase();
  if (needle === '') return [...candidates];
  return candidates.filter(
    (candidate) =>
      candidate.userId.toLowerCase().includes(needle) || (candidate.displayName ?? '').toLowerCase().includes(needle),
  );
}
