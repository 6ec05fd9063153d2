/** One `watchAllSpaces` subscription per client for the whole page: the first view that needs
 * the list starts it, each further view only counts itself, and the last one to leave ends it.
 * A view of another client ends the old subscription and starts one for its own. */
import { useEffect, useSyncExternalStore } from 'react';

import { applyListDiff, type HalvorClient, type ListDiff, type WatchSubscription } from '../rpc';
import type { SpaceSummary } from '../state/room_records';
import { useOptionalClient } from './use_client';

interface Shared {
  client: HalvorClient;
  subscription: WatchSubscription;
  spaces: SpaceSummary[];
  users: number;
  listeners: Set<() => void>;
}

let shared: Shared | null = null;
const EMPTY: SpaceSummary[] = [];

function notify(entry: Shared) {
  for (const listener of entry.listeners) listener();
}

/** Counts one user of the client's list; answers the function that lets go of it. */
export function holdAllSpaces(client: HalvorClient): () => void {
  if (shared && shared.client !== client) {
    shared.subscription.cancel();
    notify(shared);
    shared = null;
  }
  if (!shared) {
    const entry: Shared = { client, subscription: null!, spaces: [], users: 0, listeners: new Set() };
    entry.subscription = client.watchAllSpaces((diffs: ListDiff<SpaceSummary>[]) => {
      entry.spaces = applyListDiff(entry.spaces, diffs);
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

/** Every joined space, from the page's one shared subscription. */
export function useAllSpaces(): SpaceSummary[] {
  const client = useOptionalClient();
  useEffect(() => (client ? holdAllSpaces(client) : undefined), [client]);
  return useSyncExternalStore(
    subscribe,
    () => (shared && shared.client === client ? shared.spaces : EMPTY),
  );
}
