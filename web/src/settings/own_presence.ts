import { atom, useAtomValue, useSetAtom } from 'jotai';
import { useEffect, useState } from 'react';

import type { HalvorClient } from '../rpc';
import { roomsLoadedAtom } from '../state/rooms';
import { trackWindowIdle } from './idle_tracker';
import { readValue, useAccountValue, writeValue, accountKey } from './local_value';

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

/** The custom status text kept for the account (none when there is none). */
function customStatusText(userId: string): string {
  const stored = readValue<unknown>(accountKey(CUSTOM_STATUS_KEY, userId), null);
  if (typeof stored === 'string') return stored;
  if (stored && typeof stored === 'object' && typeof (stored as { text?: unknown }).text === 'string') {
    return (stored as { text: string }).text;
  }
  return '';
}

/** Asks once per client whether the server keeps presence and remembers the answer; a failure
 * counts as no. */
function useProbePresenceSupport(client: HalvorClient, userId: string): void {
  useEffect(() => {
    let live = true;
    const remember = (support: PresenceSupport) => {
      if (live) writeValue(accountKey(PRESENCE_SUPPORT_KEY, userId), support);
    };
    client.presenceSupported<boolean>().then(
      (supported) => remember(supported === true ? 'supported' : 'unsupported'),
      () => remember('unsupported'),
    );
    return () => {
      live = false;
    };
  }, [client, userId]);
}

/** Publishes the user's own presence once the room list has loaded and whenever the choice or
 * idleness changes; automatic presence turns away after a while without input. */
export function useOwnPresence(client: HalvorClient, userId: string): void {
  const loaded = useAtomValue(roomsLoadedAtom);
  const [choice] = useAccountValue<PresenceChoice>(PRESENCE_OVERRIDE_KEY, 'auto', userId);
  const setOwn = useSetAtom(ownPresenceAtom);
  const [idle, setIdle] = useState(false);
  useProbePresenceSupport(client, userId);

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
    const message = state === 'offline' ? '' : customStatusText(userId);
    client.setPresence(state, message).catch(() => {});
  }, [client, userId, loaded, state, setOwn]);
}
