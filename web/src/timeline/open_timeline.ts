/** Opening one of a room's timelines: the core object, its live list of entries and its
 * release. Shared by the conversation and the side panels that show a thread or a focus. */
import { markRoomOpen } from '../app/page_marks';
import { applyListDiff, type HalvorClient, type ListDiff, type RoomTimeline } from '../rpc';
import type { TimelineEntry } from './entry_types';

export type TimelineKind =
  | { type: 'main' }
  | { type: 'thread'; rootEventId: string }
  | { type: 'pinned' }
  | { type: 'event'; eventId: string };

export const FIRST_PAGE = 30;

export interface OpenedTimeline {
  timeline: Promise<RoomTimeline>;
  /** Stops the watch and releases the core object. */
  close(): void;
}

/** Opens the timeline and streams its entries to `onEntries` (each call with the whole list).
 * `onStartReached` hears whether the first page reached the start of history; failures leave
 * the list empty and are handed to `onError`. */
export function openTimeline(
  client: HalvorClient,
  roomId: string,
  kind: TimelineKind,
  onEntries: (entries: TimelineEntry[]) => void,
  onStartReached: (reached: boolean) => void,
  onError: (error: unknown) => void = () => {},
): OpenedTimeline {
  let closed = false;
  let entries: TimelineEntry[] = [];
  let cancel: (() => void) | null = null;
  const main = kind.type === 'main';
  const timeline = client.timelineOf(roomId, kind);
  timeline.catch(() => {});
  void (async () => {
    try {
      const opened = await timeline;
      if (main) markRoomOpen('timeline-object');
      if (closed) return opened.free();
      let first = main;
      const subscription = opened.watch((batch: ListDiff<TimelineEntry>[]) => {
        if (closed) return;
        if (first) markRoomOpen('first-batch');
        first = false;
        entries = applyListDiff(entries, batch);
        onEntries(entries);
      });
      cancel = () => {
        subscription.cancel();
        opened.free();
      };
      const reached = await opened.paginateBack<boolean>(FIRST_PAGE);
      if (main) markRoomOpen('first-page');
      if (!closed) onStartReached(reached === true);
    } catch (error) {
      if (!closed) onError(error);
    }
  })();
  return {
    timeline,
    close() {
      if (closed) return;
      closed = true;
      cancel?.();
    },
  };
}
