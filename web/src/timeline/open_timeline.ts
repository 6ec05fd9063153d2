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

/** A room's live timeline asked for ahead of its view: the room view asks for it as it starts to
 * draw, so that the core builds it while the page draws the rest of the room. At most one is
 * held; the view of that room takes it over, and one nobody took is released when the next is
 * asked for. */
let ahead: { client: HalvorClient; roomId: string; timeline: Promise<RoomTimeline> } | null = null;

function release(timeline: Promise<RoomTimeline>) {
  timeline.then((unused) => unused.free()).catch(() => {});
}

export function openLiveTimelineAhead(client: HalvorClient, roomId: string): void {
  if (ahead?.client === client && ahead.roomId === roomId) return;
  if (ahead) release(ahead.timeline);
  const timeline = client.timelineOf(roomId, { type: 'main' });
  timeline.catch(() => {});
  ahead = { client, roomId, timeline };
}

function takeAhead(client: HalvorClient, roomId: string, kind: TimelineKind): Promise<RoomTimeline> | null {
  if (kind.type !== 'main' || ahead?.client !== client || ahead.roomId !== roomId) return null;
  const { timeline } = ahead;
  ahead = null;
  return timeline;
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
  const timeline = takeAhead(client, roomId, kind) ?? client.timelineOf(roomId, kind);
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
