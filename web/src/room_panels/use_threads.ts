/** The room's thread list: the first page on opening and whenever a thread changes, then older
 * pages on demand, one request at a time. */
import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';

import { useClient, useOwnUserId } from '../hooks/use_client';
import { useThreadLastSeen } from './last_seen';
import { useThreadActivity } from './thread_activity';
import { appendPage, hasUnseenReplies, mergeFirstPage, type ThreadInfo, type ThreadPage } from './thread_state';

export function useThreadList(roomId: string) {
  const client = useClient();
  const activity = useThreadActivity(roomId);
  const [threads, setThreads] = useState<ThreadInfo[]>([]);
  const [loaded, setLoaded] = useState(false);
  const next = useRef<string | null>(null);
  const first = useRef(true);
  const paging = useRef(false);

  useEffect(() => {
    let live = true;
    client.threads<ThreadPage>(roomId, false, null).then(
      (page) => {
        if (!live) return;
        setThreads((current) => (first.current ? page.threads : mergeFirstPage(current, page.threads)));
        if (first.current) next.current = page.next;
        first.current = false;
        setLoaded(true);
      },
      (error: unknown) => {
        console.warn('[ThreadListPanel] failed to fetch thread list', error);
        if (live) setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
  }, [client, roomId, activity]);

  const loadMore = useCallback(async () => {
    if (paging.current || !next.current) return;
    paging.current = true;
    try {
      const page = await client.threads<ThreadPage>(roomId, false, next.current);
      next.current = page.next;
      setThreads((current) => appendPage(current, page.threads));
    } catch (error) {
      console.warn('[ThreadListPanel] failed to paginate thread list', error);
    } finally {
      paging.current = false;
    }
  }, [client, roomId]);

  return { threads, loaded, loadMore };
}

/** Whether any thread of the room has replies the user has not seen, for the header's dot. */
export function useUnseenThreads(roomId: string): boolean {
  const client = useClient();
  const ownUserId = useOwnUserId();
  const [lastSeen] = useThreadLastSeen();
  const activity = useThreadActivity(roomId);
  const page = useQuery({
    queryKey: ['threads', roomId, activity],
    queryFn: () => client.threads<ThreadPage>(roomId, false, null),
    staleTime: 30_000,
    retry: false,
  });
  return (page.data?.threads ?? []).some((thread) => hasUnseenReplies(thread, ownUserId, lastSeen));
}
