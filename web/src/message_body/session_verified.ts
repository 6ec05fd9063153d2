/** Whether this session is verified by the account's own identity, from one
 * `watchEncryptionStatus` subscription per client for the whole page (every undecryptable
 * message asks). Null until the core has answered. */
import { useEffect, useSyncExternalStore } from 'react';

import { useOptionalClient } from '../hooks/use_client';
import type { HalvorClient, WatchSubscription } from '../rpc';

interface EncryptionStatus {
  deviceVerified?: boolean;
}

interface Shared {
  client: HalvorClient;
  subscription: WatchSubscription;
  verified: boolean | null;
  users: number;
  listeners: Set<() => void>;
}

let shared: Shared | null = null;

function notify(entry: Shared) {
  for (const listener of entry.listeners) listener();
}

function hold(client: HalvorClient): () => void {
  if (shared && shared.client !== client) {
    shared.subscription.cancel();
    notify(shared);
    shared = null;
  }
  if (!shared) {
    const entry: Shared = { client, subscription: null!, verified: null, users: 0, listeners: new Set() };
    entry.subscription = client.watchEncryptionStatus((status: EncryptionStatus) => {
      entry.verified = status?.deviceVerified === true;
      notify(entry);
    });
    shared = entry;
  }
  const entry = shared;
  entry.users++;
  return () => {
    entry.users--;
    if (entry.users > 0 || shared !== entry) return;
    entry.subscription.cancel();
    shared = null;
  };
}

function subscribe(listener: () => void): () => void {
  const entry = shared;
  entry?.listeners.add(listener);
  return () => entry?.listeners.delete(listener);
}

export function useSessionVerified(): boolean | null {
  const client = useOptionalClient();
  useEffect(() => (client ? hold(client) : undefined), [client]);
  return useSyncExternalStore(subscribe, () => (shared && shared.client === client ? shared.verified : null));
}
