import { describe, expect, it, vi } from 'vitest';

import type { HalvorClient } from '../rpc';
import { openLiveTimelineAhead, openTimeline } from './open_timeline';

/** A client whose timelines record whether they were released. */
function fakeClient() {
  const made: { roomId: string; kind: string; free: ReturnType<typeof vi.fn> }[] = [];
  const timelineOf = vi.fn((roomId: string, kind: { type: string }) => {
    const timeline = {
      roomId,
      kind: kind.type,
      free: vi.fn(),
      watch: () => ({ cancel() {} }),
      paginateBack: async () => false,
    };
    made.push(timeline);
    return Promise.resolve(timeline);
  });
  return { client: { timelineOf } as unknown as HalvorClient, timelineOf, made };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const ignore = () => {};

describe('a live timeline asked for ahead of its view', () => {
  it('is taken over by the view of that room, once', async () => {
    const { client, timelineOf, made } = fakeClient();
    openLiveTimelineAhead(client, '!a:x');
    openLiveTimelineAhead(client, '!a:x');
    const first = openTimeline(client, '!a:x', { type: 'main' }, ignore, ignore);
    expect(timelineOf).toHaveBeenCalledTimes(1);
    expect(await first.timeline).toBe(made[0]);
    openTimeline(client, '!a:x', { type: 'main' }, ignore, ignore);
    expect(timelineOf).toHaveBeenCalledTimes(2);
    first.close();
    await settle();
    expect(made[0].free).toHaveBeenCalledTimes(1);
  });

  it('is left to its room and live kind, and released when the next one is asked for untaken', async () => {
    const { client, timelineOf, made } = fakeClient();
    openLiveTimelineAhead(client, '!a:x');
    openTimeline(client, '!a:x', { type: 'thread', rootEventId: '$root' }, ignore, ignore);
    openTimeline(client, '!b:x', { type: 'main' }, ignore, ignore);
    expect(timelineOf.mock.calls.map(([roomId, kind]) => [roomId, kind.type])).toEqual([
      ['!a:x', 'main'],
      ['!a:x', 'thread'],
      ['!b:x', 'main'],
    ]);
    openLiveTimelineAhead(client, '!c:x');
    await settle();
    expect(made[0].free).toHaveBeenCalledTimes(1);
    const taken = openTimeline(client, '!c:x', { type: 'main' }, ignore, ignore);
    expect(await taken.timeline).toBe(made[3]);
    expect(made[3].free).not.toHaveBeenCalled();
  });
});
