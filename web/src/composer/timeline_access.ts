/** One timeline per composer key (the room, or the room and a thread root), opened once and
 * shared by every caller that asks while it opens. */
import type { HalvorClient, RoomTimeline } from '../rpc';

const opened = new WeakMap<HalvorClient, Map<string, Promise<RoomTimeline>>>();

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
    timeline.catch(() => byKey.delete(key));
    byKey.set(key, timeline);
  }
  return timeline;
}
