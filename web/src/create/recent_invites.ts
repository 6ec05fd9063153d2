/** The people the user invited or started chats with lately, kept per account, most recent
 * first, each once, at most 20. */
export const RECENT_INVITES_KEY = 'hv_recent_invites';
export const RECENT_INVITES_LIMIT = 20;

export interface RecentInvitee {
  userId: string;
  displayName: string | null;
  avatarMxc: string | null;
  timestamp: number;
}

/** The list with `invitee` put first (replacing an older entry of the same user). */
export function withRecentInvitee(list: readonly RecentInvitee[], invitee: RecentInvitee): RecentInvitee[] {
  return [invitee, ...list.filter((entry) => entry.userId !== invitee.userId)].slice(0, RECENT_INVITES_LIMIT);
}
