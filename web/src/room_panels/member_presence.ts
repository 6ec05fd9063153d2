/** Presence and custom status of the users the members list and the profile popup show: each
 * user asked of the server once a minute while shown, at most the first 100 of a list. */
import { useQueries } from '@tanstack/react-query';

import { usePresenceSupported } from '../hooks/core_queries';
import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import type { Presence } from '../kit/Avatar';
import { PRESENCE_OVERRIDE_KEY } from '../room_list/UserPanel';
import { useAccountValue } from '../settings/local_value';
import { usePreferences } from '../settings/preferences';

const POLL_MS = 60_000;
const MOST_POLLED = 100;

export interface UserPresence {
  presence?: Presence;
  statusMsg?: string;
}

interface PresenceInfo {
  state?: string;
  statusMsg?: string | null;
}

/** Anything but the two known active states counts as offline. */
export function normalisePresence(info: PresenceInfo | null | undefined): UserPresence {
  if (!info) return {};
  const presence: Presence = info.state === 'online' || info.state === 'unavailable' ? info.state : 'offline';
  return info.statusMsg ? { presence, statusMsg: info.statusMsg } : { presence };
}

/** The users to poll: without the own user, each once, the first 100. */
export function polledUsers(userIds: readonly string[], ownUserId: string): string[] {
  return [...new Set(userIds)].filter((id) => id !== ownUserId).slice(0, MOST_POLLED);
}

function presenceQuery(client: ReturnType<typeof useOptionalClient>, userId: string, enabled: boolean) {
  return {
    queryKey: ['presence', userId] as const,
    queryFn: () => client!.presence<PresenceInfo | null>(userId),
    enabled: enabled && !!client,
    retry: false,
    staleTime: POLL_MS,
    refetchInterval: POLL_MS,
  };
}

/** Presence of the given users by id (the own user from the own choice); whether dots show. */
export function usePresenceOf(userIds: readonly string[]): { showDots: boolean; of(userId: string): UserPresence } {
  const client = useOptionalClient();
  const ownUserId = useOwnUserId();
  const supported = usePresenceSupported();
  const [preferences] = usePreferences();
  const [ownChoice] = useAccountValue<string>(PRESENCE_OVERRIDE_KEY, 'auto', ownUserId);
  const polled = polledUsers(userIds, ownUserId);
  const answers = useQueries({ queries: polled.map((id) => presenceQuery(client, id, supported)) });
  const byUser = new Map<string, UserPresence>();
  polled.forEach((id, index) => byUser.set(id, normalisePresence(answers[index]?.data)));
  const own: UserPresence = {
    presence: ownChoice === 'unavailable' || ownChoice === 'offline' ? ownChoice : 'online',
  };
  return {
    showDots: supported && preferences.showPresenceDots,
    of: (userId) => (userId === ownUserId ? own : (byUser.get(userId) ?? {})),
  };
}
