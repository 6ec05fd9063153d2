import { useEffect, useState } from 'react';

import type { HalvorClient } from '../rpc';

/** The client's sync state ("idle", "running", "offline", "error", "terminated"), or null
 * until the first event. */
export function useSyncState(client: HalvorClient): string | null {
  const [state, setState] = useState<string | null>(null);
  useEffect(() => {
    const subscription = client.watchSyncState((next: string) => setState(next));
    return () => subscription.cancel();
  }, [client]);
  return state;
}
