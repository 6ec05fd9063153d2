/** The open room's search: the timeline publishes what the header's search field found among
 * the loaded messages (with stepping through the matches), and a finder that the global search
 * asks. Only the room's main conversation publishes; a thread panel beside it does not. */
import { useSetAtom } from 'jotai';
import { useEffect, useMemo, useRef, useState } from 'react';

import type { EventEntry } from './entry_types';
import { roomSearchProviderAtom, roomSearchResultsAtom, type MessageMatch } from '../search/room_search_state';
import { searchMatches } from './search_matches';

function senderNameOf(entry: EventEntry): string {
  return entry.senderName || entry.sender;
}

function matchOf(entry: EventEntry, eventId: string): MessageMatch {
  return {
    eventId,
    senderName: senderNameOf(entry),
    senderAvatar: entry.senderAvatar ?? null,
    body: 'body' in entry.content ? entry.content.body : '',
    ts: entry.timestamp,
  };
}

export function useRoomSearch({
  roomId,
  query,
  events,
  publish,
  keyOf,
  jumpTo,
}: {
  roomId: string;
  query: string;
  events: readonly EventEntry[];
  publish: boolean;
  keyOf(entry: EventEntry): string;
  jumpTo(eventId: string): void;
}) {
  const setResults = useSetAtom(roomSearchResultsAtom);
  const setProvider = useSetAtom(roomSearchProviderAtom);
  const matches = useMemo(() => (query ? searchMatches(events, query, senderNameOf) : null), [events, query]);
  const [active, setActive] = useState(0);
  const count = matches?.length ?? 0;
  const activeMatch = count === 0 ? 0 : Math.min(active, count - 1);

  useEffect(() => setActive(0), [query]);

  useEffect(() => {
    if (!publish) return;
    setResults({
      roomId,
      matchCount: count,
      activeMatch,
      next: () => setActive((index) => (count === 0 ? 0 : (index + 1) % count)),
      prev: () => setActive((index) => (count === 0 ? 0 : (index - 1 + count) % count)),
    });
  }, [publish, roomId, count, activeMatch, setResults]);
  useEffect(() => (publish ? () => setResults(null) : undefined), [publish, setResults]);

  // The finder reads the newest loaded events when the global search asks, not on every change.
  const latest = useRef({ events, keyOf, jumpTo });
  latest.current = { events, keyOf, jumpTo };
  useEffect(() => {
    if (!publish) return;
    setProvider({
      roomId,
      find(text, limit) {
        const { events: loaded, keyOf: key } = latest.current;
        const found = searchMatches(loaded, text, senderNameOf);
        const newest = found.slice(-limit).reverse();
        return { matches: newest.map((entry) => matchOf(entry, key(entry))), total: found.length };
      },
      jumpTo: (eventId) => latest.current.jumpTo(eventId),
    });
    return () => setProvider((current) => (current?.roomId === roomId ? null : current));
  }, [publish, roomId, setProvider]);

  return { matches, activeMatch };
}
