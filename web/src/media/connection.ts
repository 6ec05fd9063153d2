/** The state of the connection as every conversation view sees it: the client's sync state,
 * and a count that rises each time the sync runs again after it was offline, failing or
 * stopped, so that media that failed meanwhile is asked for once more. */
import { atom, useAtomValue, useSetAtom } from 'jotai';
import { useEffect } from 'react';

export interface Connection {
  syncState: string | null;
  reconnects: number;
}

/** Whether going from `previous` to `next` is the connection coming back (the first start
 * of the sync is not). */
export function isReconnect(previous: string | null, next: string | null): boolean {
  return next === 'running' && previous !== null && previous !== 'running' && previous !== 'idle';
}

/** The connection after the sync state `next` was seen. Several views report the same
 * states; only a change counts, so one return counts once. */
export function noteSyncState(current: Connection, next: string | null): Connection {
  if (next === null || next === current.syncState) return current;
  return { syncState: next, reconnects: current.reconnects + (isReconnect(current.syncState, next) ? 1 : 0) };
}

const connectionAtom = atom<Connection>({ syncState: null, reconnects: 0 });
const reconnectsAtom = atom((get) => get(connectionAtom).reconnects);

/** Reports the sync state a view follows to the shared connection. */
export function useReportSyncState(syncState: string | null): void {
  const set = useSetAtom(connectionAtom);
  useEffect(() => set((current) => noteSyncState(current, syncState)), [set, syncState]);
}

/** How many times the connection came back since the page started. */
export function useReconnects(): number {
  return useAtomValue(reconnectsAtom);
}
