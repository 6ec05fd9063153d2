/** The latest reply seen per thread, kept per account. */
import { useCallback } from 'react';

import { useOwnUserId } from '../hooks/use_client';
import { useAccountValue } from '../settings/local_value';
import { THREAD_LAST_SEEN_KEY } from './panel_state';
import type { LastSeen } from './thread_state';

export function useThreadLastSeen(): [LastSeen, (seen: readonly (readonly [string, number])[]) => void] {
  const ownUserId = useOwnUserId();
  const [lastSeen, setLastSeen] = useAccountValue<LastSeen>(THREAD_LAST_SEEN_KEY, {}, ownUserId);
  const markSeen = useCallback(
    (seen: readonly (readonly [string, number])[]) => {
      const next = { ...lastSeen };
      for (const [rootId, timestamp] of seen) {
        if (Number(next[rootId] ?? 0) < timestamp) next[rootId] = String(timestamp);
      }
      setLastSeen(next);
    },
    [lastSeen, setLastSeen],
  );
  return [lastSeen, markSeen];
}
