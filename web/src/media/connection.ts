/** The state of the connection as every conversation view sees it: the client's sync state,
 * whether the page counts as offline, and a count that rises each time the sync runs again
 * after it was offline, failing or stopped, so that media that failed meanwhile is asked for
 * once more. */
import { atom, useAtom, useAtomValue } from 'jotai';
import { useEffect } from 'react';

import { useSyncState } from '../app/use_sync_state';
import type { HalvorClient } from '../rpc';
import { useOfflineFlag } from '../settings/offline_flag';

export interface Connection {
  syncState: string | null;
  reconnects: number;
  /** Some view found the page offline, and the sync has not run again since. */
  offline: boolean;
}

export const NO_CONNECTION: Connection = { syncState: null, reconnects: 0, offline: false };

/** Whether going from `previous` to `next` is the connection coming back (the first start
 * of the sync is not). */
export function isReconnect(previous: string | null, next: string | null): boolean {
  return next === 'running' && previous !== null && previous !== 'running' && previous !== 'idle';
}

/** The connection after the sync state `next` was seen. Several views report the same
 * states; only a change counts, so one return counts once. A running sync ends the offline
 * state at once. */
export function noteSyncState(current: Connection, next: string | null): Connection {
  if (next === null || next === current.syncState) return current;
  return {
    syncState: next,
    reconnects: current.reconnects + (isReconnect(current.syncState, next) ? 1 : 0),
    offline: next === 'running' ? false : current.offline,
  };
}

/** The connection after a view found the page offline (after the delay its flag waits). */
export function noteOffline(current: Connection): Connection {
  return current.offline ? current : { ...current, offline: true };
}

const connectionAtom = atom<Connection>(NO_CONNECTION);
const reconnectsAtom = atom((get) => get(connectionAtom).reconnects);

/** Follows the client's sync state for the shared connection; answers whether the page is
 * offline. A view opened while offline says so at once, without waiting out the delay again. */
export function useConnectionOffline(client: HalvorClient): boolean {
  const syncState = useSyncState(client);
  const ownFlag = useOfflineFlag(syncState);
  const [connection, setConnection] = useAtom(connectionAtom);
  useEffect(() => setConnection((current) => noteSyncState(current, syncState)), [setConnection, syncState]);
  useEffect(() => {
    if (ownFlag) setConnection(noteOffline);
  }, [setConnection, ownFlag]);
  return ownFlag || connection.offline;
}

/** How many times the connection came back since the page started. */
export function useReconnects(): number {
  return useAtomValue(reconnectsAtom);
}
