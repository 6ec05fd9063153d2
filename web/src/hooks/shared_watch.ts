/** One core watch per client for the whole page, for values many views read at once: the first
 * view that needs the value starts the watch, each further view only counts itself, and the
 * last one to leave ends it. A view of another client ends the old watch and starts its own. */
import { useEffect, useSyncExternalStore } from 'react';

import type { HalvorClient, WatchSubscription } from '../rpc';
import { useOptionalClient } from './use_client';

interface Shared<T> {
  client: HalvorClient;
  subscription: WatchSubscription;
  value: T;
  users: number;
  listeners: Set<() => void>;
}

/** `start` opens the watch and hands each new value (given the one before) to `set`; `initial`
 * is the value before the first event and without a client. */
export function sharedWatch<T>(
  start: (client: HalvorClient, update: (next: (before: T) => T) => void) => WatchSubscription,
  initial: T,
) {
  let shared: Shared<T> | null = null;

  const notify = (entry: Shared<T>) => {
    for (const listener of entry.listeners) listener();
  };

  /** Counts one user of the client's value; answers the function that lets go of it. */
  const hold = (client: HalvorClient): (() => void) => {
    if (shared && shared.client !== client) {
      shared.subscription.cancel();
      notify(shared);
      shared = null;
    }
    if (!shared) {
      const entry: Shared<T> = { client, subscription: null!, value: initial, users: 0, listeners: new Set() };
      entry.subscription = start(client, (next) => {
        entry.value = next(entry.value);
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
  };

  const subscribe = (listener: () => void): (() => void) => {
    const entry = shared;
    entry?.listeners.add(listener);
    return () => entry?.listeners.delete(listener);
  };

  const useValue = (): T => {
    const client = useOptionalClient();
    useEffect(() => (client ? hold(client) : undefined), [client]);
    return useSyncExternalStore(subscribe, () => (shared && shared.client === client ? shared.value : initial));
  };

  return { hold, useValue };
}
