/** Publishes the own online status: the person's choice, or for "auto" online while they are
 * around and away after five idle minutes, each time with the custom status as the message. */
import { useEffect, useState } from 'react';

import { useOptionalClient, useOwnUserId } from '../../hooks/use_client';
import { PRESENCE_OVERRIDE_KEY } from '../../room_list/UserPanel';
import type { PresenceChoice } from '../../room_list/UserPanelView';
import { useAccountValue } from '../../settings/local_value';
import { useOwnCustomStatus } from './use_custom_status';

export type PublishedPresence = Exclude<PresenceChoice, 'auto'>;

const IDLE_AFTER_MS = 300_000;
const ACTIVITY_EVENTS = ['mousemove', 'keydown', 'pointerdown', 'scroll', 'focus'] as const;

/** What goes out for a choice: "auto" follows idleness. */
export function publishedPresence(choice: PresenceChoice, idle: boolean): PublishedPresence {
  if (choice === 'auto') return idle ? 'unavailable' : 'online';
  return choice;
}

/** The message sent with it: none while offline. */
export function presenceMessage(state: PublishedPresence, statusText: string | null): string {
  return state === 'offline' ? '' : (statusText ?? '');
}

/** Whether the window has seen no activity for five minutes; only tracked while `tracking`. */
function useIdle(tracking: boolean): boolean {
  const [idle, setIdle] = useState(false);
  useEffect(() => {
    if (!tracking) return;
    let timer = setTimeout(() => setIdle(true), IDLE_AFTER_MS);
    const onActivity = () => {
      clearTimeout(timer);
      setIdle(false);
      timer = setTimeout(() => setIdle(true), IDLE_AFTER_MS);
    };
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, onActivity, { passive: true });
    return () => {
      clearTimeout(timer);
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, onActivity);
    };
  }, [tracking]);
  return tracking && idle;
}

/** Mounted once while signed in. */
export function OwnPresenceKeeper() {
  const client = useOptionalClient();
  const userId = useOwnUserId();
  const [choice] = useAccountValue<PresenceChoice>(PRESENCE_OVERRIDE_KEY, 'auto', userId || null);
  const idle = useIdle(choice === 'auto');
  const statusText = useOwnCustomStatus().status?.text ?? null;
  const state = publishedPresence(choice, idle);
  const message = presenceMessage(state, statusText);
  useEffect(() => {
    if (!client) return;
    client.setPresence(state, message).catch(() => undefined);
  }, [client, state, message]);
  return null;
}
