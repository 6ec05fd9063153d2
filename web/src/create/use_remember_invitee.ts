/** After an invite or a new direct chat: the person goes first in the recent list, with their
 * name and avatar when their profile can be read. */
import { useCallback } from 'react';

import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import type { UserProfile } from '../hooks/core_queries';
import { useAccountValue } from '../settings/local_value';
import { RECENT_INVITES_KEY, withRecentInvitee, type RecentInvitee } from './recent_invites';

/** The server error codes of a user who does not take invites. */
export const INVITE_BLOCKED_CODES = ['M_INVITE_BLOCKED', 'ORG.MATRIX.MSC4155.INVITE_BLOCKED'];

export function isInviteBlocked(failure: unknown): boolean {
  const errcode = (failure as { errcode?: unknown } | null)?.errcode;
  return typeof errcode === 'string' && INVITE_BLOCKED_CODES.includes(errcode);
}

export function useRememberInvitee(): (userId: string) => Promise<void> {
  const client = useOptionalClient();
  const ownUserId = useOwnUserId();
  const [recent, setRecent] = useAccountValue<RecentInvitee[]>(RECENT_INVITES_KEY, [], ownUserId);
  return useCallback(
    async (userId: string) => {
      const profile = await client?.userProfile<UserProfile>(userId).catch(() => null);
      setRecent(
        withRecentInvitee(recent, {
          userId,
          displayName: profile?.displayName ?? null,
          avatarMxc: profile?.avatarUrl ?? null,
          timestamp: Date.now(),
        }),
      );
    },
    [client, recent, setRecent],
  );
}
