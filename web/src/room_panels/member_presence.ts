/** Presence and custom status of the users the members list and the profile popup show: what
 * the page-wide poller found for the users it polls, and for any other user shown, that user
 * asked of the server once a minute while shown (at most the first 100 of a list). */
import { useQueries } from '@tanstack/react-query';
import { useAtomValue } from 'jotai';

import { usePresenceSupported } from '../hooks/core_queries';
import { useOptionalClient, useOwnUserId } from '../hooks/use_client';
import type { Presence } from '../kit/Avatar';
import { PRESENCE_OVERRIDE_KEY } from '../room_list/UserPanel';
import { useAccountValue } from '../settings/local_value';
import { usePreferences } from '../settings/preferences';
import { normalisedState, pagePolledUsersAtom, polledUsers, presenceMapsAtom, PRESENCE_POLL_MS, type PresenceInfo } from '../settings/presence_polling';

export { polledUsers };

export interface UserPresence {
  presence?: Presence;
  statusMsg?: string;
}

/** Anything but the two known active states counts as offline. */
export function normalisePresence(info: PresenceInfo | null | undefined): UserPresence {
  if (!info) return {};
  const presence: Presence = normalisedState(info.state);
  return info.statusMsg ? { presence, statusMsg: info.statusMsg } : { presence };
}

function presenceQuery(client: ReturnType<typeof useOptionalClient>, userId: string, enabled: boolean) {
  return {
    queryKey: ['presence', userId] as const,
    queryFn: () => client!.presence<PresenceInfo | null>(userId),
    enabled: enabled && !!client,
    retry: false,
    staleTime: PRESENCE_POLL_MS,
    refetchInterval: PRESENCE_POLL_MS,
  };
}

/** Presence of the given users by id (the own user from the own choice); whether dots show. */
export function usePresenceOf(userIds: readonly string[]): { showDots: boolean; of(userId: string): UserPresence } {
  const client = useOptionalClient();
  const ownUserId = useOwnUserId();
  const supported = usePresenceSupported();
  const [preferences] = usePreferences();
  const [ownChoice] = useAccountValue<string>(PRESENCE_OVERRIDE_KEY, 'auto', ownUserId);
  const pagePolled = useAtomValue(pagePolledUsersAtom);
  const pageMaps = useAtomValue(presenceMapsAtom);
  const shown = polledUsers(userIds, ownUserId);
  const asked = shown.filter((id) => !pagePolled.has(id));
  const answers = useQueries({ queries: asked.map((id) => presenceQuery(client, id, supported)) });
  const byUser = new Map<string, UserPresence>();
  asked.forEach((id, index) => byUser.set(id, normalisePresence(answers[index]?.data)));
  for (const id of shown) {
    const state = pageMaps.presence.get(id);
    if (!pagePolled.has(id) || !state) continue;
    const statusMsg = pageMaps.statusMessages.get(id);
    byUser.set(id, statusMsg ? { presence: state, statusMsg } : { presence: state });
  }
  const own: UserPresence = {
    presence: ownChoice === 'unavailable' || ownChoice === 'offline' ? ownChoice : 'online',
  };
  return {
    showDots: supported && preferences.showPresenceDots,
    of: (userId) => (userId === ownUserId ? own : (byUser.get(userId) ?? {})),
  };
}
