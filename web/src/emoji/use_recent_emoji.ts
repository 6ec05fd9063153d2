/** The recent emoji as the pickers see them: the synced list, with picks made on this page
 * shown at once and written back 500 ms after the last one (write errors are ignored). */
import { useCallback, useEffect, useRef, useState } from 'react';

import { useAccountData } from '../hooks/live_values';
import { useOptionalClient } from '../hooks/use_client';
import { readRecent, recentContent, recordRecent, RECENT_EMOJI_TYPE, type RecentEmoji } from './recent_emoji';

export const RECENT_WRITE_DELAY_MS = 500;

/** Picks not yet written, shared by every picker of the page so a quick reopen sees them. */
let pendingList: RecentEmoji[] | null = null;
let pendingTimer: ReturnType<typeof setTimeout> | null = null;

export function useRecentEmoji(): { recent: RecentEmoji[]; record(item: Omit<RecentEmoji, 'total'>): void } {
  const client = useOptionalClient();
  const synced = useAccountData(RECENT_EMOJI_TYPE);
  const [local, setLocal] = useState<RecentEmoji[] | null>(pendingList);
  const syncedRef = useRef(synced);
  syncedRef.current = synced;

  useEffect(() => {
    if (!pendingList) setLocal(null);
  }, [synced]);

  const record = useCallback(
    (item: Omit<RecentEmoji, 'total'>) => {
      const next = recordRecent(pendingList ?? readRecent(syncedRef.current), item);
      pendingList = next;
      setLocal(next);
      if (pendingTimer) clearTimeout(pendingTimer);
      pendingTimer = setTimeout(() => {
        const list = pendingList;
        pendingList = null;
        pendingTimer = null;
        if (list && client) client.setAccountData(RECENT_EMOJI_TYPE, recentContent(list)).catch(() => undefined);
      }, RECENT_WRITE_DELAY_MS);
    },
    [client],
  );

  return { recent: local ?? readRecent(synced), record };
}
