/** The event entries of a timeline the composer holds: what ArrowUp edits, and the echo an
 * edit of a message still being sent waits for. */
import { useEffect, useState } from 'react';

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
