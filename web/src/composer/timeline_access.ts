/** One timeline per composer key (the room, or the room and a thread root), opened once and
 * shared by every caller that asks while it opens. */
import type { HalvorClient, RoomTimeline } from '../rpc';

const opened = new WeakMap<HalvorClient, Map<string, Promise<RoomTimeline>>>();
// The timelines that have opened, for callers that must not wait even for a resolved promise.
const ready = new WeakMap<Promise<RoomTimeline>, RoomTimeline>();

export function composerKey(roomId: string, threadId?: string | null): string {
  return threadId ? `${roomId}|${threadId}` : roomId;
}

export function timelineFor(client: HalvorClient, roomId: string, threadId?: string | null): Promise<RoomTimeline> {
  let byKey = opened.get(client);
  if (!byKey) opened.set(client, (byKey = new Map()));
  const key = composerKey(roomId, threadId);
  let timeline = byKey.get(key);
  if (!timeline) {
    const kind = threadId ? { type: 'thread', rootEventId: threadId } : { type: 'main' };
    timeline = client.timelineOf(roomId, kind);
    // A refused open is not kept, so the next send tries again.
    const opening = timeline;
    opening.then((value) => ready.set(opening, value)).catch(() => byKey.delete(key));
    byKey.set(key, timeline);
  }
  return timeline;
}

/** The composer's timeline when it has already opened, else null: a send then goes out in the
 * same task as the key press, ahead of the composer being drawn again. */
export function openedTimelineFor(client: HalvorClient, roomId: string, threadId?: string | null): RoomTimeline | null {
  const timeline = opened.get(client)?.get(composerKey(roomId, threadId));
  return (timeline && ready.get(timeline)) ?? null;
}
