/** The event entries of a timeline the composer holds: what ArrowUp edits, and the echo an
 * edit of a message still being sent waits for. */
import { useCallback, useEffect, useRef, useState } from 'react';

import { applyListDiff, type ListDiff, type RoomTimeline } from '../rpc';

export interface EventEntry {
  kind: 'event';
  id: string;
  itemKey: string;
  eventId: string | null;
  sender: string;
  senderName?: string | null;
  senderAvatar?: string | null;
  timestamp: number;
  isOwn: boolean;
  isEditable: boolean;
  content: { type: string; body?: string; html?: string | null; [key: string]: unknown };
  threadRoot?: string | null;
  mentions?: { userIds?: string[]; room?: boolean } | null;
  sendState?: unknown;
  sendError?: string | null;
}

export type TimelineEntry = EventEntry | { kind: 'dateDivider' | 'readMarker' | 'timelineStart'; id: string };

export function isEventEntry(entry: TimelineEntry): entry is EventEntry {
  return entry.kind === 'event';
}

/** Text, notice and emote: the kinds a person can edit. */
export const EDITABLE_CONTENT = new Set(['text', 'notice', 'emote']);

export function isEditableEntry(entry: EventEntry): boolean {
  return entry.isOwn && entry.isEditable && !entry.sendError && EDITABLE_CONTENT.has(entry.content.type);
}

/** Follows the timeline's entries while the timeline is given. */
export function useTimelineEntries(timeline: RoomTimeline | null): EventEntry[] {
  const [entries, setEntries] = useState<{ timeline: RoomTimeline; list: TimelineEntry[] }>();
  useEffect(() => {
    if (!timeline) return;
    let list: TimelineEntry[] = [];
    const subscription = timeline.watch((diffs: ListDiff<TimelineEntry>[]) => {
      list = applyListDiff(list, diffs);
      setEntries({ timeline, list });
    });
    return () => subscription.cancel();
  }, [timeline]);
  const list = entries && entries.timeline === timeline ? entries.list : [];
  return list.filter(isEventEntry);
}

/** Follows the timeline's entries without drawing again at each change: answers a reader of the
 * current event entries. Only a change of the `watched` entry (by event id or item key) draws the
 * caller again. The composer reads entries on demand, so a message arriving or being sent does
 * not redraw it. */
export function useTimelineEntryReader(timeline: RoomTimeline | null, watched: string | null): () => EventEntry[] {
  const held = useRef<{ timeline: RoomTimeline | null; list: TimelineEntry[] }>({ timeline: null, list: [] });
  const watchedRef = useRef(watched);
  watchedRef.current = watched;
  const [, setWatchedEntry] = useState<EventEntry | undefined>();
  useEffect(() => {
    if (!timeline) return;
    held.current = { timeline, list: [] };
    const subscription = timeline.watch((diffs: ListDiff<TimelineEntry>[]) => {
      const list = applyListDiff(held.current.list, diffs);
      held.current = { timeline, list };
      const id = watchedRef.current;
      if (id) setWatchedEntry(list.find((entry): entry is EventEntry => isEventEntry(entry) && (entry.eventId === id || entry.itemKey === id)));
    });
    return () => subscription.cancel();
  }, [timeline]);
  return useCallback(() => (held.current.timeline === timeline ? held.current.list.filter(isEventEntry) : []), [timeline]);
}
