import { useQuery } from '@tanstack/react-query';
import { atom, useAtomValue, useSetAtom } from 'jotai';
import { useEffect, useState } from 'react';

import { queryKeys } from '../hooks/query_keys';
import type { HalvorClient } from '../rpc';
import { roomsLoadedAtom } from '../state/rooms';
import { trackWindowIdle } from './idle_tracker';
import { accountKey, useAccountValue, writeValue } from './local_value';

export type PresenceState = 'online' | 'unavailable' | 'offline';
export type PresenceChoice = 'auto' | PresenceState;

export const PRESENCE_OVERRIDE_KEY = 'hv_presence_override';
export const PRESENCE_SUPPORT_KEY = 'hv_presence_support';
export const CUSTOM_STATUS_KEY = 'hv_custom_status';

export type PresenceSupport = 'supported' | 'unsupported' | 'unknown';

/** The state this device last published for the user. */
export const ownPresenceAtom = atom<PresenceState | null>(null);

/** The state to publish: an explicit choice as it is; automatic is online, or away while
 * idle. */
export function presenceToSend(choice: PresenceChoice, idle: boolean): PresenceState {
  if (choice === 'auto') return idle ? 'unavailable' : 'online';
  return choice;
}

/** The text of a kept custom status (none when there is none). */
function customStatusText(stored: unknown): string {
  if (typeof stored === 'string') return stored;
  if (stored && typeof stored === 'object' && typeof (stored as { text?: unknown }).text === 'string') {
    return (stored as { text: string }).text;
  }
  return '';
}

/** Remembers for the account whether the server keeps presence, from the one shared question
 * the page asks of it; a failure counts as no. */
function useRememberPresenceSupport(client: HalvorClient, userId: string): void {
  const probe = useQuery({
    queryKey: queryKeys.presenceSupported(),
    queryFn: () => client.presenceSupported<boolean>(),
    retry: false,
    staleTime: 600_000,
  });
  const support: PresenceSupport | null =
    probe.status === 'success' ? (probe.data === true ? 'supported' : 'unsupported') : probe.status === 'error' ? 'unsupported' : null;
  useEffect(() => {
    if (support) writeValue(accountKey(PRESENCE_SUPPORT_KEY, userId), support);
  }, [support, userId]);
}

/** Publishes the user's own presence once the room list has loaded and whenever the choice or
 * idleness changes; automatic presence turns away after a while without input. */
export function useOwnPresence(client: HalvorClient, userId: string): void {
  const loaded = useAtomValue(roomsLoadedAtom);
  const [choice] = useAccountValue<PresenceChoice>(PRESENCE_OVERRIDE_KEY, 'auto', userId);
  // The custom status goes out as the presence message, again whenever it changes.
  const [customStatus] = useAccountValue<unknown>(CUSTOM_STATUS_KEY, null, userId);
  const statusText = customStatusText(customStatus);
  const setOwn = useSetAtom(ownPresenceAtom);
  const [idle, setIdle] = useState(false);
  useRememberPresenceSupport(client, userId);

  useEffect(() => {
    if (choice !== 'auto') return;
    const stop = trackWindowIdle(setIdle);
    return () => {
      stop();
      setIdle(false);
    };
  }, [choice]);

  const state = presenceToSend(choice, idle);
  useEffect(() => {
    if (!loaded) return;
    setOwn(state);
    const message = state === 'offline' ? '' : statusText;
    client.setPresence(state, message).catch(() => {});
  }, [client, loaded, state, statusText, setOwn]);
}
