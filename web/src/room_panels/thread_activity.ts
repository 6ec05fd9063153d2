/** What the open conversation knows of a room's threads, as one text that changes only when a
 * thread does: a thread root arrives, or a root's reply count or latest reply changes. The
 * thread list is fetched again when this changes, not on every message of the room. */
import { atom, useAtomValue, useSetAtom } from 'jotai';
import { useEffect, useMemo } from 'react';

import type { TimelineEntry } from '../timeline/entry_types';

const threadActivityAtom = atom<ReadonlyMap<string, string>>(new Map());

/** The thread roots among the entries with their reply counts and latest replies. */
export function threadActivityOf(entries: readonly TimelineEntry[]): string {
  const parts: string[] = [];
  for (const entry of entries) {
    if (entry.kind !== 'event' || !entry.thread || !entry.eventId) continue;
    parts.push(`${entry.eventId}:${entry.thread.replies}:${entry.thread.latestEventId ?? ''}`);
  }
  return parts.join('|');
}

/** Publishes the room's thread activity from its live timeline while the conversation is open. */
export function usePublishThreadActivity(roomId: string, entries: readonly TimelineEntry[] | null): void {
  const set = useSetAtom(threadActivityAtom);
  const activity = useMemo(() => (entries ? threadActivityOf(entries) : null), [entries]);
  useEffect(() => {
    if (activity === null) return;
    set((current) => (current.get(roomId) === activity ? current : new Map(current).set(roomId, activity)));
  }, [roomId, activity, set]);
}

/** The room's thread activity as the open conversation last published it ("" before that). */
export function useThreadActivity(roomId: string): string {
  return useAtomValue(threadActivityAtom).get(roomId) ?? '';
}
