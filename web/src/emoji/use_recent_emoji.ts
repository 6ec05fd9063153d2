/** The recent emoji as the pickers see them: the synced list with the picks made on this page
 * applied at once, written back 500 ms after the last pick (write errors are ignored). Picks
 * are kept apart from the list until written, so a pick made before the synced list arrived
 * is applied over it rather than replacing it. */
import { useCallback, useEffect, useRef, useState } from 'react';

import { useOptionalClient } from '../hooks/use_client';
import { readRecent, recentContent, recordRecent, RECENT_EMOJI_TYPE, type RecentEmoji } from './recent_emoji';
import { useLoadedAccountData } from './use_loaded_account_data';

export const RECENT_WRITE_DELAY_MS = 500;

type Pick = Omit<RecentEmoji, 'total'>;

/** Picks not yet written, shared by every picker of the page so a quick reopen sees them. */
let pendingPicks: Pick[] = [];
let pendingTimer: ReturnType<typeof setTimeout> | null = null;

const withPicks = (synced: unknown, picks: readonly Pick[]) => picks.reduce(recordRecent, readRecent(synced));

export function useRecentEmoji(): { recent: RecentEmoji[]; record(item: Pick): void } {
  const client = useOptionalClient();
  const synced = useLoadedAccountData(RECENT_EMOJI_TYPE);
  const [picks, setPicks] = useState<Pick[]>(pendingPicks);
  const syncedRef = useRef(synced);
  syncedRef.current = synced;

  useEffect(() => {
    if (pendingPicks.length === 0) setPicks([]);
  }, [synced.value]);

  const record = useCallback(
    (item: Pick) => {
      pendingPicks = [...pendingPicks, item];
      setPicks(pendingPicks);
      const write = () => {
        if (!client) {
          pendingPicks = [];
          pendingTimer = null;
          return;
        }
        // Nothing is written over a list that has not been read yet.
        if (!syncedRef.current.loaded) {
          pendingTimer = setTimeout(write, RECENT_WRITE_DELAY_MS);
          return;
        }
        const list = withPicks(syncedRef.current.value, pendingPicks);
        pendingPicks = [];
        pendingTimer = null;
        client.setAccountData(RECENT_EMOJI_TYPE, recentContent(list)).catch(() => undefined);
      };
      if (pendingTimer) clearTimeout(pendingTimer);
      pendingTimer = setTimeout(write, RECENT_WRITE_DELAY_MS);
    },
    [client],
  );

  return { recent: withPicks(synced.value, picks), record };
}
